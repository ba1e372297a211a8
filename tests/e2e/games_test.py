#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whole games on the real program, each played to its end with real pointer
and key events on a private X server.

The deal is pinned from outside the program: libfaketime, preloaded, freezes
the time of day at a fraction of a second that gives the wanted seed, so every
new game of one run deals the same cards. The line of play comes from
shucks-lab (plan.py) and the replay of that line tells what the game must
show after each move.

Some screenshots are taken while a cue plays. SDL's disk driver writes the
recording in real time, so the recording's length is a clock: each such
screenshot is checked afterwards to lie inside the cue it was meant for.

The same games run natively on Wayland, under a compositor nested in an
Xvfb of its own (compositors.py), with the same real input; there the window
rules are checked on the way (title bars, the table borderless and
maximized, the app id), and a close from the compositor ends in one
farewell.

Usage: games_test.py SCENARIO GAME LAB DATA_DIR ARTEFACT_DIR [PLATFORM]
SCENARIO: win, loss1, loss2, loss3, loss4, removal, or close (Wayland only).
PLATFORM: x11 (the default) or a compositor: mutter, sway."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The source tree stays clean of compiled modules.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cues  # noqa: E402
import plan  # noqa: E402
from compositors import Compositor  # noqa: E402
from e2e_test import Game, check_cues, through_about, through_farewell  # noqa: E402
from table_view import (ALERT, BLANK, TABLE, box_rect, button_centre, centre,  # noqa: E402
                        deck_rect, discard_rect, find_button, find_buttons, inner, is_blank,
                        px, shows_card)
from xdrive import Failure, Screen, Xvfb, poll, stop  # noqa: E402
from wayland_screen import WaylandScreen, requests_log, screen_for  # noqa: E402

WIMP = "Wimp Meter"
UNBELIEVABLE = "Unbelievable"
VICTORY = 'Duke Says "Congratulations!  You Won!"'
WIN_TEXT = "I don't believe it!  Bet you can't win again!"

# Seeds whose deal gives each ending with the line plan.py proposes; the
# replay of that line is checked before the game starts, so a change in the
# shuffle shows up as a clear failure here and not as a stray refusal.
SEEDS = {"win": 2, "loss1": 382, "loss2": 11, "loss3": 41, "loss4": 13, "removal": 4,
         "close": 4}

# The desktop entry's id, which a Wayland window carries as its app id.
APP_ID = "org.shucks.Solitaire"

def by_move(report):
    """The replay's report cut at each "> move" line: [(move, [(kind, rest)])],
    the events before the first move under None."""
    blocks = [(None, [])]
    for kind, rest in report:
        if kind == ">":
            blocks.append((rest, []))
        else:
            blocks[-1][1].append((kind, rest))
    return blocks


class Recording:
    """SDL's disk-audio recording while it grows."""

    BYTES_PER_SECOND = cues.RATE * cues.CHANNELS * 2

    def __init__(self, path):
        self.path = path
        self.grabs = []  # (shot name, cue, bytes before, bytes after)

    def size(self):
        try:
            return os.path.getsize(self.path)
        except FileNotFoundError:
            return 0

    def audible_since(self, offset):
        try:
            with open(self.path, "rb") as f:
                f.seek(offset)
                raw = f.read()
        except FileNotFoundError:
            return False
        a = cues._samples(raw)
        return len(a) > 0 and max(max(a), -min(a)) > cues.THRESHOLD

    def wait_cue(self, offset, what, timeout=20):
        poll(f"the cue {what} to start", lambda: self.audible_since(offset), timeout, 0.02)

    def wait_silence(self, seconds=0.4, timeout=30):
        """Until the last `seconds` of the recording hold no sound, or the
        recording has stopped growing for that long: between cues the player
        feeds the device nothing. The end of the file is no sign then: SDL's
        disk driver writes through stdio, whose 4 KiB buffer holds one device
        buffer, so the file grows at every second buffer and the last buffer
        of a cue, with its silent end, can stay unwritten until the next cue
        (or the exit, after which the whole recording is checked)."""
        span = int(seconds * self.BYTES_PER_SECOND) // 4 * 4
        seen = {"size": -1, "since": 0.0}

        def quiet():
            size = self.size()
            if size != seen["size"]:
                seen["size"], seen["since"] = size, time.monotonic()
            if size > span and not self.audible_since(size - span):
                return True
            return size > 0 and time.monotonic() - seen["since"] >= seconds
        poll("the cues to end", quiet, timeout, 0.05)

    def check_grabs(self, waves):
        """Each screenshot meant for a cue lies inside that cue's sound."""
        with open(self.path, "rb") as f:
            raw = f.read()
        spans = []
        for name, start, length, _ in cues.heard(raw, waves):
            first = int(round(start * self.BYTES_PER_SECOND))
            spans.append((name, first, first + int(round(length * self.BYTES_PER_SECOND))))
        for name, cue, before, after in self.grabs:
            if not any(n == cue and a <= before and after <= b for n, a, b in spans):
                raise Failure(f"screenshot {name} was not taken inside {cue}: bytes "
                              f"{before}..{after}, sounds {[(n, a, b) for n, a, b in spans]}")
            print(f"{name}: taken inside {cue}")


def differs(shot, ref, rect, tolerance=24, mask=None):
    """Share of the pixels of rect that differ between two screenshots; the
    pixels inside `mask` (x, y, w, h) do not count."""
    x0, y0, w, h = rect
    bad = 0
    for y in range(y0, y0 + h):
        row = 3 * (y * shot.width + x0)
        a = shot.rgb[row:row + 3 * w]
        b = ref.rgb[row:row + 3 * w]
        for i in range(0, 3 * w, 3):
            if mask and mask[0] <= x0 + i // 3 < mask[0] + mask[2] and \
                    mask[1] <= y < mask[1] + mask[3]:
                continue
            if abs(a[i] - b[i]) > tolerance or abs(a[i + 1] - b[i + 1]) > tolerance or \
                    abs(a[i + 2] - b[i + 2]) > tolerance:
                bad += 1
    return bad / float(w * h)


def normalise(text):
    """Text as OCR can be trusted to read it: quotes plain, spaces single,
    the line breaks as " / "."""
    text = text.replace("\u2019", "'").replace("\u2018", "'").replace("\n", " / ")
    # A capital I alone, as in "I don't", often reads as a bar.
    text = text.replace("| ", "I ")
    return " ".join(text.split())


def overlaps(r, s):
    return r[0] < s[0] + s[2] and s[0] < r[0] + r[2] and r[1] < s[1] + s[3] and s[1] < r[1] + r[3]


class Player:
    def __init__(self, screen, game, recording, lab, seed):
        self.screen = screen
        self.game = game
        self.rec = recording
        self.lab = lab
        self.seed = seed
        self.top = None
        self.left = 0
        self.cues = []
        self.wayland = isinstance(screen, WaylandScreen)
        self.checked_alert = False
        self.n = 0
        self.last_drop = None
        # What the screen showed wrong while a cue played; gathered, so that
        # one run reports every such fault and still plays the game out.
        self.faults = []

    def name(self, what):
        self.n += 1
        return f"{self.n:03d}-{what}"

    def shifted(self, rect):
        # The table's left edge: 0 on X11, a compositor's border elsewhere.
        return (rect[0] + self.left,) + tuple(rect[1:])

    def box(self, b):
        return self.shifted(box_rect(b, self.top))

    def deck(self):
        return self.shifted(deck_rect(self.top))

    def discard(self):
        return self.shifted(discard_rect(self.top))

    def park(self):
        self.screen.move(self.screen.width - 5, self.screen.height - 5)

    def settle(self):
        """On Wayland the compositor draws the pointer into its output a
        moment after it moves: until two screenshots agree."""
        if not self.wayland:
            return
        last = [self.screen.grab("_settle")]

        def same():
            shot = self.screen.grab("_settle")
            alike = shot.rgb == last[0].rgb
            last[0] = shot
            return alike
        poll("the screen to settle", same, 10, 0.05)

    def drag(self, start, end):
        """One press, a few moves, one release: enough motion for the drop
        target to be found, in a single xdotool run."""
        (x0, y0), (x1, y1) = start, end
        args = ["xdotool", "mousemove", str(x0), str(y0), "mousedown", "1"]
        for i in range(1, 6):
            args += ["sleep", "0.02", "mousemove", str(int(x0 + (x1 - x0) * i / 5)),
                     str(int(y0 + (y1 - y0) * i / 5))]
        args += ["sleep", "0.05", "mouseup", "1"]
        self.screen.run(*args)
        self.last_drop = end

    def wait(self, what, accept, timeout=20):
        def check(shot):
            self.game.alive()
            for title in (ALERT, WIMP, UNBELIEVABLE):
                if self.screen.visible(title):
                    raise Failure(f'"{title}" opened while waiting for {what} '
                                  f"(is the clock pinned to seed {self.seed}?)")
            return accept(shot)
        return self.screen.wait_shot("_wait", what, check, timeout)

    # ---- the table at start-up and at a new game

    def start(self, new_game=True):
        def on_table(wid, g):
            self.left = g[0]
            self.check_table(wid)
        shot = through_about(self.screen, self.game, self.name("about"), self.name("table"),
                             lambda wid, g: self.check_dialog(wid, "About Shucks"), on_table)
        self.top = self.game.menus.top
        if new_game:
            self.new_game_from_menu()
        return shot

    # ---- the window rules, where a compositor has a say (Wayland)

    def check_table(self, wid):
        if not self.wayland:
            return
        shot = self.screen.grab(self.name("table-window"))
        if self.screen.frames_tiled_windows:
            # sway's frame is its own on every tiled window (see
            # SwayScreen.frames_tiled_windows): the table must fill what
            # sway gives it instead.
            fault = self.screen.tiled_fill_fault(wid)
            if fault:
                self.fault(shot, fault)
        elif self.screen.decorated(wid):
            self.fault(shot, "the table has a title bar or border from the compositor")
        if not self.screen.fills_screen(wid):
            self.fault(shot, f"the table is not maximized: its area is {self.screen.geometry(wid)[:4]} on a "
                             f"{self.screen.width}x{self.screen.height} output")
        if hasattr(self.screen, "app_id") and self.screen.app_id(wid) != APP_ID:
            self.fault(shot, f"the table's app id is {self.screen.app_id(wid)!r}, not {APP_ID}")

    def check_dialog(self, wid, title):
        """A secondary window's title bar, where the compositor or the toolkit
        draws one: its whole title, and no minimise or maximise button."""
        if not self.wayland:
            return
        bar = self.screen.title_bar(wid)
        if bar is None:
            return
        shot = self.screen.grab(self.name("title-bar"))
        x, y, w, h = bar
        said = " ".join(shot.read_text((x, y, w, h), 3))
        # OCR may read the window's icon as a stray sign before the title,
        # and is not sure of a capital letter's case.
        seen = normalise(said.replace("\u201c", '"').replace("\u201d", '"')).lower()
        if normalise(title).lower() not in seen:
            self.fault(shot, f'the title bar of "{title}" reads {said!r}')
        # Right of the title text only the buttons are drawn: each is a
        # separate mark. The close button alone makes one.
        right = (x + w - 70, y + 2, 68, h - 4)
        marks = self.marks(shot, right)
        if marks > 1:
            self.fault(shot, f'the title bar of "{title}" has {marks} buttons (minimise or '
                             f"maximise among them)")

    @staticmethod
    def marks(shot, rect):
        """Runs of columns in rect holding a pixel far from the rect's own
        background, gaps of 3 px or more between them."""
        x0, y0, w, h = rect
        bg = shot.pixel(x0 + w - 1, y0)
        runs, last = 0, None
        for x in range(x0, x0 + w):
            if any(sum(abs(a - b) for a, b in zip(shot.pixel(x, y), bg)) > 150
                   for y in range(y0, y0 + h)):
                if last is None or x - last > 3:
                    runs += 1
                last = x
        return runs

    def new_game_from_menu(self):
        self.game.menus.choose("Game", 0, 3)
        self.check_fresh_game("new-game")

    def check_fresh_game(self, what):
        """A new game runs: empty board and pile, a card dealt, menus greyed."""
        self.park()

        def fresh(s):
            return (shows_card(s, self.deck()) and self.game.menus.enabled(s) is False
                    and all(is_blank(s, self.box(b)) for b in range(16))
                    and is_blank(s, self.discard()))
        self.screen.wait_shot(self.name(what), "a new game running with the menus greyed",
                              fresh, 20)

    # ---- moves

    def play(self, blocks):
        """Plays the replay's blocks [(move, events)] on the real game and
        checks each move's outcome on screen."""
        for move, events in blocks:
            self.do(move)
            self.expect(move, events)

    def do(self, move):
        kind, arg = move.split()
        arg = int(arg)
        if kind == "box":
            self.drag(centre(self.deck()), centre(self.box(arg)))
        elif kind == "discard":
            self.drag(centre(self.box(arg)), centre(self.discard()))
        elif kind == "click":
            self.screen.click(*centre(self.box(arg)))
            self.park()
        else:
            raise Failure(f"no such move {move}")

    def expect(self, move, events):
        kinds = [k for k, _ in events]
        if "message" in kinds:
            raise Failure(f"the line's move {move} ends in a message: {events}")
        checks = []
        for kind, rest in events:
            words = rest.split()
            if kind == "place":
                b = int(words[1])
                checks.append((f"card in box {b}", lambda s, b=b: shows_card(s, self.box(b))))
            elif kind == "pending":
                b = int(words[1])
                checks.append((f"box {b} taken up", lambda s, b=b: self.hidden(s, b)))
                checks.append(("the first card on the pile",
                               lambda s: shows_card(s, self.discard())))
            elif kind == "remove":
                b = int(words[1])
                checks.append((f"box {b} emptied", lambda s, b=b: is_blank(s, self.box(b))))
                checks.append(("the card on the pile", lambda s: shows_card(s, self.discard())))
            elif kind == "cancel":
                b = int(words[1])
                checks.append((f"box {b} back", lambda s, b=b: shows_card(s, self.box(b))))
                checks.append(("an empty pile", lambda s: is_blank(s, self.discard())))
            elif kind == "deal":
                checks.append(("the next card dealt", lambda s: shows_card(s, self.deck())))
        if not checks:
            raise Failure(f"nothing to check after {move}: {events}")
        shot = self.wait(f"after {move}: " + ", ".join(c[0] for c in checks),
                         lambda s: all(c[1](s) for c in checks))
        if not move.startswith("box"):
            shutil.copy(shot.path, os.path.join(self.screen.shots_dir,
                                                self.name(move.replace(" ", "-")) + ".png"))

    def hidden(self, shot, b):
        return shot.fraction(inner(self.box(b)), TABLE, 6) > 0.95

    def refuse(self, start, end, cue, what, during_cue=True):
        """A drag from start to end that the game refuses with its cue and
        message box. While the cue plays the screen must be the one from
        before the drag: no drag icon, nothing moved."""
        self.park()
        self.settle()
        before = self.screen.grab(self.name(f"before-{what}"))
        mark = self.rec.size()
        self.drag(start, end)
        if during_cue:
            shot = self.during_cue(mark, cue, ALERT, f"{what}-during-cue")
            regions = [self.box(b) for b in range(16)] + [self.deck(), self.discard(),
                                                           self.around_drop()]
            self.same_as(shot, before, regions, "the table before the refused drag")
        self.answer_alert(what)
        self.cues.append(cue)

    def refuse_on_occupied(self, box, cue, during_cue=True):
        self.refuse(centre(self.deck()), centre(self.box(box)), cue, "refusal", during_cue)

    def refuse_on_table(self, cue):
        bare = (self.screen.width - 120, self.top + (self.screen.height - self.top) // 2)
        self.drag(centre(self.deck()), bare)
        self.answer_alert("not-in-a-box")
        if cue:
            self.cues.append(cue)

    def answer_alert(self, what):
        wid, g = self.screen.wait_window(ALERT, 30)
        shot = self.screen.wait_shot(self.name(what), "the alert painted",
                                     lambda s: s.fraction(g[:4], BLANK, 6) < 0.5)
        if not self.checked_alert:
            self.checked_alert = True
            self.check_dialog(wid, ALERT)
        self.screen.click(*find_button(shot, g))
        self.screen.wait_gone(ALERT, 15)
        self.park()

    def around_drop(self, half=20):
        x, y = self.last_drop
        return (x - half, y - half, 2 * half, 2 * half)

    # ---- while a cue plays

    def during_cue(self, mark, cue, follower, what):
        """Waits for the cue after byte `mark` of the recording to be heard,
        then takes a screenshot; the window that follows the cue must not be
        up yet."""
        self.rec.wait_cue(mark, cue)
        time.sleep(0.1)
        before = self.rec.size()
        shot = self.screen.grab(self.name(what))
        after = self.rec.size()
        if follower and self.screen.visible(follower):
            raise Failure(f'"{follower}" was already up during {cue} ({shot.path})')
        self.rec.grabs.append((os.path.basename(shot.path), cue, before, after))
        return shot

    def fault(self, shot, what):
        self.faults.append(f"{os.path.basename(shot.path)}: {what}")

    def pointer(self):
        """Where a nested compositor draws the pointer after the last drop
        (an arrow from its hot spot down and to the right); on X11 no
        screenshot shows it."""
        if not self.wayland or self.last_drop is None:
            return None
        x, y = self.last_drop
        return (x - 4, y - 4, 30, 36)

    def same_as(self, shot, ref, regions, what, exclude=None):
        for r in regions:
            if exclude and overlaps(r, exclude):
                continue
            d = differs(shot, ref, r, mask=self.pointer())
            if d > 0.01:
                self.fault(shot, f"{d:.0%} of the region {r} differs from {what} "
                                 f"({os.path.basename(ref.path)})")

    # ---- the end of a game

    def question(self, title, text, answer, name):
        """The end-of-game question: its text read and checked, then the
        button `answer` ("Yes" or "No") clicked."""
        wid, g = self.screen.wait_window(title, 30)
        if self.wayland:
            # This screenshot is the reference for those taken during the
            # cue, with the pointer parked.
            self.park()
            self.settle()
        shot = self.screen.wait_shot(self.name(name), f'the "{title}" box painted',
                                     lambda s: s.fraction(g[:4], BLANK, 6) < 0.5)
        self.check_dialog(wid, title)
        found = find_buttons(shot, g)
        x, y, w, h = g[:4]
        above = min([r[1] for _, _, r in found], default=y + h) - 2 - y
        said = " / ".join(shot.read_text((x, y, w, above)))
        if normalise(said) != normalise(text):
            raise Failure(f'"{title}" says {said!r}, not {text!r} ({shot.path})')
        # The label's end: an icon or a mnemonic's underline before it may
        # read as a stray letter.
        named = {want: [c for label, c, _ in found if label.endswith(want)]
                 for want in ("Yes", "No")}
        if len(found) != 2 or any(len(c) != 1 for c in named.values()):
            raise Failure(f'"{title}" has the buttons {[f[0] for f in found]}, not Yes and No')
        # What the box covers, with the title bar a compositor draws on it.
        covered = self.screen.frame(wid)[:4] if self.wayland else g
        self.screen.click(*named[answer][0])
        self.screen.wait_gone(title, 15)
        self.park()
        return shot, covered

    def lose(self, blocks, reason, answer, check_cue):
        """Plays a losing line to its end; the last move loses the game. With
        check_cue, the screen is checked while the lost game's cue plays."""
        text, cue = plan.LOSSES[reason]
        *moves, last = blocks
        self.play(moves)
        last_move = last[0]
        placed_box = int(last_move.split()[1])
        mark = self.rec.size()
        self.do(last_move)
        during = None
        if check_cue:
            during = self.during_cue(mark, cue, WIMP, f"loss{reason}-during-cue")
        ref, g = self.question(WIMP, text + "\n" + plan.AGAIN, answer, f"loss{reason}-question")
        self.cues.append(cue)
        if during is not None:
            if reason == 1:
                # The sixteenth card is in its box and the dealt-card place
                # is empty.
                if not shows_card(during, self.box(placed_box)):
                    self.fault(during, f"box {placed_box} shows no card during {cue}")
                if during.fraction(inner(self.deck()), TABLE, 6) < 0.95:
                    self.fault(during, f"the dealt-card place is not empty during {cue}")
            else:
                # The face card with no place is dealt, the last card placed.
                if not shows_card(during, self.deck()):
                    self.fault(during, f"no dealt card during {cue}")
                if not shows_card(during, self.box(placed_box)):
                    self.fault(during, f"box {placed_box} shows no card during {cue}")
            regions = [self.box(b) for b in range(16)] + [self.deck(), self.discard(),
                                                           self.around_drop()]
            self.same_as(during, ref, regions, "the table once the question is up", g[:4])
        if answer == "Yes":
            self.check_fresh_game("after-yes")

    def farewell(self):
        """The farewell window's OK: while "Thankyou.wav" plays the window
        stays up with its picture; then the program ends with status 0."""
        mark = [0]

        def while_thanking(g, picture, shown):
            during = self.during_cue(mark[0], "Thankyou.wav", None, "farewell-during-cue")
            if not self.screen.visible("Shucks!"):
                self.fault(during, "the farewell window closed before its cue ended")
            x, y, w, _ = picture
            # The picture above the OK button, which may be drawn pressed.
            self.same_as(during, shown, [(x, y, w, px(6300))], "the farewell picture")

        mark[0] = self.rec.size()
        through_farewell(self.screen, self.game, self.name("farewell"), while_thanking,
                         self.fault, lambda wid: self.check_dialog(wid, "Shucks!"))
        self.cues.append("Thankyou.wav")


# ---- scenarios


def losing_line(lab, seed, reason):
    deal = lab.deal(seed)
    strategy = plan.face_loss_filler(reason) if reason > 1 else plan.filler(
        list(plan.CENTRE) + [b for b in range(16) if b not in plan.CENTRE])
    moves, ending = plan.play_out(deal, strategy, plan.first_removal)
    if ending != ("loss", reason):
        raise Failure(f"seed {seed} no longer gives a loss by reason {reason} ({ending}); "
                      f"pick another seed in SEEDS")
    plan.check(lab, seed, moves, ("loss", reason))
    return by_move(lab.replay(seed, moves))[1:]


def scenario_loss(p, reason):
    """Two games of one deal: lost and answered Yes, lost again and answered
    No. The first game also has a refusal on an occupied box (screen checked
    during its cue when reason is 2) and is checked during the loss's cue."""
    blocks = losing_line(p.lab, p.seed, reason)
    p.start()
    first, rest = blocks[0], blocks[1:]
    p.play([first])
    occupied = int(first[0].split()[1])
    if reason == 2:
        # The second card of this seed's line, a King, is refused on the
        # corner the first went into.
        p.refuse_on_occupied(occupied, "copwhisl.wav")
    p.lose(rest, reason, "Yes", check_cue=True)
    p.lose(blocks, reason, "No", check_cue=False)
    p.farewell()


def scenario_removal(p):
    """A removal phase with the cancel click, a ten, an emptied box refused
    (screen checked during its cue), a pair and two fives; the sound switched
    off for part of the game; Exit Game at the end."""
    lab, seed = p.lab, p.seed
    deal = lab.deal(seed)
    order = list(plan.CENTRE) + [b for b in range(16) if b not in plan.CENTRE]
    board = plan.Board(deal)
    moves = []
    choose = plan.filler(order)
    while board.free():
        r = plan.rank(deal[board.next])
        b = choose(board, r)
        board.ranks[b], board.cards[b] = r, deal[board.next]
        board.next += 1
        moves.append(("box", b))
    ranks = board.ranks
    ten = ranks.index(10)
    fives = [b for b in range(16) if ranks[b] == 5][:2]
    a = next(r for r in (1, 2, 3, 4) if r in ranks and 10 - r in ranks)
    first, second = ranks.index(a), ranks.index(10 - a)
    face = next(b for b in range(16) if ranks[b] > 10)
    if ranks.count(10) != 1:
        raise Failure(f"seed {seed}: the removal line wants a single ten, the board has "
                      f"{ranks.count(10)}")
    # The ten's box, emptied, dropped first again: no ten is left for it.
    removal = [("discard", first), ("click", face), ("discard", ten), ("discard", ten),
               ("discard", first), ("discard", second), ("discard", fives[0]),
               ("discard", fives[1])]
    for b in (ten, first, second, *fives):
        board.ranks[b] = 0
    while board.removals():
        removal += board.remove(plan.first_removal(board))
    line = moves + removal
    report = lab.replay(seed, line)
    blocks = by_move(report)[1:]
    wanted = [("pending", first), ("cancel", first), ("remove", ten), ("pending", first),
              ("remove", second), ("remove", first), ("pending", fives[0]),
              ("remove", fives[1]), ("remove", fives[0])]
    seen = [(k, int(r.split()[1])) for _, ev in blocks[len(moves):] for k, r in ev
            if k in ("pending", "cancel", "remove")][:len(wanted)]
    if sorted(seen) != sorted(wanted):
            raise Failure(f"seed {seed}: the replay of the removal line shows {seen}, "
                      f"not {wanted}")
    refused = len(moves) + 3
    messages = [(i, r) for i, (_, ev) in enumerate(blocks) for k, r in ev if k == "message"]
    if messages != [(refused, '48 "Moron ALERT Box" "That card cannot be removed!"')] or \
            ("cue", "copwhisl.wav") not in blocks[refused][1]:
        raise Failure(f"seed {seed}: the removal line's refusals are {messages}")
    if not any((k, r) == ("removal", "phase over") for _, ev in blocks for k, r in ev):
        raise Failure(f"seed {seed}: the removal line does not end the phase")

    p.start()
    p.play(blocks[:3])
    # Sound off for a part of the game: the next refusal is silent.
    p.park()
    p.screen.key("space")
    p.game.menus.wait(p.name("paused"), True, "the menus enabled by a key press")
    p.game.menus.choose("Sound", 1, 2)
    p.game.menus.wait(p.name("sound-off"), False, "the game resumed by Sound > Off")
    p.refuse_on_table(None)
    p.play(blocks[3:6])
    p.screen.key("space")
    p.game.menus.wait(p.name("paused"), True, "the menus enabled by a key press")
    p.game.menus.choose("Sound", 0, 2)
    p.game.menus.wait(p.name("sound-on"), False, "the game resumed by Sound > On")
    p.play(blocks[6:len(moves)])
    p.screen.grab(p.name("removal-phase"))
    p.play(blocks[len(moves):refused])
    p.refuse(centre(p.box(ten)), centre(p.discard()), "copwhisl.wav", "empty-box-refused")
    p.play(blocks[refused + 1:])
    p.screen.grab(p.name("phase-over"))
    # Dealing goes on after the phase, and with the sound back on a refused
    # drop is heard again.
    occupied = next(b for b in range(16) if ranks[b] > 10)
    p.refuse_on_occupied(occupied, "copwhisl.wav", during_cue=False)
    p.park()
    p.screen.key("space")
    p.game.menus.wait(p.name("paused"), True, "the menus enabled by a key press")
    p.game.menus.choose("Game", 2, 3)
    p.farewell()


def scenario_win(p):
    """The winning line to its end: the victory cues (screen checked while
    they play), the victory window and its cue, "Unbelievable" answered No,
    the farewell, exit status 0."""
    lab, seed = p.lab, p.seed
    line = lab.winning_line(seed)
    report = lab.replay(seed, line, ["no"])
    if plan.ending_of(report) != "win":
        raise Failure(f"seed {seed}: the solver's line replays to {plan.ending_of(report)}")
    blocks = by_move(lab.replay(seed, line))[1:]
    p.start()
    *moves, last = blocks
    p.play(moves)
    pending = [int(r.split()[1]) for k, r in moves[-1][1] if k == "pending"]
    mark = p.rec.size()
    p.do(last[0])
    # Inside the first applause, the longest of the four victory cues.
    p.rec.wait_cue(mark, "Woow1.wav")
    time.sleep(1.2)
    during = p.during_cue(p.rec.size(), "applause.wav", VICTORY, "win-during-cue")
    for cue in ("Woow1.wav", "applause.wav", "parthorn.wav", "applause.wav"):
        p.cues.append(cue)
    # The window answers only once its picture is whole and congrats.wav is
    # over; the recording tells when. Where finding a window's place takes
    # a while (Wayland), the screenshot during the cue comes first.
    poll("the victory window", lambda: p.screen.visible(VICTORY), 30)
    mark = p.rec.size()
    p.rec.wait_cue(mark, "congrats.wav", 60)
    assembling = p.during_cue(mark, "congrats.wav", None, "victory-during-cue")
    wid, g = p.screen.wait_window(VICTORY, 30)
    tiles = (g[0] + 2100 // 15, g[1], 320, 417)
    p.rec.wait_silence()
    assembled = p.screen.grab(p.name("victory"))
    if p.wayland:
        if not p.screen.fills_screen(wid):
            p.fault(assembled, f"the victory window is not maximized: its area is {g[:4]}")
        p.check_dialog(wid, VICTORY)
    p.same_as(assembling, assembled, [tiles], "the assembled picture")
    p.cues.append("congrats.wav")
    p.screen.click(*button_centre(g, (4140, 6420, 615, 315)))
    p.screen.wait_gone(VICTORY)
    ref, qg = p.question(UNBELIEVABLE, WIN_TEXT, "No", "unbelievable")
    # While the victory cues played: the pair is gone from the board, its
    # second card on the pile, no card dealt, no drag icon anywhere.
    kind, arg = last[0].split()
    emptied = [int(arg)] + pending
    if kind == "discard":
        for b in emptied:
            if not is_blank(during, p.box(b)):
                p.fault(during, f"box {b} is not empty during the victory cues")
        if not shows_card(during, p.discard()):
            p.fault(during, "the pile shows no card during the victory cues")
    else:
        if not shows_card(during, p.box(int(arg))):
            p.fault(during, f"box {arg} shows no card during the victory cues")
    if during.fraction(inner(p.deck()), TABLE, 6) < 0.95:
        p.fault(during, "the dealt-card place is not empty during the victory cues")
    regions = [p.box(b) for b in range(16)] + [p.deck(), p.discard(), p.around_drop()]
    p.same_as(during, ref, regions, "the table once the question is up", qg[:4])
    p.farewell()


def scenario_close(p):
    """The table closed by the compositor, as its close shortcut does: one
    farewell, and after its OK the program ends with status 0."""
    if not p.wayland:
        raise Failure("the close scenario is for a compositor")
    p.start(new_game=False)
    table = p.screen.visible("Shucks Solitaire")[0]
    p.screen.close(table)
    p.farewell()
    # The program is gone; nothing else was shown on the way.
    extra = [t for t in ("Shucks!", ALERT, WIMP) if p.screen.visible(t)]
    if extra:
        raise Failure(f"after the farewell these were still up: {extra}")


SCENARIOS = {
    "win": scenario_win,
    "loss1": lambda p: scenario_loss(p, 1),
    "loss2": lambda p: scenario_loss(p, 2),
    "loss3": lambda p: scenario_loss(p, 3),
    "loss4": lambda p: scenario_loss(p, 4),
    "removal": scenario_removal,
    "close": scenario_close,
}


def play_on_x11(scenario, game_bin, lab_bin, run_dir, out, seed):
    recording = Recording(os.path.join(out, "cues.raw"))
    with Xvfb("1024x768x24") as x:
        screen = Screen(x.display, out)
        env = dict(screen.env, QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=recording.path, **plan.pinned_clock_env(seed))
        with open(os.path.join(out, "game.log"), "w") as log:
            proc = subprocess.Popen([game_bin], cwd=run_dir, env=env, stdout=log,
                                    stderr=subprocess.STDOUT)
            player = Player(screen, Game(screen, proc), recording, plan.Lab(lab_bin), seed)
            try:
                SCENARIOS[scenario](player)
            finally:
                stop(proc)
    return player, recording


def play_on_wayland(kind, scenario, game_bin, lab_bin, data_dir, out, seed):
    with Compositor(kind, (1024, 768), log_dir=out) as c:
        # The compositor's user writes the recording and reads the files.
        run_dir = c.user_dir("run", data_dir)
        recording = Recording(os.path.join(c.user_dir("audio"), "cues.raw"))
        log_path = os.path.join(out, "game.log")
        extra, requests = requests_log(log_path)
        screen = screen_for(c, out, requests)
        env = dict(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=recording.path,
                   **plan.pinned_clock_env(seed), **extra)
        # Qt's Wayland plugin keeps allocations of libwayland-client, and of a
        # library it unloads before the leak check can name it, to the end
        # of the process. Leaks of our own are the X11 tests' and the soak's
        # to find; here only the exit status counts.
        env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":detect_leaks=0"
        with open(log_path, "w") as log:
            proc = c.popen([game_bin], cwd=run_dir, env=env, stdout=log,
                           stderr=subprocess.STDOUT)
            player = Player(screen, Game(screen, proc), recording, plan.Lab(lab_bin), seed)
            try:
                SCENARIOS[scenario](player)
            finally:
                stop(proc)
                if os.path.exists(recording.path):
                    shutil.copy(recording.path, os.path.join(out, "cues.raw"))
                    recording.path = os.path.join(out, "cues.raw")
    return player, recording


def main():
    scenario, game_bin, lab_bin, data_dir, out = sys.argv[1:6]
    platform = sys.argv[6] if len(sys.argv) > 6 else "x11"
    game_bin, lab_bin, data_dir, out = (os.path.abspath(p)
                                        for p in (game_bin, lab_bin, data_dir, out))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    work = tempfile.mkdtemp(prefix=f"shucks-{scenario}-")
    started = time.monotonic()
    seed = SEEDS[scenario]
    try:
        if platform == "x11":
            run_dir = os.path.join(work, "run")
            shutil.copytree(data_dir, run_dir)
            player, recording = play_on_x11(scenario, game_bin, lab_bin, run_dir, out, seed)
        else:
            player, recording = play_on_wayland(platform, scenario, game_bin, lab_bin, data_dir,
                                                out, seed)
        waves = {os.path.basename(f): cues.load_wave(f) for f in glob.glob(f"{data_dir}/*.wav")}
        check_cues(recording.path, data_dir, player.cues)
        recording.check_grabs(waves)
        if player.faults:
            raise Failure("the screen was wrong:\n  " + "\n  ".join(player.faults))
    except (Failure, plan.PlanError) as e:
        print(f"FAILED: {e}\nArtefacts in {out}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{scenario} (seed {seed}) played through on {platform} in "
          f"{time.monotonic() - started:.1f} s; artefacts in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The table through the desktop's accessibility bus, as a screen reader
meets it: the real program on its own X server and its own private session
and accessibility buses, driven by real pointer and key events (xdotool),
read with pyatspi. For a placement, a pause, the Sound menu, the start of the
removal phase, a pair taken off and the end of the phase it checks the
tree's names and states before and after, and the events a screen reader
hears.

Usage: a11y_test.py GAME LAB DATA_DIR ARTEFACT_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import plan  # noqa: E402
from bus import AccessibilityBus  # noqa: E402
from e2e_test import Game, through_about, through_farewell  # noqa: E402
from table_view import box_rect, centre, deck_rect, discard_rect  # noqa: E402
from xdrive import Failure, Screen, Xvfb, poll, stop  # noqa: E402

SEED = 4
SUITS = ["Spades", "Diamonds", "Clubs", "Hearts"]
RANKS = {1: "Ace", 11: "Jack", 12: "Queen", 13: "King"}
ROLE_WORDS = {}
for _b in (0, 3, 12, 15):
    ROLE_WORDS[_b] = ", corner, for Kings"
for _b in (1, 2):
    ROLE_WORDS[_b] = ", top row, for Queens"
for _b in (13, 14):
    ROLE_WORDS[_b] = ", bottom row, for Queens"
for _b in (4, 8):
    ROLE_WORDS[_b] = ", left side, for Jacks"
for _b in (7, 11):
    ROLE_WORDS[_b] = ", right side, for Jacks"

NAME = "object:property-change:accessible-name"
DESCRIPTION = "object:property-change:accessible-description"


def card(c):
    r = plan.rank(c)
    return f"{RANKS.get(r, str(r))} of {SUITS[(c - 1) // 13]}"


def empty_box(b):
    return f"Box {b + 1}{ROLE_WORDS.get(b, '')}: empty"


def full_box(b, c):
    return f"Box {b + 1}: {card(c)}"


class Reader:
    """pyatspi on the private bus: the program's tree and the events heard."""

    def __init__(self, env, artefacts):
        # pyatspi finds its buses through the environment when first imported.
        for key in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR"):
            os.environ[key] = env[key]
        import pyatspi
        from gi.repository import Atspi, GLib
        self.pyatspi, self.Atspi, self.GLib = pyatspi, Atspi, GLib
        self.heard = []
        self.log = open(os.path.join(artefacts, "events.txt"), "w")
        pyatspi.Registry.registerEventListener(self._event, "object:property-change",
                                               "object:state-changed")
        self.app = None
        self.table = None

    def _event(self, e):
        # What a screen reader says for a changed name or description is
        # the source's text when the event comes: Qt sends no value with it.
        try:
            self.Atspi.Accessible.clear_cache(e.source)
            source = e.source.name
            role = e.source.getRoleName()
            description = e.source.description
        except Exception:  # noqa: BLE001 - a source gone by now still counts
            source, role, description = "?", "?", "?"
        value = description if e.type == DESCRIPTION else source
        self.heard.append((e.type, source, role, e.detail1, value))
        self.log.write(f"{e.type}\t{role}\t{source!r}\t{e.detail1}\t{value!r}\n")
        self.log.flush()

    def pump(self, seconds=0.0):
        ctx = self.GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while ctx.pending():
                ctx.iteration(False)
            if time.monotonic() >= end:
                return
            time.sleep(0.01)

    def mark(self, what):
        self.pump()
        self.log.write(f"---- {what}\n")
        return len(self.heard)

    def since(self, mark):
        self.pump()
        return self.heard[mark:]

    def wait_heard(self, mark, what, wanted, timeout=20):
        """Until every (type, value) in `wanted` has been heard since mark,
        in that order; returns the events heard."""
        def done():
            self.pump()
            got = [(t, v) for t, _, _, _, v in self.heard[mark:]]
            i = 0
            for ev in got:
                if i < len(wanted) and ev == wanted[i]:
                    i += 1
            return i == len(wanted)
        try:
            poll(what, done, timeout, 0.02)
        except Failure:
            raise Failure(f"{what}: wanted {wanted} in this order, heard "
                          f"{[(t, v) for t, _, _, _, v in self.heard[mark:]]}")
        return self.heard[mark:]

    def find_app(self):
        def probe():
            self.pump()
            desktop = self.pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is not None and app.name == "shucks-solitaire":
                    return app
            return None
        self.app = poll("the game on the accessibility bus", probe, 30, 0.1)

    def fresh(self, acc):
        self.Atspi.Accessible.clear_cache(acc)
        return acc

    def find_table(self):
        def probe():
            self.pump()
            return self.pyatspi.findDescendant(
                self.app, lambda a: a is not None and a.getRoleName() == "panel"
                and (a.name or "").startswith("Table:"))
        self.table = poll("the table in the tree", probe, 20, 0.2)

    def children(self):
        """[(name, role, states)] of the table's children, read afresh."""
        table = self.fresh(self.table)
        out = []
        for child in table:
            child = self.fresh(child)
            states = child.getState()
            out.append((child.name, child.getRoleName(),
                        {self.pyatspi.stateToString(s) for s in states.getStates()}))
        return out

    def table_text(self):
        table = self.fresh(self.table)
        return table.name, table.description

    def extents(self, index):
        child = self.fresh(self.table)[index]
        e = child.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    def dump(self, path):
        """The whole tree of the program, one node a line, kept for a look."""
        with open(path, "w") as f:
            def walk(acc, depth):
                acc = self.fresh(acc)
                states = sorted(self.pyatspi.stateToString(s)
                                for s in acc.getState().getStates())
                f.write(f"{'  ' * depth}{acc.getRoleName()} {acc.name!r} "
                        f"{acc.description!r} {' '.join(states)}\n")
                for child in acc:
                    if child is not None:
                        walk(child, depth + 1)
            walk(self.app, 0)

    def menu_items(self, menu_name):
        title = self.pyatspi.findDescendant(
            self.app, lambda a: a is not None and a.getRoleName() == "menu item"
            and a.name == menu_name)
        if title is None or self.fresh(title).childCount != 1:
            raise Failure(f"no menu {menu_name!r} in the tree")
        out = {}
        for item in self.fresh(title[0]):
            item = self.fresh(item)
            out[item.name] = (item.getRoleName(),
                              {self.pyatspi.stateToString(s)
                               for s in item.getState().getStates()})
        return out


class Check:
    def __init__(self):
        self.faults = []

    def equal(self, got, want, what):
        if got != want:
            self.faults.append(f"{what}: got {got!r}, want {want!r}")

    def true(self, cond, what):
        if not cond:
            self.faults.append(what)


def names_of(children):
    return [n for n, _, _ in children]


def expected_names(boxes, dealt, pile, discard):
    return ([pile, dealt] + [boxes[b] for b in range(16)] + ["Discard Pile", discard])


def only_changed(before, after):
    return [(i, a) for i, (b, a) in enumerate(zip(before, after)) if a != b]


def run(game_bin, lab_bin, data_dir, out):
    lab = plan.Lab(lab_bin)
    deal = lab.deal(SEED)
    order = list(plan.CENTRE) + [b for b in range(16) if b not in plan.CENTRE]
    board = plan.Board(deal)
    choose = plan.filler(order)
    placements = []
    while board.free():
        r = plan.rank(deal[board.next])
        b = choose(board, r)
        board.ranks[b], board.cards[b] = r, deal[board.next]
        board.next += 1
        placements.append(b)
    cards = list(board.cards)
    a = next(r for r in (1, 2, 3, 4) if r in board.ranks and 10 - r in board.ranks)
    first, second = board.ranks.index(a), board.ranks.index(10 - a)
    ranks_after = list(board.ranks)
    ranks_after[first] = ranks_after[second] = 0
    rest = []
    tmp = plan.Board(deal)
    tmp.ranks = ranks_after
    tmp.cards = [c if ranks_after[i] else 0 for i, c in enumerate(cards)]
    while tmp.removals():
        rest += tmp.remove(plan.first_removal(tmp))
    phase_line = [("box", b) for b in placements] + [("discard", first), ("discard", second)] + rest
    report = lab.replay(SEED, phase_line)
    if any(k == "message" for k, _ in report) or \
            not any((k, r) == ("removal", "phase over") for k, r in report):
        raise Failure(f"seed {SEED}: the planned line does not clear the board cleanly: {report}")
    # Then on to the end of the game, which must be a loss.
    tmp.next = len(placements)
    tmp_start = (list(tmp.ranks), list(tmp.cards))
    tail, ending = plan.play_out(deal, plan.filler(order), plan.first_removal, board=tmp)
    if ending == "stuck" or ending == "win":
        raise plan.PlanError(f"seed {SEED}: the line ends in {ending}, not a loss")
    plan.check(lab, SEED, phase_line + tail, ending)
    loss_text = plan.LOSSES[ending[1]][0]

    check = Check()
    work = tempfile.mkdtemp(prefix="shucks-a11y-")
    run_dir = os.path.join(work, "run")
    shutil.copytree(data_dir, run_dir)
    try:
        with Xvfb("1024x768x24") as x, AccessibilityBus(x.display) as bus:
            screen = Screen(x.display, out)
            reader = Reader(bus.env, out)
            env = dict(bus.env, QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="dummy",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **plan.pinned_clock_env(SEED))
            with open(os.path.join(out, "game.log"), "w") as log:
                proc = subprocess.Popen([game_bin], cwd=run_dir, env=env, stdout=log,
                                        stderr=subprocess.STDOUT)
                try:
                    game = Game(screen, proc)
                    play(screen, reader, game, check, deal, placements, cards, first, second,
                         rest)
                    lose(screen, reader, check, deal, len(placements), tmp_start, tail,
                         loss_text)
                    # Out through the farewell: the program ends by itself, so that
                    # its leak check runs, with status 0.
                    m = reader.mark("pause, then Exit Game")
                    screen.move(screen.width - 5, screen.height - 5)
                    screen.key("space")
                    reader.wait_heard(m, "the pause before Exit Game",
                                      [(NAME, "Table: game paused")])
                    game.menus.choose("Game", 2, 3)
                    through_farewell(screen, game, "007-farewell")
                finally:
                    stop(proc)
                    reader.log.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if check.faults:
        raise Failure("the accessible table is wrong:\n  " + "\n  ".join(check.faults))


def drag(screen, start, end):
    x0, y0 = start
    x1, y1 = end
    screen.run("xdotool", "mousemove", str(x0), str(y0), "mousedown", "1")
    for i in range(1, 6):
        time.sleep(0.02)
        screen.move(x0 + (x1 - x0) * i / 5, y0 + (y1 - y0) * i / 5)
    time.sleep(0.05)
    screen.run("xdotool", "mouseup", "1")


def lose(screen, reader, check, deal, dealt, start, tail, loss_text):
    """Plays the tail of the line to its loss, each move's names heard, then
    reads the lost-game question, answers Yes with a click on its button as
    found in the tree, and hears the fresh game."""
    ranks, cards = start
    next_card = dealt
    names = {b: (full_box(b, cards[b]) if ranks[b] else empty_box(b)) for b in range(16)}
    waiting = None
    for n, (kind, b) in enumerate(tail):
        m = reader.mark(f"{kind} {b + 1}")
        if kind == "box":
            drag(screen, centre(reader.extents(1)), centre(reader.extents(2 + b)))
            ranks[b], cards[b] = plan.rank(deal[next_card]), deal[next_card]
            next_card += 1
            names[b] = full_box(b, cards[b])
            wanted = [(NAME, names[b])]
            if 0 in ranks:
                wanted.append((NAME, f"Dealt card: {card(deal[next_card])}"))
            else:
                wanted.append((NAME, "Dealt card: none"))
        else:
            drag(screen, centre(reader.extents(2 + b)), centre(reader.extents(19)))
            if ranks[b] == 10:
                names[b] = empty_box(b)
                wanted = [(NAME, names[b])]
            elif waiting is None:
                waiting = b
                wanted = [(NAME, f"{full_box(b, cards[b])}, waiting on the discard pile for "
                                 "its partner")]
            else:
                names[waiting], names[b] = empty_box(waiting), empty_box(b)
                wanted = [(NAME, names[x]) for x in sorted((waiting, b))]
                waiting = None
            ranks[b] = 0
        if n + 1 < len(tail) and tail[n + 1][0] == "box" and kind == "discard":
            wanted.append((NAME, f"Dealt card: {card(deal[next_card])}"))
        reader.wait_heard(m, f"move {n + 1} of the game's last part ({kind} {b + 1})", wanted)

    # ---- the loss: the question is read with the table as it was left
    def question():
        reader.pump()
        return reader.pyatspi.findDescendant(
            reader.app, lambda a: a is not None and a.getRoleName() in ("dialog", "alert")
            and a.name == "Wimp Meter")
    box = poll("the lost-game question in the tree", question, 30, 0.2)
    texts = []
    reader.pyatspi.findAllDescendants(
        box, lambda a: a is not None and a.getRoleName() == "label" and texts.append(a.name))
    check.true(any(loss_text in t and "Can you stand another thrashing" in t for t in texts),
               f"the lost-game question reads {texts}")
    kids = reader.children()
    check.equal(names_of(kids)[2:18], [names[b] for b in range(16)],
                "the boxes behind the lost-game question")
    yes = reader.pyatspi.findDescendant(
        box, lambda a: a is not None and a.getRoleName() == "push button"
        and a.name.replace("&", "") == "Yes")
    if yes is None:
        raise Failure("the lost-game question has no Yes button in the tree")
    e = yes.queryComponent().getExtents(reader.pyatspi.DESKTOP_COORDS)
    screen.grab("005-loss")
    m = reader.mark("yes: a new game")
    screen.click(e.x + e.width // 2, e.y + e.height // 2)
    emptied = [(NAME, empty_box(b)) for b in range(16) if ranks[b] or b == waiting]
    reader.wait_heard(m, "the new game after the loss",
                      emptied + [(NAME, "Discard pile: empty"),
                                 (NAME, f"Dealt card: {card(deal[0])}"),
                                 (NAME, "Deck pile: full")])
    kids = reader.children()
    check.equal(names_of(kids),
                expected_names([empty_box(b) for b in range(16)], f"Dealt card: {card(deal[0])}",
                               "Deck pile: full", "Discard pile: empty"),
                "the table of the new game")
    check.equal(reader.table_text()[0], "Table: game running", "the table of the new game")
    screen.grab("006-new-game")


def play(screen, reader, game, check, deal, placements, cards, first, second, rest):
    through_about(screen, game, "000-about", "001-table")
    reader.find_app()
    reader.find_table()

    # ---- before any game
    reader.dump(os.path.join(screen.shots_dir, "tree-start.txt"))
    kids = reader.children()
    boxes = [empty_box(b) for b in range(16)]
    want = expected_names(boxes, "Dealt card: none", "Deck pile: full", "Discard pile: empty")
    check.equal(names_of(kids), want, "the table's children at start-up")
    check.equal([r for _, r, _ in kids], ["image"] * 18 + ["label", "image"],
                "the roles of the table's children")
    check.true(not any("focusable" in s for _, _, s in kids),
               "a control of the table takes the keyboard focus")
    check.equal(reader.table_text()[0], "Table: no game yet", "the table before any game")
    top = reader.table.queryComponent().getExtents(reader.pyatspi.DESKTOP_COORDS).y
    # A box takes the size of its picture; where it lies is fixed.
    check.equal(reader.extents(2)[:2], box_rect(0, top)[:2], "where box 1 lies")
    check.equal(reader.extents(17)[:2], box_rect(15, top)[:2], "where box 16 lies")
    check.equal(reader.extents(1)[:2], deck_rect(top)[:2], "where the dealt card lies")
    check.equal(reader.extents(19)[:2], discard_rect(top)[:2], "where the discard pile lies")
    items = reader.menu_items("Sound")
    check.true("checked" in items.get("On", ("", set()))[1] and
               "checked" not in items.get("Off", ("", set()))[1],
               f"Sound > On is not the checked item at start-up: {items}")
    check.equal(sorted(items), ["Off", "On"], "the Sound menu's items")

    # ---- the Sound menu looks the same whichever setting is in force: the
    # state is for the screen reader alone, no item shows a check mark
    looks = []
    for index, setting in ((1, "Off"), (0, "On")):
        game.menus.open("Sound", 2)
        popup = poll("the Sound menu's drop-down", game.menus._popup, 10)
        time.sleep(0.3)
        shot = screen.grab(f"001-sound-menu-{'on' if index else 'off'}")
        x0, y0, w, h = popup[:4]
        looks.append(bytes(b for y in range(y0, y0 + h)
                           for b in shot.rgb[3 * (y * shot.width + x0):3 * (y * shot.width + x0 + w)]))
        game.menus.choose_open("Sound", index)
        items = reader.menu_items("Sound")
        check.true("checked" in items[setting][1] and
                   "checked" not in items["On" if setting == "Off" else "Off"][1],
                   f"Sound > {setting} is not the checked item after it was chosen: {items}")
    check.true(len(looks) == 2 and looks[0] == looks[1],
               "the open Sound menu looks different with Off in force (a check mark?)")

    # ---- a new game: the first card dealt
    m = reader.mark("new game")
    game.menus.choose("Game", 0, 3)
    reader.wait_heard(m, "the first deal", [
        (NAME, f"Dealt card: {card(deal[0])}"), (NAME, "Table: game running"),
        (DESCRIPTION, "Drag the dealt card into a box.")])

    def rect(i):
        return reader.extents(i)

    def place(k, b):
        """Drags card k (from 0) into box b; returns the events heard."""
        m = reader.mark(f"card {k + 1} into box {b + 1}")
        screen.run("xdotool", "mousemove", *map(str, centre(rect(1))), "mousedown", "1")
        x0, y0 = centre(rect(1))
        x1, y1 = centre(rect(2 + b))
        for i in range(1, 6):
            time.sleep(0.02)
            screen.move(x0 + (x1 - x0) * i / 5, y0 + (y1 - y0) * i / 5)
        time.sleep(0.05)
        screen.run("xdotool", "mouseup", "1")
        boxes[b] = full_box(b, deal[k])
        wanted = [(NAME, boxes[b])]
        if k + 1 < len(placements):
            wanted.append((NAME, f"Dealt card: {card(deal[k + 1])}"))
        return reader.wait_heard(m, f"the placement of card {k + 1}", wanted)

    # ---- a placement: one box and the dealt card change, nothing else
    before = names_of(reader.children())
    heard = place(0, placements[0])
    after = names_of(reader.children())
    check.equal(only_changed(before, after),
                [(1, f"Dealt card: {card(deal[1])}"), (2 + placements[0], boxes[placements[0]])],
                "what the first placement changed in the tree")
    check.equal([v for t, _, _, _, v in heard if t == NAME],
                [boxes[placements[0]], f"Dealt card: {card(deal[1])}"],
                "the names announced for the first placement")

    # ---- a pause by key, then Sound > Off, which resumes
    m = reader.mark("pause")
    screen.move(screen.width - 5, screen.height - 5)
    screen.key("space")
    heard = reader.wait_heard(m, "the pause", [(NAME, "Table: game paused"),
                                               (DESCRIPTION, "Click the table or press a key "
                                                             "to go on.")])
    check.true(any(t in ("object:state-changed:enabled", "object:state-changed:sensitive")
                   and d == 0 and s == f"Dealt card: {card(deal[1])}"
                   for t, s, _, d, _ in heard),
               f"the dealt card's lock was not announced at the pause: {heard}")
    kids = reader.children()
    check.true("sensitive" not in kids[1][2] and "enabled" not in kids[1][2],
               f"the dealt card is not shown locked while paused: {kids[1]}")
    check.equal(reader.table_text()[0], "Table: game paused", "the table while paused")
    check.equal(names_of(kids)[2:18], boxes, "the boxes while paused")

    m = reader.mark("sound off")
    game.menus.choose("Sound", 1, 2)
    heard = reader.wait_heard(m, "Sound > Off", [(NAME, "Table: game running")])
    reader.pump(0.3)
    heard = reader.since(m)
    checked = {(s, d) for t, s, _, d, _ in heard if t == "object:state-changed:checked"}
    check.equal(checked, {("On", 0), ("Off", 1)}, "the Sound items' change announced")
    items = reader.menu_items("Sound")
    check.true("checked" in items["Off"][1] and "checked" not in items["On"][1],
               f"Sound > Off is not the checked item after it was chosen: {items}")
    kids = reader.children()
    check.true("sensitive" in kids[1][2], f"the dealt card still locked after the resume: {kids[1]}")

    # ---- the rest of the board; the pile thins at the sixth card
    for k in range(1, len(placements) - 1):
        heard = place(k, placements[k])
        # Placing the fifth card deals the sixth, and the pile thins.
        if k + 1 == 5:
            check.true((NAME, "Deck pile: stage 2 of 9") in [(t, v) for t, _, _, _, v in heard],
                       "the pile's new stage was not announced at the sixth deal")
    stage = len(placements) // 6
    check.equal(names_of(reader.children())[0],
                f"Deck pile: stage {stage + 1} of 9" if stage else "Deck pile: full",
                "the pile after the board's cards were dealt")

    # ---- the sixteenth card starts the removal phase
    k = len(placements) - 1
    heard = place(k, placements[k])
    m2 = len(reader.heard) - len(heard)
    reader.wait_heard(m2, "the start of the removal phase", [
        (NAME, "Dealt card: none"), (NAME, "Table: game running, removal phase"),
        (DESCRIPTION, "Drag a 10, or two cards that add up to 10, onto the discard pile.")])
    check.equal(names_of(reader.children()),
                expected_names(boxes, "Dealt card: none", names_of(reader.children())[0],
                               "Discard pile: empty"), "the full board")
    screen.grab("002-removal-phase")

    # ---- the first card of a pair waits on the discard pile, marked
    def discard(b, wanted, what):
        m = reader.mark(what)
        x0, y0 = centre(rect(2 + b))
        x1, y1 = centre(rect(19))
        screen.run("xdotool", "mousemove", str(x0), str(y0), "mousedown", "1")
        for i in range(1, 6):
            time.sleep(0.02)
            screen.move(x0 + (x1 - x0) * i / 5, y0 + (y1 - y0) * i / 5)
        time.sleep(0.05)
        screen.run("xdotool", "mouseup", "1")
        return reader.wait_heard(m, what, wanted)

    before = reader.children()
    pending_box = f"{full_box(first, cards[first])}, waiting on the discard pile for its partner"
    pending_pile = f"Discard pile: {card(cards[first])}, waiting for its partner"
    discard(first, [(NAME, pending_box), (NAME, pending_pile)], "the first card of a pair")
    after = reader.children()
    check.equal(only_changed(names_of(before), names_of(after)),
                [(2 + first, pending_box), (19, pending_pile)],
                "what the first card of a pair changed in the tree")
    check.true("selected" in after[2 + first][2] and "selected" in after[19][2],
               f"the waiting first card is not marked: {after[2 + first]}, {after[19]}")
    check.true(not any("selected" in s for i, (_, _, s) in enumerate(after)
                       if i not in (2 + first, 19)), "another control is marked")
    screen.grab("003-pair-pending")

    # ---- its partner: both boxes emptied, the partner on the pile
    boxes[first], boxes[second] = empty_box(first), empty_box(second)
    heard = discard(second, [(NAME, boxes[x]) for x in sorted((first, second))] +
                    [(NAME, f"Discard pile: {card(cards[second])}")], "the pair removed")
    after = reader.children()
    check.equal(names_of(after)[2:18], boxes, "the boxes after the pair was removed")
    check.true(not any("selected" in s for _, _, s in after), "a mark left after the pair")
    check.equal(sorted(s for t, s, _, _, _ in heard if t == NAME and s.startswith("Box")),
                sorted([boxes[first], boxes[second]]), "the boxes announced for the pair")

    # ---- the rest of the removals, then dealing goes on
    ranks = [plan.rank(c) if c else 0 for c in cards]
    ranks[first] = ranks[second] = 0
    waiting = None
    for i, (_, b) in enumerate(rest):
        if ranks[b] == 10:
            boxes[b] = empty_box(b)
            wanted = [(NAME, boxes[b])]
        elif waiting is None:
            waiting = b
            wanted = [(NAME, f"{full_box(b, cards[b])}, waiting on the discard pile for its "
                             "partner")]
        else:
            boxes[waiting], boxes[b] = empty_box(waiting), empty_box(b)
            # Boxes are announced in board order.
            wanted = [(NAME, boxes[x]) for x in sorted((waiting, b))]
            waiting = None
        ranks[b] = 0
        if i == len(rest) - 1:
            wanted += [(NAME, f"Dealt card: {card(deal[len(placements)])}"),
                       (NAME, "Table: game running"),
                       (DESCRIPTION, "Drag the dealt card into a box.")]
        discard(b, wanted, f"removal from box {b + 1}")
    check.equal(names_of(reader.children())[1:18],
                [f"Dealt card: {card(deal[len(placements)])}"] + boxes,
                "the table after the removal phase")
    screen.grab("004-phase-over")


def main():
    game_bin, lab_bin, data_dir, out = (os.path.abspath(p) for p in sys.argv[1:5])
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    started = time.monotonic()
    try:
        run(game_bin, lab_bin, data_dir, out)
    except (Failure, plan.PlanError) as e:
        print(f"FAILED: {e}\nArtefacts in {out}", file=sys.stderr)
        return 1
    print(f"the accessible table followed a game of seed {SEED} in "
          f"{time.monotonic() - started:.1f} s; events heard in {out}/events.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())

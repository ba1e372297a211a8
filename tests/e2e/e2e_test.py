#!/usr/bin/env python3
"""One game played for real: the program built from this tree, started in a
scratch copy of the run-time files on a private X server, driven by pointer
and key events, checked on screen and by ear.

Usage: e2e_test.py GAME DATA_DIR ARTEFACT_DIR
Screenshots, the program's output and the audio recording stay in
ARTEFACT_DIR, so a failure can be looked at."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cues  # noqa: E402
from xdrive import Failure, Screen, Xvfb, poll, stop  # noqa: E402

TABLE = (0, 64, 0)
BLANK = (0, 191, 0)
WHITE = (255, 255, 255)
GREY = (192, 192, 192)

ALERT = "Moron ALERT Box"


def px(twips):
    return twips // 15


def box_rect(box, table_top):
    """Client-area rectangle of board box 0..15, in screen pixels."""
    col, row = box % 4, box // 4
    return (px(2580 + 1320 * col), table_top + px(120 + 1680 * row), px(1095), px(1575))


def deck_rect(table_top):
    return (px(1020), table_top + px(2820), px(1095), px(1575))


def centre(rect):
    x, y, w, h = rect
    return (x + w // 2, y + h // 2)


def inner(rect, margin=6):
    """The rectangle without its frame, so the check sees only the picture."""
    x, y, w, h = rect
    return (x + margin, y + margin, w - 2 * margin, h - 2 * margin)


def button_centre(geometry, twips):
    """Centre on screen of a button placed at `twips` in a window's client area."""
    left, top, width, height = twips
    return (geometry[0] + px(left) + px(width) // 2, geometry[1] + px(top) + px(height) // 2)


def shows_card(shot, rect):
    # Every face, court cards included, is at least a fifth white paper; a
    # blank box is all box green and the empty place all table.
    return shot.fraction(inner(rect), WHITE, 12) > 0.2 and \
        shot.fraction(inner(rect), BLANK, 6) < 0.05


def is_blank(shot, rect):
    return shot.fraction(inner(rect), BLANK, 6) > 0.95


class Game:
    def __init__(self, screen, proc):
        self.screen = screen
        self.proc = proc
        self.table_top = None
        self.titles = None

    def alive(self):
        if self.proc.poll() is not None:
            raise Failure(f"the game ended early with status {self.proc.returncode}")

    # ---- the menu bar

    def find_menu_bar(self, shot):
        """The table's top edge, and the four menu titles' centres found by
        their text (the font decides where they fall)."""
        x = shot.width - 20
        top = next(y for y in range(shot.height) if shot.pixel(x, y) == TABLE)
        if not 10 <= top <= 60:
            raise Failure(f"menu bar height {top} px")
        bar_bg = shot.pixel(x, top // 2)
        columns = []
        for cx in range(shot.width):
            ink = any(sum(abs(a - b) for a, b in zip(shot.pixel(cx, y), bar_bg)) > 60
                      for y in range(2, top - 2))
            columns.append(ink)
        groups = []
        for cx, ink in enumerate(columns):
            if not ink:
                continue
            if groups and cx - groups[-1][1] <= 8:
                groups[-1][1] = cx
            else:
                groups.append([cx, cx])
        if len(groups) != 4:
            raise Failure(f"expected the four menu titles, found text at {groups}")
        self.table_top = top
        self.titles = {name: ((a + b) // 2, top // 2)
                       for name, (a, b) in zip(["Game", "About", "Help", "Sound"], groups)}
        self.title_spans = dict(zip(["Game", "About", "Help", "Sound"], groups))

    def menus_enabled(self, shot):
        """True when every title is drawn in black, False when all are greyed,
        None for anything between."""
        dark = [shot.darkest((a, 2, b - a + 1, self.table_top - 4)) < 100
                for a, b in self.title_spans.values()]
        if all(dark):
            return True
        if not any(dark):
            return False
        return None

    def wait_menus(self, name, enabled, what):
        """Waits for the menu titles to be all enabled or all greyed, with the
        pointer out of the way."""
        self.screen.move(self.screen.width - 5, self.screen.height - 5)
        return self.screen.wait_shot(name, what, lambda s: self.menus_enabled(s) is enabled)

    def open_menu(self, title, items):
        """Clicks a title and waits for its drop-down; returns the items' centres."""
        before = {wid for wid, _ in self.screen.mapped_children()}
        self.screen.click(*self.titles[title])

        def popup():
            for wid, g in self.screen.mapped_children():
                if wid not in before and abs(g[1] - self.table_top) <= 4 and g[3] < 200:
                    return g
            return None

        g = poll(f"the {title} menu to drop down", popup, 10)
        step = g[3] / items
        self.popup_items = [(g[0] + g[2] // 2, int(g[1] + step * (i + 0.5)))
                            for i in range(items)]

    def popup_open(self):
        return any(abs(g[1] - self.table_top) <= 4 and g[3] < 200
                   for _, g in self.screen.mapped_children())

    def choose(self, title, index, items):
        """Title, then item `index` (from 0) of its drop-down."""
        self.open_menu(title, items)
        self.choose_open(title, index, items)

    def choose_open(self, title, index, items):
        """Item `index` of the drop-down that is open."""
        self.screen.click(*self.popup_items[index])
        poll(f"the {title} menu to close", lambda: not self.popup_open(), 10)

    # ---- message boxes

    def answer_alert(self, name):
        """Waits for a refusal box, keeps its picture, presses its OK."""
        wid, g = self.screen.wait_window(ALERT, 30)
        shot = self.screen.grab(name)
        self.screen.click(*find_button(shot, g))
        self.screen.wait_gone(ALERT, 15)
        return shot


def find_button(shot, g):
    """The only push button of a message box lies alone in its lower part,
    right of the icon: the bounding box of everything there that is not the
    box's background."""
    x0, y0, w, h = g[:4]
    bg = shot.pixel(x0 + 2, y0 + h - 2)
    xs, ys = [], []
    for y in range(y0 + h // 2, y0 + h - 1):
        for x in range(x0 + 60, x0 + w - 1):
            if sum(abs(a - b) for a, b in zip(shot.pixel(x, y), bg)) > 60:
                xs.append(x)
                ys.append(y)
    if not xs:
        raise Failure("no button in the message box")
    return ((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)


def through_about(screen, game, about_shot, table_shot):
    """Start-up: the about window alone, then after its OK the table, whose
    menu bar is then measured. Returns the table's screenshot."""
    _, g = screen.wait_window("About Shucks", 60)
    screen.wait_shot(about_shot, "the about picture", lambda s: s.fraction(g[:4], GREY, 4) < 0.5)
    if screen.visible("Shucks Solitaire"):
        raise Failure("the main window is up before the about window was closed")
    screen.click(*button_centre(g, (3720, 4080, 495, 315)))
    screen.wait_gone("About Shucks")
    screen.wait_window("Shucks Solitaire", 30)
    screen.move(screen.width - 5, screen.height - 5)
    shot = screen.wait_shot(table_shot, "the table",
                            lambda s: s.pixel(s.width - 20, s.height // 2) == TABLE)
    game.find_menu_bar(shot)
    return shot


def exit_through_farewell(screen, game, farewell_shot):
    """Game > Exit Game from a paused or not yet started game: the farewell
    window over the whole screen, its OK, and the program's clean end."""
    game.choose("Game", 2, 3)
    wid, g = screen.wait_window("Shucks!", 30)
    poll("the farewell window to fill the screen",
         lambda: (screen.geometry(wid) or (0,) * 4)[2:4] == (screen.width, screen.height), 10)
    g = screen.geometry(wid)
    picture = (g[0] + px(1140), g[1], px(6750), px(6900) - 40)
    screen.wait_shot(farewell_shot, "the farewell picture",
                     lambda s: s.fraction(picture, GREY, 4) < 0.5)
    screen.click(*button_centre(g, (3360, 6420, 615, 315)))
    try:
        status = game.proc.wait(60)
    except subprocess.TimeoutExpired:
        raise Failure("the game did not end after the farewell window's OK")
    if status != 0:
        raise Failure(f"the game ended with status {status}")


def play(screen, game):
    expected_cues = []

    shot = through_about(screen, game, "01-about", "02-table")
    top = game.table_top
    for b in range(16):
        if not is_blank(shot, box_rect(b, top)):
            raise Failure(f"box {b} is not blank at start-up ({shot.path})")
    if game.menus_enabled(shot) is not True:
        raise Failure("the menus are greyed before the first game")
    if shows_card(shot, deck_rect(top)):
        raise Failure("a card is dealt before any game")

    # Game > New Game deals the first card; the menus go grey.
    game.choose("Game", 0, 3)
    screen.move(screen.width - 5, screen.height - 5)
    shot = screen.wait_shot("03-dealt", "the first card dealt with the menus greyed",
                            lambda s: shows_card(s, deck_rect(top))
                            and game.menus_enabled(s) is False)

    # The dealt card into a number box, or, for a face card refused there, into
    # the boxes of each face in turn until one takes it.
    placed = None
    for box in (5, 0, 1, 4):
        screen.drag(centre(deck_rect(top)), centre(box_rect(box, top)))

        def outcome():
            game.alive()
            if screen.visible(ALERT):
                return "refused"
            s = screen.grab("_polling")
            return "placed" if shows_card(s, box_rect(box, top)) else None

        result = poll(f"the drop on box {box} to be answered", outcome, 30, 0.1)
        if result == "placed":
            placed = box
            break
        game.answer_alert(f"04-refused-box{box}")
        expected_cues.append("obnowhs.wav")
    if placed is None:
        raise Failure("no box took the dealt card")
    shot = screen.wait_shot("05-placed", "the placed card and the next one dealt",
                            lambda s: shows_card(s, box_rect(placed, top))
                            and shows_card(s, deck_rect(top)))
    for b in range(16):
        if b != placed and not is_blank(shot, box_rect(b, top)):
            raise Failure(f"box {b} changed although the card went into box {placed}")

    # A drop on the bare table is refused with the siren.
    bare = (screen.width - 120, top + (screen.height - top) // 2)
    screen.drag(centre(deck_rect(top)), bare)
    shot = game.answer_alert("06-not-in-a-box")
    expected_cues.append("siren.wav")

    # A key press pauses: the menu bar works again (Game > Resume Game goes
    # on with the game); a key press pauses, a second one resumes.
    screen.move(screen.width - 5, screen.height - 5)
    screen.key("space")
    game.wait_menus("07-paused", True, "the menus enabled by a key press")
    game.open_menu("Game", 3)
    screen.grab("08-game-menu-open")
    game.choose_open("Game", 1, 3)
    game.wait_menus("09-resumed-by-menu", False, "the menus greyed by Resume Game")
    screen.key("a")
    game.wait_menus("10-paused", True, "the menus enabled by a key press")
    screen.key("space")
    game.wait_menus("11-resumed", False, "the menus greyed by a second key press")

    # Sound > Off: the next refusal comes without its siren.
    screen.key("space")
    game.wait_menus("12-paused", True, "the menus enabled")
    game.choose("Sound", 1, 2)
    game.wait_menus("13-sound-off", False, "the game resumed by the Sound menu")
    screen.drag(centre(deck_rect(top)), bare)
    game.answer_alert("14-not-in-a-box-silent")

    # Help shows the help text and closes with its OK, back to the game.
    screen.move(screen.width - 5, screen.height - 5)
    screen.key("space")
    game.wait_menus("15-paused", True, "the menus enabled")
    screen.click(*game.titles["Help"])
    wid, g = screen.wait_window("Shucks! Help ", 30)
    text_box = (g[0] + px(360), g[1] + px(120), px(6735), px(4695))
    shot = screen.wait_shot("16-help", "the help text",
                            lambda s: s.darkest(inner(text_box, 12)) < 80)
    screen.click(*button_centre(g, (3180, 4920, 615, 315)))
    screen.wait_gone("Shucks! Help ")
    game.wait_menus("17-after-help", False, "the game resumed after the help window")

    # Sound back on, then Game > Exit Game: the farewell window and its cue.
    screen.key("space")
    game.wait_menus("18-paused", True, "the menus enabled")
    game.choose("Sound", 0, 2)
    game.wait_menus("19-sound-on", False, "the game resumed")
    screen.key("space")
    game.wait_menus("20-paused", True, "the menus enabled")
    exit_through_farewell(screen, game, "21-farewell")
    expected_cues.append("Thankyou.wav")
    return expected_cues


def check_cues(recording, data_dir, expected):
    waves = {os.path.basename(f): cues.load_wave(f) for f in glob.glob(f"{data_dir}/*.wav")}
    with open(recording, "rb") as f:
        heard = cues.heard(f.read(), waves)
    for name, start, length, want in heard:
        print(f"heard {name} at {start:6.2f} s for {length:.3f} s"
              + (f" (file {want:.3f} s)" if want else ""))
    names = [h[0] for h in heard]
    if names != expected:
        raise Failure(f"cues heard {names}, expected {expected}")
    for name, _, length, want in heard:
        if abs(length - want) > 0.005:
            raise Failure(f"{name} played for {length:.3f} s instead of {want:.3f} s")


def main():
    game_bin, data_dir, out = sys.argv[1:4]
    game_bin, data_dir, out = (os.path.abspath(p) for p in (game_bin, data_dir, out))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    work = tempfile.mkdtemp(prefix="shucks-e2e-")
    started = time.monotonic()
    try:
        run_dir = os.path.join(work, "run")
        shutil.copytree(data_dir, run_dir)
        recording = os.path.join(out, "cues.raw")
        with Xvfb("1024x768x24") as x:
            screen = Screen(x.display, out)
            env = dict(screen.env, QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="disk",
                       SDL_DISKAUDIOFILE=recording)
            with open(os.path.join(out, "game.log"), "w") as log:
                proc = subprocess.Popen([game_bin], cwd=run_dir, env=env, stdout=log,
                                        stderr=subprocess.STDOUT)
                try:
                    expected = play(screen, Game(screen, proc))
                finally:
                    stop(proc)
        check_cues(recording, data_dir, expected)
    except Failure as e:
        print(f"FAILED: {e}\nArtefacts in {out}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"played through in {time.monotonic() - started:.1f} s; artefacts in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

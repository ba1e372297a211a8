#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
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
from table_view import (ALERT, GREY, TABLE, MenuBar, box_rect, button_centre,  # noqa: E402
                        centre, deck_rect, find_button, inner, is_blank, px, shows_card)
from xdrive import Failure, Screen, Xvfb, poll, stop  # noqa: E402


class Game:
    def __init__(self, screen, proc):
        self.screen = screen
        self.proc = proc
        self.menus = None

    def alive(self):
        if self.proc.poll() is not None:
            raise Failure(f"the game ended early with status {self.proc.returncode}")

    def find_menu_bar(self, shot, bar_top=0):
        self.menus = MenuBar(self.screen, shot, bar_top)

    # ---- message boxes

    def answer_alert(self, name):
        """Waits for a refusal box, keeps its picture, presses its OK."""
        wid, g = self.screen.wait_window(ALERT, 30)
        shot = self.screen.grab(name)
        self.screen.click(*find_button(shot, g))
        self.screen.wait_gone(ALERT, 15)
        return shot


def through_about(screen, game, about_shot, table_shot, on_about=None, on_table=None):
    """Start-up: the about window alone, then after its OK the table, whose
    menu bar is then measured. Returns the table's screenshot. on_about and
    on_table, when given, are called with each window's id and geometry once
    it is painted."""
    wid, g = screen.wait_window("About Shucks", 60)
    screen.wait_shot(about_shot, "the about picture", lambda s: s.fraction(g[:4], GREY, 4) < 0.5)
    if screen.visible("Shucks Solitaire"):
        raise Failure("the main window is up before the about window was closed")
    if on_about is not None:
        on_about(wid, g)
    screen.click(*button_centre(g, (3720, 4080, 495, 315)))
    screen.wait_gone("About Shucks")
    wid, _ = screen.wait_window("Shucks Solitaire", 30)
    screen.move(screen.width - 5, screen.height - 5)
    shot = screen.wait_shot(table_shot, "the table",
                            lambda s: s.pixel(s.width - 20, s.height // 2) == TABLE)
    g = screen.geometry(wid)
    if on_table is not None:
        on_table(wid, g)
    game.find_menu_bar(shot, g[1] if g else 0)
    return shot


def exit_through_farewell(screen, game, farewell_shot):
    """Game > Exit Game from a paused or not yet started game: the farewell
    window over the whole screen, its OK, and the program's clean end."""
    game.menus.choose("Game", 2, 3)
    through_farewell(screen, game, farewell_shot)


def through_farewell(screen, game, farewell_shot, after_ok=None, fault=None, on_shown=None):
    """The farewell window, however it was reached: over the whole screen,
    its picture, its OK, and the program's end with status 0. after_ok, when
    given, is called with the window's geometry, its picture's rectangle and
    the screenshot of it right after the OK is clicked. fault, when given,
    is told of a window that does not fill the screen, and the game goes on;
    on_shown is called with the window's id before its OK is clicked."""
    wid, g = screen.wait_window("Shucks!", 30)
    try:
        poll("the farewell window to fill the screen", lambda: fills_screen(screen, wid), 10)
    except Failure as e:
        if fault is None:
            raise
        fault(screen.grab("farewell-not-maximized"), f"{e}: its area is {screen.geometry(wid)}")
    g = screen.geometry(wid)
    picture = (g[0] + px(1140), g[1], px(6750), px(6900) - 40)
    shot = screen.wait_shot(farewell_shot, "the farewell picture",
                            lambda s: s.fraction(picture, GREY, 4) < 0.5)
    if on_shown is not None:
        on_shown(wid)
    screen.click(*button_centre(g, (3360, 6420, 615, 315)))
    if after_ok is not None:
        after_ok(g, picture, shot)
    try:
        status = game.proc.wait(60)
    except subprocess.TimeoutExpired:
        raise Failure("the game did not end after the farewell window's OK")
    if status != 0:
        raise Failure(f"the game ended with status {status}")


def fills_screen(screen, wid):
    """The window is maximized: on a bare X server its client area is the
    whole screen; a compositor may draw a title bar on it (its own test)."""
    if hasattr(screen, "fills_screen"):
        return screen.fills_screen(wid)
    return (screen.geometry(wid) or (0,) * 4)[2:4] == (screen.width, screen.height)


def play(screen, game):
    expected_cues = []

    shot = through_about(screen, game, "01-about", "02-table")
    top = game.menus.top
    for b in range(16):
        if not is_blank(shot, box_rect(b, top)):
            raise Failure(f"box {b} is not blank at start-up ({shot.path})")
    if game.menus.enabled(shot) is not True:
        raise Failure("the menus are greyed before the first game")
    if shows_card(shot, deck_rect(top)):
        raise Failure("a card is dealt before any game")

    # Game > New Game deals the first card; the menus go grey.
    game.menus.choose("Game", 0, 3)
    screen.move(screen.width - 5, screen.height - 5)
    shot = screen.wait_shot("03-dealt", "the first card dealt with the menus greyed",
                            lambda s: shows_card(s, deck_rect(top))
                            and game.menus.enabled(s) is False)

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
    game.menus.wait("07-paused", True, "the menus enabled by a key press")
    game.menus.open("Game", 3)
    screen.grab("08-game-menu-open")
    game.menus.choose_open("Game", 1)
    game.menus.wait("09-resumed-by-menu", False, "the menus greyed by Resume Game")
    screen.key("a")
    game.menus.wait("10-paused", True, "the menus enabled by a key press")
    screen.key("space")
    game.menus.wait("11-resumed", False, "the menus greyed by a second key press")

    # Sound > Off: the next refusal comes without its siren.
    screen.key("space")
    game.menus.wait("12-paused", True, "the menus enabled")
    game.menus.choose("Sound", 1, 2)
    game.menus.wait("13-sound-off", False, "the game resumed by the Sound menu")
    screen.drag(centre(deck_rect(top)), bare)
    game.answer_alert("14-not-in-a-box-silent")

    # Help shows the help text and closes with its OK, back to the game.
    screen.move(screen.width - 5, screen.height - 5)
    screen.key("space")
    game.menus.wait("15-paused", True, "the menus enabled")
    screen.click(*game.menus.titles["Help"])
    wid, g = screen.wait_window("Shucks! Help ", 30)
    text_box = (g[0] + px(360), g[1] + px(120), px(6735), px(4695))
    shot = screen.wait_shot("16-help", "the help text",
                            lambda s: s.darkest(inner(text_box, 12)) < 80)
    screen.click(*button_centre(g, (3180, 4920, 615, 315)))
    screen.wait_gone("Shucks! Help ")
    game.menus.wait("17-after-help", False, "the game resumed after the help window")

    # Sound back on, then Game > Exit Game: the farewell window and its cue.
    screen.key("space")
    game.menus.wait("18-paused", True, "the menus enabled")
    game.menus.choose("Sound", 0, 2)
    game.menus.wait("19-sound-on", False, "the game resumed")
    screen.key("space")
    game.menus.wait("20-paused", True, "the menus enabled")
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

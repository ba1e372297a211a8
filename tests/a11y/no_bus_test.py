#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""With no session bus the game starts no other program: no dbus-launch, no
bus of its own. The real program under strace -f on a private X server, with
no bus address and an empty runtime folder, goes through the about window,
opens the table, deals a first card with accessibility asked for, and is
ended; every program run in its process tree must be the game itself.

dbus-launch is on the PATH here (Debian package dbus-x11), so the D-Bus
library would run it if the game let it.

Usage: no_bus_test.py GAME DATA_DIR ARTEFACT_DIR"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from e2e_test import Game, through_about  # noqa: E402
from table_view import deck_rect, shows_card  # noqa: E402
from xdrive import Failure, Screen, Xvfb, stop  # noqa: E402


def main():
    game_bin, data_dir, out = (os.path.abspath(p) for p in sys.argv[1:4])
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    if shutil.which("dbus-launch") is None:
        print("FAILED: dbus-launch is not on the PATH (Debian package dbus-x11): the test "
              "would prove nothing", file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix="shucks-nobus-")
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    run_dir = os.path.join(work, "run")
    shutil.copytree(data_dir, run_dir)
    trace = os.path.join(out, "strace.log")
    try:
        with Xvfb("1024x768x24") as x:
            screen = Screen(x.display, out)
            env = dict(screen.env, QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="dummy",
                       XDG_RUNTIME_DIR=runtime, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            for var in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
                env.pop(var, None)
            with open(os.path.join(out, "game.log"), "w") as log:
                proc = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=execve,execveat",
                                         "-o", trace, game_bin], cwd=run_dir, env=env,
                                        stdout=log, stderr=subprocess.STDOUT)
                try:
                    game = Game(screen, proc)
                    through_about(screen, game, "about", "table")
                    game.menus.choose("Game", 0, 3)
                    top = game.menus.top
                    screen.wait_shot("dealt", "the first card dealt",
                                     lambda s: shows_card(s, deck_rect(top)), 20)
                finally:
                    stop(proc)
        with open(trace) as f:
            lines = f.read().splitlines()
        runs = [m.group(1) for m in (re.search(r'execve(?:at)?\("([^"]*)"', line)
                                     for line in lines) if m]
        if not runs:
            raise Failure(f"strace saw no program start at all ({trace})")
        others = [r for r in runs if os.path.realpath(r) != os.path.realpath(game_bin)]
        if others or len(runs) != 1:
            raise Failure(f"the game started other programs: {runs}")
        if os.listdir(runtime):
            raise Failure(f"something was left in the runtime folder: {os.listdir(runtime)}")
    except Failure as e:
        print(f"FAILED: {e}\nArtefacts in {out}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"no program but the game was run ({trace})")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Drop latency of the real program on a private X server: from the button
release of a drop on a free box to the screen showing the placed card and
the next dealt card, and from the release of a refused drop (on the bare
table) to the drag icon's removal. Sound is switched off from the game's own
menu. Each drag is made and timed by drop-probe (XTEST, then the screen read
back in a tight loop).

The deal is pinned from outside the program: libfaketime, preloaded, stops
the time of day at a fraction of a second that selects the seed, so every
new game of the run deals the same cards, which shucks-lab lists.

With --wayland sway (or mutter, kwin, weston) the game runs natively on Wayland,
under that compositor nested in the private X server: the probe drives the
compositor's pointer through that server and reads its output there, so the
figure includes the compositor's frame.

--breakdown has the compositor log the protocol (WAYLAND_DEBUG=server,
stamped with its wall clock; the game's own clock is pinned) and splits each
drop: release -> the release event sent to the game, that event -> the game's
commit of the table, that commit -> the screen changed. The last part is the
compositor's frame cycle, which the game cannot shorten. --dump FILE writes
the protocol around each release. --refresh HZ asks the nested output for
another refresh rate (mutter takes it; the mode it gives is printed with
--breakdown). --last-move-ms N releases N ms after the drag's last move
(80 by default), for quick drops.

A compositor shows a change at its next frame, so a drop's time there
depends on where in the frame cycle the release falls. The probe's steps
keep a fixed rhythm, and the compositor's frames fall into step with the
drag's moves: the release then comes at much the same point of the cycle
every time, a point that differs from run to run. --spread-ms N waits a
further 0 to N ms (uniformly at random, from the seed) before each
release, so that the releases fall all over the cycle, as a player's do;
16.7 covers one frame at 60 Hz.

Usage: latency_bench.py BUILD_DIR DATA_DIR [--games N] [--seed S]
           [--wayland sway|mutter|kwin|weston] [--breakdown] [--dump FILE]
           [--refresh HZ] [--last-move-ms N] [--spread-ms N]"""

import argparse
import contextlib
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e"))
from plan import ROLES, Lab, PlanError, pinned_clock_env, rank  # noqa: E402
from table_view import (ALERT, TABLE, MenuBar, box_rect, button_centre, centre,  # noqa: E402
                        deck_rect, find_button)
from wayland_screen import MutterScreen, requests_log  # noqa: E402
from xdrive import Failure, Screen, Xvfb, poll, stop  # noqa: E402
from compositors import Compositor  # noqa: E402

NUMBER_ORDER = (5, 6, 9, 10, 0, 3, 12, 15, 1, 2, 13, 14, 4, 7, 8, 11)
GREY = (192, 192, 192)


def plan(deal):
    """Boxes for the first cards of a game: each card in the first free box
    that takes it, stopping before the board is full or a face card would
    find no box."""
    free = set(range(16))
    boxes = []
    for card in deal:
        r = rank(card)
        order = ROLES.get(r, NUMBER_ORDER)
        choice = next((b for b in order if b in free), None)
        if choice is None or len(free) <= 1:
            break
        free.discard(choice)
        boxes.append(choice)
    return boxes


class SwayScreen(Screen):
    """The screen of sway nested in an Xvfb: windows from sway's tree, the
    menus' drop-downs (which sway does not list) from the screenshot."""

    def __init__(self, compositor, shots_dir):
        super().__init__(compositor.xvfb_display, shots_dir)
        self.c = compositor
        self.base = None

    def _views(self, title):
        return [v for v in self.c.views() if v.get("name") == title]

    def visible(self, title):
        found = self._views(title)
        return [v["id"] for v in found] or None

    def geometry(self, wid):
        for v in self.c.views():
            if v["id"] == wid:
                r, w = v["rect"], v["window_rect"]
                x0, y0 = self.c.origin
                return (x0 + r["x"] + w["x"], y0 + r["y"] + w["y"], w["width"], w["height"], True)
        return None


class DropDownMenuBar(MenuBar):
    """The menu bar where the drop-downs are no windows of the display (on
    Wayland): each is found as what changed under the bar once its title
    was clicked, and gone once that part of the screen is as before."""

    def _area(self, shot):
        return {(x, y): shot.pixel(x, y)
                for y in range(self.top, self.top + 120) for x in range(0, 400)}

    def open(self, title, items):
        # The pointer is on the title before the screen is taken: a nested
        # compositor draws it into its output, and only the drop-down may
        # make the difference.
        self.screen.move(*self.titles[title])
        time.sleep(0.15)
        base = self._area(self.screen.grab("_menus"))
        self.screen.click(*self.titles[title])

        def dropped():
            now = self._area(self.screen.grab("_menus"))
            changed = [p for p, c in now.items() if c != base[p]]
            return changed if len(changed) > 400 else None
        changed = poll(f"the {title} menu to drop down", dropped, 10)
        xs, ys = [p[0] for p in changed], [p[1] for p in changed]
        g = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
        self.drop = g
        step = g[3] / items
        self.items = [(g[0] + g[2] // 2, int(g[1] + step * (i + 0.5))) for i in range(items)]

    def choose_open(self, title, index):
        x0, y0, w, h = self.drop
        # A column near the drop-down's right edge holds no text: its own
        # background, until it has gone.
        column = [(x0 + w - 4, y) for y in range(y0 + 2, y0 + h - 2)]
        shot = self.screen.grab("_menus")
        colour = shot.pixel(*column[len(column) // 2])
        self.screen.click(*self.items[index])

        def gone():
            shot = self.screen.grab("_menus")
            return sum(shot.pixel(*p) == colour for p in column) < len(column) // 2
        poll(f"the {title} menu to close", gone, 10)


class BenchCompositor(Compositor):
    """A compositor that may log the Wayland protocol it speaks with the
    game, and whose output may be asked for a refresh rate other than its
    own (60 Hz)."""

    def __init__(self, kind, size, log, refresh):
        super().__init__(kind, size=size)
        self.log_protocol = log
        self.refresh = refresh

    def _command_sway(self, env):
        command = super()._command_sway(env)
        if self.refresh:
            with open(command[-1], "a") as f:
                f.write("output X11-1 mode --custom %dx%d@%gHz\n" % (*self.size, self.refresh))
        return self._logged(env, command)

    def _command_mutter(self, env):
        command = super()._command_mutter(env)
        if self.refresh:
            env["MUTTER_DEBUG_DUMMY_MODE_SPECS"] += "@%g" % self.refresh
        return self._logged(env, command)

    def _command_kwin(self, env):
        if self.refresh:
            raise Failure("no refresh rate can be asked of KWin's nested output")
        return self._logged(env, super()._command_kwin(env))

    def _command_weston(self, env):
        command = super()._command_weston(env)
        if self.refresh:
            # The x11 backend's output refreshes at its own 60 Hz.
            raise Failure("no refresh rate can be asked of weston's nested output")
        # Without its panel: the panel's clock would change the screen the
        # windows are found on, and the table is given the whole output.
        config = os.path.join(self.home, "weston.ini")
        with open(config, "w") as f:
            f.write("[shell]\npanel-position=none\nclock-format=none\n")
        if os.geteuid() == 0:
            os.chown(config, self.uid, self.gid)
        return self._logged(env, command + [f"--config={config}"])

    def _logged(self, env, command):
        if self.log_protocol:
            env["WAYLAND_DEBUG"] = "server"
        return command


def window_top(shot):
    """Where the table's window begins on the screen: the top of the menu
    bar's plain band at the right edge, where no title lies (below weston's
    panel; the top of the screen elsewhere)."""
    x = shot.width - 20
    top = next(y for y in range(shot.height) if shot.pixel(x, y) == TABLE)
    # The bar ends in a line of its own above the table.
    y = top - 2
    while y > 0 and shot.pixel(x, y - 1) == shot.pixel(x, top - 2):
        y -= 1
    return y


def compositor(a, kind):
    return BenchCompositor(kind, (1024, 768), a.trace, a.refresh)


def output_modes(log_path):
    """The modes of the outputs the compositor told the game of, as
    "WxH@R Hz", from its protocol log."""
    modes = []
    with open(log_path, errors="replace") as f:
        for line in f:
            m = re.search(r"-> wl_output@\d+\.mode\((\d+), (\d+), (\d+), (\d+)\)", line)
            if m:
                mode = f"{m.group(2)}x{m.group(3)}@{int(m.group(4)) / 1000:g} Hz"
                if mode not in modes:
                    modes.append(mode)
    return modes


@contextlib.contextmanager
def x11_session(a, env):
    with Xvfb("1024x768x24") as x:
        screen = Screen(x.display, a.shots)
        proc = subprocess.Popen([a.game_bin], cwd=a.data, env=dict(screen.env, **env),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            yield screen, proc, None
        finally:
            stop(proc)


@contextlib.contextmanager
def sway_session(a, env):
    with compositor(a, "sway") as c:
        # sway frames every tiled window with a title bar of its own, the
        # borderless table too; without it the table lies where it does on X11.
        c.swaymsg("default_border", "none")
        screen = SwayScreen(c, a.shots)
        run = c.user_dir("run", a.data)
        bindir = c.user_dir("bin")
        game = os.path.join(bindir, "shucks-solitaire")
        shutil.copy(a.game_bin, game)
        env = dict(env)
        # Preloaded through setpriv, the clock library would start as root.
        preload = ["env", "LD_PRELOAD=" + env.pop("LD_PRELOAD")] if "LD_PRELOAD" in env else []
        proc = c.popen(preload + [game], env=env, cwd=run, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        c.focus()
        try:
            yield screen, proc, c.log_path
        finally:
            stop(proc)


@contextlib.contextmanager
def mutter_session(a, env, kind="mutter"):
    with compositor(a, kind) as c:
        if kind == "weston":
            home_weston_pointer(c)
        run = c.user_dir("run", a.data)
        bindir = c.user_dir("bin")
        game = os.path.join(bindir, "shucks-solitaire")
        shutil.copy(a.game_bin, game)
        # mutter lists no windows: the game's own requests, logged by
        # libwayland, give their titles and sizes (as in the Wayland game
        # tests). The log costs the game a little time on every frame, so
        # the figure is, if anything, on the slow side.
        log_path = os.path.join(c.user_dir("log"), "game.log")
        extra, requests = requests_log(log_path)
        screen = MutterScreen(c, a.shots, requests)
        env = dict(env, **extra)
        preload = ["env", "LD_PRELOAD=" + env.pop("LD_PRELOAD")] if "LD_PRELOAD" in env else []
        with open(log_path, "w") as log:
            proc = c.popen(preload + [game], env=env, cwd=run, stdout=log,
                           stderr=subprocess.STDOUT)
        c.focus()
        try:
            yield screen, proc, c.log_path
        finally:
            stop(proc)


def kwin_session(a, env):
    # KWin lists its windows to no client either, and without a decoration
    # plugin it frames none: the game's requests and the screen tell, as
    # under mutter.
    return mutter_session(a, env, "kwin")


def weston_session(a, env):
    # Nor does weston; its windows are found the same way.
    return mutter_session(a, env, "weston")


def home_weston_pointer(c):
    """weston's x11 backend moves its pointer by the X pointer's steps, not
    to where it is, starting from its own top left corner: its pointer lies
    off from the X one until both are pushed against the same corner."""
    env = dict(os.environ, DISPLAY=c.xvfb_display)
    for x, y in ((40, 40), (0, 0)):
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env, check=True, timeout=10)
        time.sleep(0.1)


def percentile(values, p):
    ordered = sorted(values)
    k = (len(ordered) - 1) * p / 100.0
    low = int(k)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (k - low)


class ProtocolLog:
    """The compositor's log of the Wayland protocol (WAYLAND_DEBUG=server):
    each request it got from the game and each event it sent, stamped with
    its own wall clock (the game's is stopped by the pinned clock)."""

    LINE = re.compile(r"^\[\s*(\d+)\.(\d{3})\]\s+(->\s*)?([a-z_0-9]+)@(\d+)\.([a-z_0-9]+)"
                      r"\((.*)\)\s*$")
    # libwayland stamps the microseconds since the epoch in 32 bits.
    WRAP_MS = 2 ** 32 / 1000.0

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def skip(self):
        self.offset = os.path.getsize(self.path)

    def read(self, release_us):
        """The messages logged since the last read, each (ms after the
        release, sent, interface, id, message, arguments)."""
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        self.offset += len(data)
        zero = (release_us % 2 ** 32) / 1000.0
        out = []
        for line in data.decode("utf-8", "replace").splitlines():
            m = self.LINE.match(line)
            if not m:
                continue
            t = int(m.group(1)) + int(m.group(2)) / 1000.0
            rel = (t - zero + self.WRAP_MS / 2) % self.WRAP_MS - self.WRAP_MS / 2
            out.append((rel, bool(m.group(3)), m.group(4), int(m.group(5)), m.group(6),
                        m.group(7)))
        return out


def split(messages, ms):
    """The parts of one drop's time, from the compositor's log: (release ->
    the release event sent to the game, that event -> the game's commit of
    the table, that commit -> the screen changed, and the compositor's last
    frame done for the game before the release -> the release), or None when
    the log does not show them. The table's commit is the first one, after
    the event, of a surface that was there before it (not the message
    box's). The last part tells where in the frame cycle the release fell;
    None when no frame was done during the drag."""
    event = next((m for m in messages if m[1] and m[2] == "wl_pointer" and m[4] == "button"
                  and m[0] > -1 and m[5].replace(" ", "").endswith(",0")), None)
    if event is None:
        return None
    frames = [m[0] for m in messages if m[1] and m[2] == "wl_callback" and m[4] == "done"
              and m[0] < 0]
    since_frame = -frames[-1] if frames else None
    created = set()
    for rel, sent, iface, oid, msg, args in messages:
        if rel < event[0]:
            continue
        if not sent and msg == "create_surface":
            created.update(int(i) for i in re.findall(r"wl_surface@(\d+)", args))
        if not sent and iface == "wl_surface" and msg == "commit" and oid not in created:
            if rel > ms:
                return None
            return (event[0], rel - event[0], ms - rel, since_frame)
    return None


def probe(screen, probe_bin, *args, log=None, dump=None, parts=None):
    if log is not None:
        log.skip()
    out = subprocess.run([probe_bin, *map(str, args)], env=screen.env, capture_output=True,
                         text=True, timeout=30)
    if out.returncode != 0:
        screen.grab("probe-failed")
        raise Failure(f"drop-probe {' '.join(map(str, args))}: {out.stderr.strip()} "
                      f"(the screen then: probe-failed.png)")
    ms, release_us = out.stdout.split()
    ms = float(ms)
    if log is not None:
        # The log is written as the compositor goes; what it did up to the
        # screen's change is there by the time the probe has seen it.
        time.sleep(0.05)
        messages = log.read(int(release_us))
        if parts is not None:
            parts.append(split(messages, ms))
        if dump is not None:
            dump.write(f"== {args[0]} {ms:.3f} ms\n")
            for rel, sent, iface, oid, msg, rest in messages:
                if rel <= ms + 3:
                    dump.write(f"{rel:9.3f} {'->' if sent else '  '} {iface}@{oid}.{msg}({rest})\n")
    return ms


def close_alert(screen):
    """Closes the message box of a refused drop with its OK button; where
    the button is not to be seen (weston puts a new window anywhere, at
    times partly off the screen) or the click missed it, with Enter, which
    OK takes as the box's default button."""
    wid, ag = screen.wait_window(ALERT, 15)
    deadline = time.monotonic() + 2
    while True:
        try:
            button = find_button(screen.grab("alert"), ag)
            break
        except Failure:
            if time.monotonic() > deadline:
                button = None
                break
            time.sleep(0.1)
    if button is not None:
        screen.click(*button)
        try:
            screen.wait_gone(ALERT, 3)
            return
        except Failure:
            # Found from the screen alone, the box's place can be wrong
            # (under weston): the click went beside it.
            pass
    screen.key("Return")
    try:
        screen.wait_gone(ALERT, 15)
    except Failure as e:
        screen.grab("alert-stuck")
        raise Failure(f"{e} (clicked at {button}, then Enter; the screen then: alert-stuck.png)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("data")
    ap.add_argument("--games", type=int, default=4)
    ap.add_argument("--seed", type=int, default=2)
    ap.add_argument("--shots", default=None)
    ap.add_argument("--wayland", choices=["sway", "mutter", "kwin", "weston"], default=None)
    ap.add_argument("--last-move-ms", type=int, default=80,
                    help="pause between the drag's last move and the release")
    ap.add_argument("--spread-ms", type=float, default=0.0,
                    help="wait a further 0 to N ms, at random, before each release")
    ap.add_argument("--refresh", type=float, default=None,
                    help="under sway or mutter: ask for this refresh rate (Hz) of the output")
    ap.add_argument("--breakdown", action="store_true",
                    help="under Wayland: log the protocol and split each drop's time")
    ap.add_argument("--dump", default=None,
                    help="with --breakdown: write the protocol around each release to this file")
    a = ap.parse_args()
    a.build = os.path.abspath(a.build)
    a.data = os.path.abspath(a.data)
    a.game_bin = os.path.join(a.build, "src", "ui", "shucks-solitaire")
    a.shots = a.shots or os.path.join(a.build, "bench", "latency", "shots")
    lab = os.path.join(a.build, "src", "lab", "shucks-lab")
    probe_bin = os.path.join(a.build, "bench", "latency", "drop-probe")
    deal = Lab(lab).deal(a.seed)
    boxes = plan(deal)
    placed, refused = [], []
    placed_parts, refused_parts = [], []
    session = {"sway": sway_session, "mutter": mutter_session, "kwin": kwin_session,
               "weston": weston_session}.get(a.wayland, x11_session)
    pauses = random.Random(a.seed)

    def pause():
        return "%.3f" % (a.last_move_ms + pauses.uniform(0.0, a.spread_ms))
    a.trace = a.breakdown or a.dump is not None
    dump = open(a.dump, "w") if a.dump else None
    with session(a, pinned_clock_env(a.seed)) as (screen, proc, log_path):
        log = ProtocolLog(log_path) if a.trace and log_path else None
        _, g = screen.wait_window("About Shucks", 60)
        # A compositor lists the window before it has drawn it: until then
        # its place shows the bare desktop, the colour of the screen's corner.
        screen.wait_shot("about", "the about picture",
                         lambda s: s.fraction(g[:4], GREY, 4) < 0.5 and
                         s.fraction(g[:4], s.pixel(1, 1), 4) < 0.5)
        # Drawn is not yet taking input under every compositor: a click that
        # came too early is made again.
        for _ in range(5):
            screen.click(*button_centre(g, (3720, 4080, 495, 315)))
            try:
                screen.wait_gone("About Shucks", 3)
                break
            except Failure:
                pass
        screen.wait_gone("About Shucks")
        screen.wait_window("Shucks Solitaire", 30)
        screen.move(screen.width - 5, screen.height - 5)
        shot = screen.wait_shot("table", "the table",
                                lambda s: s.pixel(s.width - 20, s.height // 2) == TABLE)
        menus = (DropDownMenuBar if a.wayland else MenuBar)(screen, shot, window_top(shot))
        top = menus.top
        menus.choose("Sound", 1, 2)
        bare = (40, top + 330)
        for game in range(a.games):
            if game > 0:
                # A key pauses the running game; New Game deals the same cards again.
                screen.move(*bare)
                screen.key("a")
                menus.wait("paused", True, "the menus to open")
            menus.choose("Game", 0, 3)
            menus.wait("running", False, "the game to run")
            for n, box in enumerate(boxes):
                deck = deck_rect(top)
                if n % 3 == 1:
                    refused.append(probe(screen, probe_bin, "refuse", *centre(deck), *bare,
                                         pause(), log=log, dump=dump, parts=refused_parts))
                    close_alert(screen)
                placed.append(probe(screen, probe_bin, "place", *centre(deck),
                                    *centre(box_rect(box, top)), *box_rect(box, top), *deck,
                                    pause(), log=log, dump=dump, parts=placed_parts))
                if screen.visible(ALERT):
                    raise Failure(f"the drop of card {deal[n]} on box {box} was refused")
        if proc.poll() is not None:
            raise Failure(f"the game ended early with status {proc.returncode}")
        modes = output_modes(log_path) if log is not None else []

    where = f"Wayland, under {a.wayland}" if a.wayland else "X11"
    if a.refresh:
        where += f", its output asked for {a.refresh:g} Hz"
    if a.spread_ms:
        where += f", each release 0-{a.spread_ms:g} ms later at random"
    if modes:
        where += f" (the output it gives: {', '.join(modes)})"
    print(f"on {where}:")
    for name, values in (("drop on a free box -> card placed and next card dealt", placed),
                         ("refused drop -> drag icon gone", refused)):
        print(f"{name}: {len(values)} drops, median {statistics.median(values):.2f} ms, "
              f"p95 {percentile(values, 95):.2f} ms, max {max(values):.2f} ms")
    if log is not None:
        print("where the time goes, from the compositor's protocol log (median / p95 ms):")
        for name, parts in (("placed", placed_parts), ("refused", refused_parts)):
            seen = [p for p in parts if p is not None]
            if not seen:
                print(f"  {name}: not seen in the log")
                continue
            cols = []
            for i, what in enumerate(("release -> event sent", "event -> table committed",
                                      "commit -> on screen")):
                values = [p[i] for p in seen]
                cols.append(f"{what} {statistics.median(values):.2f} / "
                            f"{percentile(values, 95):.2f}")
            print(f"  {name} ({len(seen)} of {len(parts)}): " + "; ".join(cols))
            # Steady within a run, this is what its figures hang on.
            phase = sorted(p[3] for p in seen if p[3] is not None)
            if phase:
                print(f"    the game's last frame before the release -> the release: "
                      f"min {phase[0]:.2f}, median {statistics.median(phase):.2f}, "
                      f"max {phase[-1]:.2f} ms")
    worst = max(percentile(placed, 95), percentile(refused, 95))
    print(f"target: p95 at most 16.7 ms: {'met' if worst <= 16.7 else 'NOT met'}")
    return 0 if worst <= 16.7 else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (Failure, PlanError) as e:
        print(f"latency_bench: {e}", file=sys.stderr)
        sys.exit(1)

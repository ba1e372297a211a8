#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""When the cues sound, on real sound servers, from the real program under
a private Xvfb driven with real input.

Each path is a sound server of our own (PulseAudio, or PipeWire with
WirePlumber and pipewire-pulse, on a null sink in a private runtime folder)
and an SDL audio driver:

  pulse         PulseAudio, SDL's PulseAudio driver
  pipewire      PipeWire, SDL's own PipeWire driver
  pw-pulse      PipeWire through pipewire-pulse (SDL's PulseAudio driver)
  alsa-pulse    PulseAudio through ALSA's pulse plugin (SDL's ALSA driver)

Each run starts the game with the clock pinned (libfaketime) to a seed whose
deal loses on its fifth card, a King dealt with the four corners full. It
deals, makes refused drops (the first cue after start-up, then later ones),
fills the corners and so loses, answers Yes, and leaves through the farewell
window. The null sink's monitor is recorded, and each cue found in it by
cross-correlation with its file. Printed per path and cue kind: the latency
from the button release to the cue's first audible sample, the start and
end cut, dropouts, and the return: from the cue's last sample to the next
box being mapped (refusals, the loss) or the farewell window going away.

Usage: cues_bench.py BUILD_DIR DATA_DIR [--runs N] [--refusals N]
                     [--paths P,P] [--load [N]] [--monitor-latency MS]
                     [--min-quantum FRAMES]
--load runs one busy loop per core (N per core), at normal priority, all the
while. The recorder asks for 2 ms (--monitor-latency), which on PipeWire
makes the whole graph run in cycles of 256 frames, whatever the game's own
stream asks for; with 40 ms, the game's stream sets the cycle, as on a
desktop. Then the cycle changes as the game's stream comes and goes, and
samples in the second before it grows are timed up to a cycle early (the
farewell's end, at the game's exit, seen up to 25 ms before its last
buffer was handed over). --min-quantum holds PipeWire's graph in cycles of at
least that many frames (its clock.min-quantum), as a desktop set up for long
cycles does."""

import argparse
import multiprocessing
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "sound"))
import plan  # noqa: E402
from sound_servers import Monitor, PipeWire, PulseAudio, find_cue, load_wave  # noqa: E402
from table_view import (ALERT, GREY, TABLE, MenuBar, box_rect, button_centre, centre,  # noqa: E402
                        deck_rect)
from xdrive import Failure, Screen, Xvfb, poll, stop  # noqa: E402

PATHS = {
    "pulse": ("PulseAudio", PulseAudio, "pulseaudio"),
    "pipewire": ("PipeWire, SDL's own driver", PipeWire, "pipewire"),
    "pw-pulse": ("PipeWire through pipewire-pulse", PipeWire, "pulseaudio"),
    "alsa-pulse": ("SDL's ALSA driver into PulseAudio", PulseAudio, "alsa"),
}
REFUSALS = ("copwhisl.wav", "obnowhs.wav", "siren.wav")
FAREWELL = "Thankyou.wav"
WIMP = "Wimp Meter"
# Seed 11 deals 4, King, 2, 6 and then a second King: with the first four in
# the corners, that King has no free corner and the game is lost with its cue.
LOSS_SEED = 11
LOSS_LINE = (0, 3, 12, 15)
LOSS_CUE = plan.LOSSES[2][1]
KINDS = ("first refusal", "later refusal", "loss", "farewell")
# Whether each probe ran at real-time priority (root, or a real-time limit):
# at normal priority a busy machine adds the probe's own wake-up to the
# times it reports.
PROBE_REALTIME = set()


def probe(screen, probe_bin, *args):
    out = subprocess.run([probe_bin, *map(str, args)], env=screen.env, capture_output=True,
                         text=True, timeout=40)
    if out.returncode != 0:
        raise Failure(f"cue-probe {' '.join(map(str, args))}: exit {out.returncode} "
                      f"{out.stderr.strip()}")
    times = {k: float(v) for k, v in (line.split() for line in out.stdout.splitlines())}
    PROBE_REALTIME.add(times.pop("realtime", 0.0) == 1.0)
    return times


def check_loss_line(lab_bin):
    """The line must lose to the King on its last move, with no refusal on
    the way: a change in the shuffle shows here, not as a stray box."""
    lab = plan.Lab(lab_bin)
    moves = [("box", b) for b in LOSS_LINE]
    report = plan.check(lab, LOSS_SEED, moves, ("loss", 2))
    cues = [rest for kind, rest in report if kind == "cue"]
    if cues != [LOSS_CUE]:
        raise Failure(f"seed {LOSS_SEED}: the losing line plays {cues}, not {LOSS_CUE}")


def start_game(screen):
    """From a game just started to a game in play: OK on the about window,
    then Game › New Game. Returns the table's menu bar."""
    _, g = screen.wait_window("About Shucks", 60)
    screen.wait_shot("about", "the about picture", lambda s: s.fraction(g[:4], GREY, 4) < 0.5)
    screen.click(*button_centre(g, (3720, 4080, 495, 315)))
    screen.wait_gone("About Shucks")
    screen.wait_window("Shucks Solitaire", 30)
    screen.move(screen.width - 5, screen.height - 5)
    shot = screen.wait_shot("table", "the table",
                            lambda s: s.pixel(s.width - 20, s.height // 2) == TABLE)
    menus = MenuBar(screen, shot)
    menus.choose("Game", 0, 3)
    menus.wait("running", False, "the game to run")
    return menus


def one_run(screen, game_bin, probe_bin, data, server, driver, refusals, events=None,
            lose=False):
    """One start of the game: [(kind, release, answered)] in the order played,
    appended to `events` as they come, so that what a failed run played is
    still counted. With `lose`, the deal is pinned and the game lost after
    the refusals."""
    events = [] if events is None else events
    env = dict(screen.env, **server.env, SDL_AUDIODRIVER=driver)
    if lose:
        env.update(plan.pinned_clock_env(LOSS_SEED))
    proc = subprocess.Popen([game_bin], cwd=data, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        menus = start_game(screen)
        top = menus.top
        bare = (screen.width - 120, top + (screen.height - top) // 2)
        for n in range(refusals):
            # Apart as a player's drops are: the device is idle in between.
            time.sleep(0.7)
            t = probe(screen, probe_bin, "drag", *centre(deck_rect(top)), *bare, ALERT)
            events.append(("first refusal" if n == 0 else "later refusal", t["release"],
                           t["map"]))
            wid, ag = screen.wait_window(ALERT, 15)
            screen.key("Return")
            screen.wait_gone(ALERT, 15)
        if lose:
            lose_game(screen, probe_bin, menus, top, events)
        screen.move(*bare)
        screen.key("a")
        menus.wait("paused", True, "the menus to open")
        menus.choose("Game", 2, 3)
        wid, _ = screen.wait_window("Shucks!", 30)
        poll("the farewell window to fill the screen",
             lambda: (screen.geometry(wid) or (0,) * 4)[2:4] == (screen.width, screen.height), 10)
        g = screen.geometry(wid)
        screen.wait_shot("farewell", "the farewell picture",
                         lambda s: s.fraction((g[0] + 100, g[1] + 20, 300, 300), GREY, 4) < 0.5)
        time.sleep(0.7)
        x, y = button_centre(g, (3360, 6420, 615, 315))
        t = probe(screen, probe_bin, "click", x, y)
        events.append(("farewell", t["release"], t["unmap"]))
        proc.wait(30)
    finally:
        stop(proc)
    return events


def lose_game(screen, probe_bin, menus, top, events):
    """Fills the four corners; the last drop deals the King with nowhere to
    go. Yes to the question starts the same deal again, running."""
    *fill, last = LOSS_LINE
    for box in fill:
        time.sleep(0.3)
        screen.run(*drag_args(centre(deck_rect(top)), centre(box_rect(box, top))))
    time.sleep(0.7)
    t = probe(screen, probe_bin, "drag", *centre(deck_rect(top)),
              *centre(box_rect(last, top)), WIMP)
    events.append(("loss", t["release"], t["map"]))
    screen.wait_window(WIMP, 15)
    # Yes, the box's default: a new game of the same deal, running.
    screen.key("Return")
    screen.wait_gone(WIMP, 15)
    menus.wait("running", False, "the new game to run")


def drag_args(start, end):
    """One press, a few moves and one release in a single xdotool run."""
    (x0, y0), (x1, y1) = start, end
    args = ["xdotool", "mousemove", str(x0), str(y0), "mousedown", "1"]
    for i in range(1, 6):
        args += ["sleep", "0.02", "mousemove", str(int(x0 + (x1 - x0) * i / 5)),
                 str(int(y0 + (y1 - y0) * i / 5))]
    return args + ["sleep", "0.05", "mouseup", "1"]


def load_text(per_core):
    if not per_core:
        return ""
    return " under load" + (f" ({per_core} busy loops per core)" if per_core > 1 else "")


def summary(values, unit="ms"):
    if not values:
        return "none"
    return (f"median {statistics.median(values):6.1f} {unit}, max {max(values):6.1f} {unit}, "
            f"min {min(values):6.1f} {unit} ({len(values)})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("data")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--refusals", type=int, default=5)
    ap.add_argument("--paths", default=",".join(PATHS))
    ap.add_argument("--load", nargs="?", type=int, const=1, default=0, metavar="N")
    ap.add_argument("--keep", default=None, help="folder to keep each run's recording in")
    ap.add_argument("--monitor-latency", type=float, default=2.0, metavar="MS",
                    help="the latency the recorder of the monitor asks for")
    ap.add_argument("--min-quantum", type=int, default=None, metavar="FRAMES",
                    help="the fewest frames PipeWire's graph runs a cycle in")
    a = ap.parse_args()
    game_bin = os.path.join(os.path.abspath(a.build), "src", "ui", "shucks-solitaire")
    probe_bin = os.path.join(os.path.abspath(a.build), "bench", "cues", "cue-probe")
    check_loss_line(os.path.join(os.path.abspath(a.build), "src", "lab", "shucks-lab"))
    data = os.path.abspath(a.data)
    waves = {n: load_wave(os.path.join(data, n)) for n in REFUSALS + (LOSS_CUE, FAREWELL)}
    load = []
    if a.load:
        load = [subprocess.Popen(["sh", "-c", "while :; do :; done"])
                for _ in range(a.load * multiprocessing.cpu_count())]
    failed = False
    try:
        with Xvfb("1024x768x24") as x:
            screen = Screen(x.display, os.path.join(os.path.abspath(a.build), "bench", "cues",
                                                    "shots"))
            for key in a.paths.split(","):
                title, server_kind, driver = PATHS[key]
                rows = {}
                broken = 0
                server_args = {"min_quantum": a.min_quantum} if server_kind is PipeWire else {}
                with server_kind(**server_args) as server:
                    for run in range(a.runs):
                        events = []
                        with Monitor(server, a.monitor_latency) as mon:
                            try:
                                one_run(screen, game_bin, probe_bin, data, server, driver,
                                        a.refusals, events, lose=True)
                            except Failure as e:
                                # One stuck run must not lose the others' figures.
                                broken += 1
                                print(f"  (run {run + 1} failed: {e})")
                            time.sleep(0.5)
                        rec, clock = mon.samples()
                        if a.keep:
                            import numpy
                            numpy.save(os.path.join(a.keep, f"{key}-{run}.npy"), rec)
                            with open(os.path.join(a.keep, f"{key}-{run}.txt"), "w") as f:
                                print(events, file=f)
                        for kind, release, answered in events:
                            names = {"farewell": (FAREWELL,), "loss": (LOSS_CUE,)}.get(
                                kind, REFUSALS)
                            heard = [(n, find_cue(rec, clock, waves[n], release - 0.05, 1.0))
                                     for n in names]
                            heard = [(n, f) for n, f in heard if f]
                            found = [(n, f) for n, f in heard if f["score"] > 0.9]
                            r = rows.setdefault(kind, {"lat": [], "ret": [], "start": [],
                                                       "end": [], "drop": 0, "missing": 0})
                            if not found:
                                r["missing"] += 1
                                # A gap early in the cue lowers the score of its
                                # body, which places it: say what was nearest.
                                if heard:
                                    name, f = max(heard, key=lambda nf: nf[1]["score"])
                                    print(f"  ({kind}: not found; nearest {name}, score "
                                          f"{f['score']:.3f}, "
                                          f"{1000 * (f['start'] - release):.1f} ms after the "
                                          f"release, silent runs at/for ms {f['gaps_ms']})")
                                else:
                                    print(f"  ({kind}: not found; nothing like it within 1 s "
                                          f"of the release)")
                                continue
                            # The cue played is the first heard after the release.
                            name, f = min(found, key=lambda nf: nf[1]["start"])
                            r["lat"].append(1000 * (f["start"] - release))
                            r["ret"].append(1000 * (answered - f["end"]))
                            r["start"].append(f["start_cut_ms"])
                            r["end"].append(f["end_cut_ms"])
                            r["drop"] += f["dropouts"]
                            if f["start_cut_ms"] or f["end_cut_ms"] or f["dropouts"]:
                                print(f"  ({kind}, {name}: start cut {f['start_cut_ms']} ms, "
                                      f"end cut {f['end_cut_ms']} ms, {f['dropouts']} dropouts, "
                                      f"score {f['score']:.3f}, silent runs at/for ms "
                                      f"{f['gaps_ms']})")
                priority = {frozenset({True}): "real-time", frozenset({False}): "normal"}.get(
                    frozenset(PROBE_REALTIME), "mixed")
                PROBE_REALTIME.clear()
                print(f"== {title} (SDL_AUDIODRIVER={driver}){load_text(a.load)}, "
                      f"{a.runs - broken} of {a.runs} runs played to the end, "
                      f"the probe at {priority} priority")
                failed = failed or broken > 0
                for kind in KINDS:
                    r = rows.get(kind)
                    if not r:
                        continue
                    cut_s = sum(1 for c in r["start"] if c > 0)
                    cut_e = sum(1 for c in r["end"] if c > 0)
                    early = sum(1 for v in r["ret"] if v < 0)
                    print(f"  {kind:14s} latency {summary(r['lat'])}")
                    print(f"  {'':14s} return  {summary(r['ret'])}, {early} before the end")
                    print(f"  {'':14s} start cut in {cut_s}, end cut in {cut_e}, "
                          f"dropouts {r['drop']}, not found {r['missing']}")
                    lat = r["lat"]
                    if lat and (statistics.median(lat) > 15 or max(lat) > 30):
                        failed = True
                    if early or cut_s or cut_e or r["drop"] or r["missing"] or \
                            (r["ret"] and max(r["ret"]) > 20):
                        failed = True
                sys.stdout.flush()
    finally:
        for p in load:
            stop(p)
    print("targets (latency median <= 15 ms, max <= 30 ms; no cut, no dropout; return "
          f"0..20 ms after the last sample): {'met' if not failed else 'NOT met'}")
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print(f"cues_bench: {e}", file=sys.stderr)
        sys.exit(1)

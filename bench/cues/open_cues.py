#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The first cue on a freshly opened device, and a later one on the same
device, on real sound servers, with the cue player alone (open-cue): the
latency from the call to the cue's first audible sample, start cuts and
dropouts. A start cut that comes once in tens of first cues is seen here
within minutes.

Usage: open_cues.py BUILD_DIR DATA_DIR [--opens N] [--paths P,P] [--load [N]]
                    [--cue FILE]
Paths as in cues_bench.py. --load runs one busy loop per core (N per
core), at normal priority, all the while."""

import argparse
import multiprocessing
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "sound"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e"))
from cues_bench import PATHS, load_text, summary  # noqa: E402
from sound_servers import Monitor, find_cue, load_wave  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("data")
    ap.add_argument("--opens", type=int, default=40)
    ap.add_argument("--paths", default=",".join(PATHS))
    ap.add_argument("--load", nargs="?", type=int, const=1, default=0, metavar="N")
    # The shortest cue, so that an open follows the last quickly.
    ap.add_argument("--cue", default="Woow1.wav")
    a = ap.parse_args()
    player = os.path.join(os.path.abspath(a.build), "bench", "cues", "open-cue")
    data = os.path.abspath(a.data)
    wave_x = load_wave(os.path.join(data, a.cue))
    failed = False
    for key in a.paths.split(","):
        title, server_kind, driver = PATHS[key]
        load = []
        with server_kind() as server, Monitor(server) as mon:
            try:
                load = [subprocess.Popen(["sh", "-c", "while :; do :; done"])
                        for _ in range(a.load * multiprocessing.cpu_count())]
                run = subprocess.run([player, data, str(a.opens), a.cue],
                                     env=dict(server.env, SDL_AUDIODRIVER=driver),
                                     capture_output=True, text=True, timeout=30 + 5 * a.opens)
            finally:
                for p in load:
                    p.kill()
                    p.wait()
            time.sleep(0.5)
            rec, clock = mon.samples()
        asked = [(w[0], float(w[1])) for w in map(str.split, run.stdout.splitlines())
                 if len(w) == 2 and w[0] in ("first", "later")]
        print(f"== {title} (SDL_AUDIODRIVER={driver}){load_text(a.load)}, {a.opens} opens, "
              f"{a.cue}")
        if run.returncode != 0 or len(asked) != 2 * a.opens:
            print(f"  open-cue ended with {run.returncode} after {len(asked)} cues: "
                  f"{run.stderr.strip()}")
            failed = True
        for kind in ("first", "later"):
            lat, cuts, drops, missing = [], 0, 0, 0
            for k, t in asked:
                if k != kind:
                    continue
                # Within 0.3 s: the next cue is no nearer than that.
                f = find_cue(rec, clock, wave_x, t - 0.05, 0.3)
                if not f or f["score"] < 0.9:
                    missing += 1
                    continue
                lat.append(1000 * (f["start"] - t))
                cuts += f["start_cut_ms"] > 0
                drops += f["dropouts"]
                if f["start_cut_ms"] or f["dropouts"]:
                    print(f"  ({kind} cue: start cut {f['start_cut_ms']} ms, {f['dropouts']} "
                          f"dropouts, silent runs at/for ms {f['gaps_ms']})")
            print(f"  {kind:6s} latency {summary(lat)}")
            print(f"  {'':6s} start cut in {cuts}, dropouts {drops}, not found {missing}")
            if cuts or drops or missing or (lat and max(lat) > 30):
                failed = True
        sys.stdout.flush()
    print(f"targets (no start cut, no dropout, latency max <= 30 ms): "
          f"{'met' if not failed else 'NOT met'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

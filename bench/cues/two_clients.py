#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whether a gap in a cue is ours or the sound server's: the cue player alone
(open-cue, SDL's PulseAudio driver) and paplay, another client of the same
server, play the same plain tone at the same time, each into a null sink of
its own, and each sink's monitor is recorded. The tone never holds a zero
sample twice running, so every run of digital silence inside it is a
dropout. Printed per client: the seconds of tone heard, its dropouts, when
they came and how far each was from the nearest start or end of a tone on
either client (a stream joining or leaving the server's graph); then the
dropouts that came to both within 25 ms, and the steal time the kernel
counted over the run (time the virtual machine's host kept a busy core from
running at all).

paplay asks for 12 ms of latency, about the buffer SDL opens the stream
with. Each client plays the tone, a few seconds long, over and over with a
short pause, so that both restart their streams as the game does.

Usage: two_clients.py BUILD_DIR [--opens N] [--paths P,P] [--load [N]]
--opens N: N opens of the cue player, two tones each (40: about 10 minutes).
Paths: pw-pulse (PipeWire through pipewire-pulse) and pulse (PulseAudio),
as in cues_bench.py. --load runs one busy loop per core (N per core), at
normal priority, all the while."""

import argparse
import multiprocessing
import os
import subprocess
import sys
import tempfile
import threading
import time
import wave

import numpy as np

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "sound"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e"))
from cues_bench import PATHS, load_text  # noqa: E402
from sound_servers import RATE, Monitor  # noqa: E402

OTHER_SINK = "shucks_other"
TONE = "tone.wav"
# Under the cue player's longest cue, so that it plays whole.
TONE_SECONDS = 7.0
PAUSE_SECONDS = 0.3
# What a recording holds between two tones, and no dropout lasts as long.
LONGEST_GAP_SECONDS = 0.25
# Both recorders time a sample to within a few ms of each other.
TOGETHER_SECONDS = 0.025


def write_tone(path):
    # 441 Hz at 44.1 kHz: a zero sample once every 50, never two in a row.
    t = np.arange(int(TONE_SECONDS * RATE)) / RATE
    mono = (0.3 * np.sin(2 * np.pi * 441.0 * t) * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.repeat(mono, 2).tobytes())


def dropouts(rec, clock):
    """Runs of exact zeros over 1 ms and under LONGEST_GAP_SECONDS, each
    with the time it began and its length: [(time, ms)]."""
    zero = np.concatenate(([0], (rec == 0).astype(np.int8), [0]))
    edges = np.diff(zero)
    starts = np.flatnonzero(edges == 1)
    ends = np.flatnonzero(edges == -1)
    return [(clock.time(s), 1000.0 * (e - s) / RATE) for s, e in zip(starts, ends)
            if s > 0 and RATE // 1000 < e - s < LONGEST_GAP_SECONDS * RATE]


def steal_ms():
    """The steal time of every core so far, from /proc/stat."""
    ticks = 0
    with open("/proc/stat") as f:
        for line in f:
            if line.startswith("cpu") and not line.startswith("cpu "):
                ticks += int(line.split()[8])
    return 1000.0 * ticks / os.sysconf("SC_CLK_TCK")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--opens", type=int, default=40)
    ap.add_argument("--paths", default="pw-pulse")
    ap.add_argument("--load", nargs="?", type=int, const=1, default=0, metavar="N")
    a = ap.parse_args()
    player = os.path.join(os.path.abspath(a.build), "bench", "cues", "open-cue")
    failed = False
    with tempfile.TemporaryDirectory(prefix="shucks-tone-") as data:
        tone = os.path.join(data, TONE)
        write_tone(tone)
        for key in a.paths.split(","):
            if key not in ("pw-pulse", "pulse"):
                sys.exit(f"two_clients: {key}: only pw-pulse and pulse, where the cue player "
                         f"speaks the PulseAudio protocol, as paplay does")
            title, server_kind, driver = PATHS[key]
            load = []
            with server_kind() as server:
                server.pactl("load-module", "module-null-sink", f"sink_name={OTHER_SINK}")
                with Monitor(server) as ours, Monitor(server, sink=OTHER_SINK) as theirs:
                    stop = threading.Event()
                    plays = []
                    edges = []  # when a tone began or ended, on either client

                    def other_client():
                        while not stop.is_set():
                            edges.append(time.monotonic())
                            done = subprocess.run(
                                ["paplay", "-d", OTHER_SINK, "--latency-msec=12", tone],
                                env=server.env, capture_output=True, text=True)
                            edges.append(time.monotonic())
                            plays.append(done.returncode)
                            stop.wait(PAUSE_SECONDS)

                    try:
                        load = [subprocess.Popen(["sh", "-c", "while :; do :; done"])
                                for _ in range(a.load * multiprocessing.cpu_count())]
                        stolen = steal_ms()
                        other = threading.Thread(target=other_client)
                        other.start()
                        run = subprocess.run([player, data, str(a.opens), TONE],
                                             env=dict(server.env, SDL_AUDIODRIVER=driver),
                                             capture_output=True, text=True,
                                             timeout=30 + 20 * a.opens)
                        stop.set()
                        other.join()
                        stolen = steal_ms() - stolen
                    finally:
                        stop.set()
                        for p in load:
                            p.kill()
                            p.wait()
                    time.sleep(0.5)
                # Read once both recorders have stopped.
                heard = {"cue player": ours.samples(), "paplay": theirs.samples()}
            print(f"== {title}{load_text(a.load)}, {a.opens} opens of the cue player, "
                  f"{len(plays)} plays of paplay")
            if run.returncode != 0 or any(plays):
                print(f"  open-cue ended with {run.returncode}, paplay failed "
                      f"{sum(1 for r in plays if r)} times: {run.stderr.strip()}")
                failed = True
            # open-cue tells when it asks for each tone, which then plays whole.
            for words in map(str.split, run.stdout.splitlines()):
                if len(words) == 2 and words[0] in ("first", "later"):
                    edges.extend((float(words[1]), float(words[1]) + TONE_SECONDS))
            gaps = {}
            for name, (rec, clock) in heard.items():
                gaps[name] = dropouts(rec, clock)
                listed = ", ".join(
                    f"{t:.3f} s for {ms:.1f} ms "
                    f"({1000 * min(abs(t - e) for e in edges):.0f} ms from a start or end)"
                    for t, ms in gaps[name])
                print(f"  {name:10s} {np.count_nonzero(rec) / RATE:7.0f} s of tone, "
                      f"{len(gaps[name])} dropouts{': ' + listed if listed else ''}")
            both = [t for t, _ in gaps["cue player"]
                    if any(abs(t - u) <= TOGETHER_SECONDS for u, _ in gaps["paplay"])]
            print(f"  dropouts of the cue player with one of paplay's within "
                  f"{1000 * TOGETHER_SECONDS:.0f} ms: {len(both)}")
            print(f"  steal time over the run, all cores: {stolen:.0f} ms")
            sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

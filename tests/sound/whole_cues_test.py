#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every cue heard whole, on a real PulseAudio server, or on PipeWire through
pipewire-pulse (which the player feeds differently): the real program
under a private Xvfb, with real input, refuses drops and says goodbye while
the null sink's monitor is recorded. Each cue must be found in the recording
with none of its first or last samples missing, and the program must answer
(the next box mapped, the farewell window gone) only after the cue's last
sample was recorded. The server is started and stopped here; a server that
cannot start fails the test.

The long-cycles modes hold PipeWire's graph in cycles of at least 1024
frames (21.3 ms), longer than the buffers the player starts with, through
pipewire-pulse and through SDL's own PipeWire driver (which hands one buffer
a cycle, so a buffer shorter than the cycle plays a cue in pieces).

Usage: whole_cues_test.py GAME CUE_PROBE DATA_DIR ARTEFACT_DIR [MODE]
MODE: pulseaudio (the default), pipewire-pulse, pipewire-pulse-long-cycles,
pipewire-long-cycles"""

import os
import sys

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
sys.path.insert(0, os.path.join(here, "..", "..", "bench", "cues"))
from cues_bench import FAREWELL, REFUSALS, one_run  # noqa: E402
from sound_servers import Monitor, PipeWire, PulseAudio, ServerError, load_wave, whole_cue_faults  # noqa: E402
from xdrive import Failure, Screen, Xvfb  # noqa: E402


def main():
    game, probe, data, out = (os.path.abspath(p) for p in sys.argv[1:5])
    os.makedirs(out, exist_ok=True)
    waves = {n: load_wave(os.path.join(data, n)) for n in REFUSALS + (FAREWELL,)}
    mode = sys.argv[5] if len(sys.argv) > 5 else "pulseaudio"
    logs = os.path.join(out, "server-logs")
    make_server, driver = {
        "pulseaudio": (lambda: PulseAudio(logs), "pulseaudio"),
        "pipewire-pulse": (lambda: PipeWire(logs), "pulseaudio"),
        "pipewire-pulse-long-cycles": (lambda: PipeWire(logs, 1024), "pulseaudio"),
        "pipewire-long-cycles": (lambda: PipeWire(logs, 1024), "pipewire"),
    }[mode]
    faults = []
    with make_server() as server, Xvfb("1024x768x24") as x:
        screen = Screen(x.display, out)
        with Monitor(server) as mon:
            events = one_run(screen, game, probe, data, server, driver, 4)
        rec, clock = mon.samples()
    for kind, release, answered in events:
        names = (FAREWELL,) if kind == "farewell" else REFUSALS
        faults += whole_cue_faults(kind, rec, clock, waves, names, release, answered)
    for fault in faults:
        print("FAIL " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (Failure, ServerError) as e:
        print(f"whole_cues_test: {e}", file=sys.stderr)
        sys.exit(1)

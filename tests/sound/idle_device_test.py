#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Between cues the program lets the sound server rest: after a refused drop
and a short idle, the real program under a private Xvfb has no playback
stream left on the server, the server suspends its sink, and the program
spends no CPU time over five seconds of idle table. A refusal after that is
still heard whole, and the next box comes only after its last sample. With
the sound off, a refused drop opens no stream at all. On SDL's own PipeWire
driver the stream's thread is real-time, and the stream asks for graph
cycles of 256 frames, not the 512 that SDL's own latency would give.

Paths, as in bench/cues: pulse (PulseAudio, SDL's PulseAudio driver),
pipewire (PipeWire, SDL's own driver), pw-pulse (PipeWire through
pipewire-pulse), alsa-pulse (SDL's ALSA driver into PulseAudio). PulseAudio
suspends an idle sink after 1 s here; WirePlumber after its usual 5 s. The
server is started and stopped here; a server that cannot start fails the
test.

Usage: idle_device_test.py GAME CUE_PROBE DATA_DIR ARTEFACT_DIR PATH"""

import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
sys.path.insert(0, os.path.join(here, "..", "..", "bench", "cues"))
from cues_bench import REFUSALS, probe, start_game  # noqa: E402
from sound_servers import SINK, Monitor, PipeWire, PulseAudio, ServerError, load_wave, whole_cue_faults  # noqa: E402
from table_view import ALERT, centre, deck_rect  # noqa: E402
from xdrive import Failure, Screen, Xvfb, poll, stop  # noqa: E402

PATHS = {
    "pulse": (PulseAudio, "pulseaudio"),
    "pipewire": (PipeWire, "pipewire"),
    "pw-pulse": (PipeWire, "pulseaudio"),
    "alsa-pulse": (PulseAudio, "alsa"),
}
IDLE_CPU_SECONDS = 5.0


def cpu_ticks(pid):
    """User and system clock ticks of the process, all its threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


class Streams:
    """What the server has of the game: its playback streams, and the state
    of the null sink."""

    def __init__(self, server, pid):
        self.server = server
        self.pid = str(pid)

    def _pw_dump(self):
        """The server's nodes and clients."""
        out = subprocess.run(["pw-dump"], env=self.server.env, capture_output=True, text=True,
                             timeout=10)
        if out.returncode != 0:
            raise ServerError(f"pw-dump: {out.stderr.strip()}")
        # Objects that change while it dumps are printed again in an array
        # of their own after the first: later words on an id are laid over
        # the earlier ones, and an object whose info is null has gone.
        latest = {}
        decoder, text, at = json.JSONDecoder(), out.stdout, 0
        while True:
            while at < len(text) and text[at].isspace():
                at += 1
            if at == len(text):
                break
            part, at = decoder.raw_decode(text, at)
            for o in part:
                before = latest.get(o.get("id"))
                if before and before.get("info") and o.get("info"):
                    info = dict(before["info"], **o["info"])
                    info["props"] = dict(before["info"].get("props") or {},
                                         **(o["info"].get("props") or {}))
                    o = dict(before, **o, info=info)
                latest[o.get("id")] = o
        objects = [o for o in latest.values() if o.get("info")]
        return tuple([o for o in objects if o.get("type") == "PipeWire:Interface:" + kind]
                     for kind in ("Node", "Client"))

    def our_nodes(self):
        """The game's playback nodes on a PipeWire server."""
        # A node names its client, and the client the process (through
        # pipewire-pulse too, whose clients carry the process of theirs).
        nodes, clients = self._pw_dump()
        clients = {str(c["id"]) for c in clients
                   if str(c["info"]["props"].get("application.process.id")) == self.pid}
        return [n for n in nodes if n["info"]["props"].get("media.class") == "Stream/Output/Audio"
                and str(n["info"]["props"].get("client.id")) in clients]

    def ours(self):
        """Descriptions of the game's playback streams on the server."""
        if isinstance(self.server, PipeWire):
            return [f"node {n['id']} ({n['info'].get('state')})" for n in self.our_nodes()]
        inputs = json.loads(self.server.pactl("-f", "json", "list", "sink-inputs") or "[]")
        return [f"sink input {s['index']} (corked: {s.get('corked')})" for s in inputs
                if str(s["properties"].get("application.process.id")) == self.pid]

    def sink_state(self):
        if isinstance(self.server, PipeWire):
            for n in self._pw_dump()[0]:
                if n["info"]["props"].get("node.name") == SINK:
                    return str(n["info"].get("state")).upper()
            return "MISSING"
        for s in json.loads(self.server.pactl("-f", "json", "list", "sinks")):
            if s["name"] == SINK:
                return s["state"]
        return "MISSING"


def real_time_threads(pid):
    """Names of the process's threads that run under a real-time policy."""
    names = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                stat = f.read()
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue  # the thread has ended meanwhile
        # The policy is the 41st field; the name, in parentheses, may hold spaces.
        policy = int(stat[stat.rindex(")") + 2:].split()[38])
        if policy in (1, 2):  # SCHED_FIFO, SCHED_RR
            names.append(name)
    return names


def graph_cycle(latency):
    """The graph cycle, in frames at 48 kHz, that PipeWire runs for a node
    asking for `latency` ("frames/rate"): the largest power of two within it."""
    frames, rate = (int(x) for x in latency.split("/"))
    at_48k = frames * 48000 // rate
    return 1 << (at_48k.bit_length() - 1) if at_48k > 0 else 0


def refuse(screen, probe_bin, top):
    """A refused drop on bare table; returns the release and the box's map
    time, once the box has been answered."""
    bare = (screen.width - 120, top + (screen.height - top) // 2)
    t = probe(screen, probe_bin, "drag", *centre(deck_rect(top)), *bare, ALERT)
    screen.wait_window(ALERT, 15)
    screen.key("Return")
    screen.wait_gone(ALERT, 15)
    screen.move(screen.width - 5, screen.height - 5)
    return t["release"], t["map"]


def main():
    game, probe_bin, data, out = (os.path.abspath(p) for p in sys.argv[1:5])
    path = sys.argv[5]
    server_kind, driver = PATHS[path]
    os.makedirs(out, exist_ok=True)
    waves = {n: load_wave(os.path.join(data, n)) for n in REFUSALS}
    faults = []
    options = {"suspend_after": 1} if server_kind is PulseAudio else {}
    with server_kind(os.path.join(out, "server-logs"), **options) as server, \
            Xvfb("1024x768x24") as x:
        screen = Screen(x.display, out)
        env = dict(screen.env, **server.env, SDL_AUDIODRIVER=driver)
        proc = subprocess.Popen([game], cwd=data, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            streams = Streams(server, proc.pid)
            menus = start_game(screen)
            refuse(screen, probe_bin, menus.top)

            # The stream goes within a second or two of the box's answer, and
            # the sink is suspended once the server's own idle time is over.
            idle_from = time.monotonic()
            try:
                poll("the game's stream to leave the server", lambda: not streams.ours(), 8)
                print(f"{path}: no stream of the game {time.monotonic() - idle_from:.1f} s "
                      "after the box was answered")
            except Failure:
                faults.append(f"the game still has {', '.join(streams.ours())} on the server "
                              f"{time.monotonic() - idle_from:.0f} s after its last cue")
            try:
                poll("the sink to be suspended", lambda: streams.sink_state() == "SUSPENDED", 10)
                print(f"{path}: sink suspended {time.monotonic() - idle_from:.1f} s after the "
                      "box was answered")
            except Failure:
                faults.append(f"the sink is {streams.sink_state()}, not suspended, "
                              f"{time.monotonic() - idle_from:.0f} s after the last cue")

            before = cpu_ticks(proc.pid)
            time.sleep(IDLE_CPU_SECONDS)
            ticks = cpu_ticks(proc.pid) - before
            print(f"{path}: {ticks} CPU ticks in {IDLE_CPU_SECONDS:.0f} s of idle table")
            if ticks != 0:
                faults.append(f"{ticks} CPU ticks in {IDLE_CPU_SECONDS:.0f} s of idle table")

            with Monitor(server) as mon:
                release, mapped = refuse(screen, probe_bin, menus.top)
            rec, clock = mon.samples()

            if path == "pipewire":
                # SDL's own PipeWire driver: the thread that feeds the stream
                # is real-time, as PipeWire's own are.
                screen.run("xdotool", "mousemove", *map(str, centre(deck_rect(menus.top))),
                           "mousedown", "1")
                poll("the game's stream to come", lambda: streams.ours(), 5)
                try:
                    poll("the audio thread to be real-time",
                         lambda: any(n.startswith("SDLAudioP") for n in real_time_threads(proc.pid)),
                         3)
                except Failure:
                    faults.append("no audio thread of the game runs real-time; real-time "
                                  f"threads: {real_time_threads(proc.pid)}")
                # Nothing else is on the server now, so the stream's own
                # latency sets the graph's cycle.
                latencies = [n["info"]["props"].get("node.latency") for n in streams.our_nodes()]
                print(f"{path}: the game's stream asks for latency {latencies}")
                if not latencies or not all(lat and graph_cycle(lat) <= 256 for lat in latencies):
                    faults.append(f"the game's stream asks for latency {latencies}: graph cycles "
                                  "longer than 256 frames")
                bare = (screen.width - 120, menus.top + (screen.height - menus.top) // 2)
                screen.run("xdotool", "mousemove", *map(str, bare), "mouseup", "1")
                screen.wait_window(ALERT, 15)
                screen.key("Return")
                screen.wait_gone(ALERT, 15)

            # With the sound off, presses and drops leave the device closed.
            screen.key("space")
            menus.wait("paused", True, "the menus enabled by a key press")
            menus.choose("Sound", 1, 2)
            menus.wait("sound-off", False, "the game resumed by Sound > Off")
            poll("the game's stream to leave the server", lambda: not streams.ours(), 8)
            bare = (screen.width - 120, menus.top + (screen.height - menus.top) // 2)
            seen = []
            screen.run("xdotool", "mousemove", *map(str, centre(deck_rect(menus.top))),
                       "mousedown", "1")
            for _ in range(5):
                time.sleep(0.1)
                seen += streams.ours()
            screen.run("xdotool", "mousemove", *map(str, bare), "mouseup", "1")
            screen.wait_window(ALERT, 15)
            seen += streams.ours()
            screen.key("Return")
            screen.wait_gone(ALERT, 15)
            seen += streams.ours()
            print(f"{path}: with the sound off, {len(seen)} sightings of a stream of the game "
                  "through a silent refusal")
            if seen:
                faults.append(f"with the sound off, a press opened the device: {seen[0]}")
        finally:
            stop(proc)
    faults += whole_cue_faults("the refusal after the idle", rec, clock, waves, REFUSALS, release,
                               mapped)
    for fault in faults:
        print("FAIL " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (Failure, ServerError) as e:
        print(f"idle_device_test: {e}", file=sys.stderr)
        sys.exit(1)

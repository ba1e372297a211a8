# SPDX-License-Identifier: MIT
"""Real sound servers for tests and benchmarks, each in a private runtime
folder with a null sink, a recorder of that sink's monitor on the monotonic
clock, and the search for a wave file in a recording by cross-correlation.

A server that cannot be started raises ServerError: a test that needs one
fails, it never skips."""

import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import wave

import numpy as np

RATE = 44100
SINK = "shucks_out"


class ServerError(Exception):
    pass


def _stop(proc, grace=3.0):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class _Server:
    """What both servers share: the runtime folder, the processes started,
    the client environment, the null sink made the default."""

    name = "?"

    def __init__(self, log_dir=None):
        self.root = None
        self.procs = []
        self.env = {}
        self.log_dir = log_dir

    def _spawn(self, name, cmd):
        log = open(os.path.join(self.logs, name + ".log"), "w")
        proc = subprocess.Popen(cmd, env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()
        self.procs.append(proc)
        return proc

    def pactl(self, *args, check=True):
        run = subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                             timeout=10)
        if check and run.returncode != 0:
            raise ServerError(f"{self.name}: pactl {' '.join(args)}: {run.stderr.strip()}")
        return run.stdout

    def _wait_pulse_protocol(self, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for p in self.procs:
                if p.poll() is not None:
                    raise ServerError(f"{self.name}: {p.args[0]} ended with {p.returncode} "
                                      f"(logs in {self.logs})")
            if subprocess.run(["pactl", "info"], env=self.env, capture_output=True,
                              timeout=10).returncode == 0:
                return
            time.sleep(0.05)
        raise ServerError(f"{self.name}: no answer on the PulseAudio protocol within "
                          f"{timeout} s (logs in {self.logs})")

    def _null_sink(self):
        if SINK not in self.pactl("list", "short", "sinks"):
            self.pactl("load-module", "module-null-sink", f"sink_name={SINK}")
        deadline = time.monotonic() + 10
        while SINK not in self.pactl("list", "short", "sinks"):
            if time.monotonic() > deadline:
                raise ServerError(f"{self.name}: the null sink did not appear")
            time.sleep(0.05)
        self.pactl("set-default-sink", SINK)

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="shucks-sound-")
        runtime = os.path.join(self.root, "runtime")
        home = os.path.join(self.root, "home")
        os.mkdir(runtime, 0o700)
        os.mkdir(home, 0o700)
        self.logs = self.log_dir or os.path.join(self.root, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("PULSE_", "PIPEWIRE_", "DBUS_", "XDG_"))}
        self.env.update(XDG_RUNTIME_DIR=runtime, HOME=home,
                        PULSE_SERVER="unix:" + os.path.join(runtime, "pulse", "native"))
        try:
            self._start(runtime)
            self._null_sink()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            _stop(p)
        self.procs = []
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None
        return False


class PulseAudio(_Server):
    """suspend_after: seconds an idle sink runs before it is suspended
    (PulseAudio's own default, 5 s, when None)."""

    name = "PulseAudio"

    def __init__(self, log_dir=None, suspend_after=None):
        super().__init__(log_dir)
        self.suspend_after = suspend_after

    def _start(self, runtime):
        suspend = "module-suspend-on-idle"
        if self.suspend_after is not None:
            suspend += f" timeout={self.suspend_after}"
        if not shutil.which("pulseaudio"):
            raise ServerError("pulseaudio is not installed")
        self._spawn("pulseaudio", [
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--log-target=stderr", "-L", "module-native-protocol-unix",
            "-L", f"module-null-sink sink_name={SINK}", "-L", suspend])
        self._wait_pulse_protocol()


class PipeWire(_Server):
    """PipeWire with WirePlumber as its session manager and pipewire-pulse
    for the PulseAudio protocol, on a private session bus.

    min_quantum: the fewest frames the graph runs a cycle in (the server's
    clock.min-quantum), as a desktop set up for long cycles has it; None
    leaves the graph to run at the latency its streams ask for."""

    name = "PipeWire"

    def __init__(self, log_dir=None, min_quantum=None):
        super().__init__(log_dir)
        self.min_quantum = min_quantum

    def _start(self, runtime):
        for tool in ("pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon"):
            if not shutil.which(tool):
                raise ServerError(f"{tool} is not installed")
        bus = os.path.join(runtime, "bus")
        self._spawn("dbus", ["dbus-daemon", "--session", f"--address=unix:path={bus}",
                             "--nofork", "--nopidfile"])
        deadline = time.monotonic() + 10
        while not os.path.exists(bus):
            if time.monotonic() > deadline:
                raise ServerError("the private session bus did not start")
            time.sleep(0.02)
        self.env.update(DBUS_SESSION_BUS_ADDRESS=f"unix:path={bus}",
                        PIPEWIRE_RUNTIME_DIR=runtime)
        self._spawn("pipewire", ["pipewire"])
        deadline = time.monotonic() + 10
        while not os.path.exists(os.path.join(runtime, "pipewire-0")):
            if time.monotonic() > deadline:
                raise ServerError("pipewire did not open its socket")
            time.sleep(0.02)
        self._spawn("wireplumber", ["wireplumber"])
        self._spawn("pipewire-pulse", ["pipewire-pulse"])
        self._wait_pulse_protocol()
        if self.min_quantum is not None:
            done = subprocess.run(
                ["pw-metadata", "-n", "settings", "0", "clock.min-quantum", str(self.min_quantum)],
                env=self.env, capture_output=True, text=True, timeout=10)
            if done.returncode != 0:
                raise ServerError(f"pw-metadata could not set clock.min-quantum: {done.stderr}")


class Monitor:
    """Records the null sink's monitor, 16-bit stereo at 44.1 kHz, and keeps
    for every piece read the time it arrived. A sample was captured no later
    than any piece holding it or coming after it arrived, less the samples
    in between; the earliest such bound within the next second is its time
    (capture latency included, so times are at worst a little late). A sink
    that was suspended left a gap in the recording, which this bridges.
    The recorder asks for `latency_ms`: on PipeWire a short one sets the
    graph's cycle for every stream on the sink. `sink`: another null sink
    than the one the server made the default."""

    def __init__(self, server, latency_ms=2.0, sink=SINK):
        self.server = server
        self.latency_ms = latency_ms
        self.sink = sink
        self.proc = None
        self.chunks = []
        self.thread = None
        self.frames = 0
        self.ends = []      # frames recorded when each piece had arrived
        self.arrived = []   # and when it arrived

    def __enter__(self):
        self.proc = subprocess.Popen(
            ["parec", "-d", self.sink + ".monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=2", f"--latency-msec={self.latency_ms:g}"],
            env=self.server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        deadline = time.monotonic() + 10
        while self.frames < RATE // 10:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise ServerError(f"{self.server.name}: the monitor records nothing")
            time.sleep(0.01)
        return self

    def _read(self):
        fd = self.proc.stdout.fileno()
        rest = b""
        while True:
            data = os.read(fd, 8192)
            now = time.monotonic()
            if not data:
                return
            data = rest + data
            whole = len(data) // 4 * 4
            rest = data[whole:]
            self.chunks.append(data[:whole])
            self.frames += whole // 4
            self.ends.append(self.frames)
            self.arrived.append(now)

    def __exit__(self, *exc):
        if self.proc is not None:
            _stop(self.proc)
            self.thread.join(5)
        return False

    def samples(self):
        """The left channel so far as floats, and its clock: a Clock."""
        raw = b"".join(self.chunks)
        x = np.frombuffer(raw[: len(raw) // 4 * 4], dtype="<i2").astype(np.float64)
        return x[0::2] / 32768.0, Clock(np.array(self.ends[:len(self.chunks)], dtype=np.float64),
                                        np.array(self.arrived[:len(self.chunks)]))


class Clock:
    """Times of a recording's samples on the monotonic clock, and back."""

    def __init__(self, ends, arrived):
        offset = arrived - ends / RATE
        self.ends = ends
        self.offset = offset.copy()
        # The earliest bound from the pieces of the following second.
        j = len(ends) - 1
        for k in range(len(ends) - 1, -1, -1):
            while j > k and ends[j] - ends[k] > RATE:
                j -= 1
            self.offset[k] = offset[k:j + 1].min()
        self.times = ends / RATE + self.offset

    def time(self, index):
        k = min(int(np.searchsorted(self.ends, index)), len(self.ends) - 1)
        return index / RATE + self.offset[k]

    def index(self, t):
        return int(np.interp(t, self.times, self.ends))


def load_wave(path):
    """A wave's first channel as floats at its own rate (the shipped cues are
    all 44.1 kHz mono 16-bit)."""
    with wave.open(path) as w:
        if w.getsampwidth() != 2 or w.getframerate() != RATE:
            raise ValueError(f"{path}: expected 16-bit {RATE} Hz")
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        return x[0::w.getnchannels()] / 32768.0


AUDIBLE = 10 ** (-50 / 20)


def _xcorr(hay, needle):
    n = len(hay) + len(needle)
    size = 1 << (n - 1).bit_length()
    c = np.fft.irfft(np.fft.rfft(hay, size) * np.conj(np.fft.rfft(needle, size)), size)
    return c[: len(hay) - len(needle) + 1] if len(hay) >= len(needle) else c[:1]


def _norm_xcorr(hay, needle):
    """Correlation normalised by the energy of the recording under the
    file at each lag, so that a loud stretch elsewhere does not win."""
    c = _xcorr(hay, needle)
    e = np.concatenate([[0.0], np.cumsum(hay * hay)])
    k = len(needle)
    energy = np.sqrt(np.maximum(e[k:k + len(c)] - e[:len(c)], 1e-12))
    return c / (energy * np.sqrt(np.sum(needle * needle)) + 1e-12)


def _best(rec, piece, lo, hi):
    lo, hi = max(0, lo), min(len(rec), hi)
    if hi - lo < len(piece):
        return None, 0.0
    c = _norm_xcorr(rec[lo:hi], piece)
    i = int(np.argmax(c))
    return lo + i, float(c[i])


def find_cue(rec, clock, wave_x, after, within=4.0):
    """Where the wave plays in the recording, looked for from time `after`
    on, within `within` s. Returns None when it is not there, else a dict:
    start (the time of the file's first audible sample), end (of its last
    audible sample, found on its own so that a dropout's shift is counted),
    score (the correlation, 1 for a copy), start_cut_ms and end_cut_ms (the
    file's sound missing at either end), dropouts (runs of 2 ms or more of
    digital silence where the file has sound)."""
    first = int(np.argmax(np.abs(wave_x) >= AUDIBLE))
    last = len(wave_x) - 1 - int(np.argmax(np.abs(wave_x[::-1]) >= AUDIBLE))
    lo = clock.index(after)
    hi = lo + int(within * RATE) + len(wave_x)
    # The body of the cue, from 30 ms in, places it even when its start is cut.
    body0 = first + int(0.03 * RATE)
    body = wave_x[body0: body0 + int(0.2 * RATE)]
    at, score = _best(rec, body, lo, hi)
    if at is None or score < 0.5:
        return None
    begin = at - body0  # where the file's sample 0 lies in the recording
    tail = wave_x[max(first, last - int(0.2 * RATE)): last + 1]
    tail_at, _ = _best(rec, tail, begin + last - len(tail) - int(0.2 * RATE),
                       begin + last + int(0.5 * RATE))
    end_index = (tail_at + len(tail) - 1) if tail_at is not None else begin + last

    def zeros(indices):
        """Samples, counted from the first index on, where the file sounds and
        the recording holds digital silence."""
        n = 0
        for i in indices:
            j = i + (begin if i <= first + (last - first) // 2 else tail_shift)
            if not 0 <= j < len(rec) or abs(rec[j]) < 1.5 / 32768:
                n += 1
                continue
            break
        return 1000.0 * n / RATE

    tail_shift = end_index - last
    start_cut = zeros(range(first, last + 1))
    end_cut = zeros(range(last, first - 1, -1))
    seg = rec[begin + first: end_index + 1]
    zero = np.abs(seg) < 1.5 / 32768
    dropouts = 0
    gaps = []
    run = 0
    for i, z in enumerate(zero):
        run = run + 1 if z else 0
        if run == int(0.002 * RATE):
            dropouts += 1
        if run >= int(0.002 * RATE) and (i + 1 == len(zero) or not zero[i + 1]):
            gaps.append((i + 1 - run, i + 1))
    # Silent runs the file has itself are no dropouts.
    own = np.abs(wave_x[first:last + 1]) < 1.5 / 32768
    run = 0
    for z in own:
        run = run + 1 if z else 0
        if run == int(0.002 * RATE):
            dropouts -= 1
    return {
        "start": clock.time(begin + first),
        "end": clock.time(end_index),
        "score": score,
        "start_cut_ms": start_cut,
        "end_cut_ms": end_cut,
        "dropouts": max(0, dropouts),
        # Where each silent run lies, in ms from the first audible sample, and
        # how long it is (the file's own silent runs included).
        "gaps_ms": [(round(1000.0 * g[0] / RATE, 1), round(1000.0 * (g[1] - g[0]) / RATE, 1))
                    for g in gaps],
    }


def whole_cue_faults(label, rec, clock, waves, names, release, answered):
    """The earliest of the waves `names` heard within 1 s of `release`, printed
    with its timing, and what it breaks of the whole-cue rule, one line each:
    not heard at all, its start or its end cut, the program answering (a box
    mapped, a window gone) at `answered`, before the cue's last sample."""
    found = [(n, find_cue(rec, clock, waves[n], release - 0.05, 1.0)) for n in names]
    found = [(n, f) for n, f in found if f and f["score"] > 0.9]
    if not found:
        return [f"{label}: no cue heard within 1 s of the release"]
    name, f = min(found, key=lambda nf: nf[1]["start"])
    early = 1000 * (f["end"] - answered)
    print(f"{label}: {name} from {1000 * (f['start'] - release):.1f} ms after the release, "
          f"start cut {f['start_cut_ms']:.2f} ms, end cut {f['end_cut_ms']:.2f} ms, "
          f"answered {-early:.1f} ms after its last sample")
    faults = []
    if f["start_cut_ms"] > 0:
        faults.append(f"{label}: {name} lost its first {f['start_cut_ms']:.2f} ms")
    if f["end_cut_ms"] > 0:
        faults.append(f"{label}: {name} lost its last {f['end_cut_ms']:.2f} ms")
    if early > 0:
        faults.append(f"{label}: answered {early:.1f} ms before {name} had ended")
    return faults

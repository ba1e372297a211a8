# SPDX-License-Identifier: MIT
"""A private desktop bus for one test: a session bus (dbus-daemon) in a
runtime folder of its own (SessionBus), and the accessibility bus on top of
it (AccessibilityBus: at-spi-bus-launcher, which brings up at-spi2-registryd
when a client first asks). Started and stopped here; a part that does not
come up is a failure."""

import os
import select
import signal
import subprocess
import tempfile
import time

from xdrive import Failure, poll

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class SessionBus:
    """A session bus alone, as every desktop has one: `env` reaches it."""

    def __init__(self, display):
        self.display = display
        self.runtime = None
        self.procs = []
        self.env = None

    def __enter__(self):
        self.runtime = tempfile.mkdtemp(prefix="shucks-a11y-rt-")
        os.chmod(self.runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, DISPLAY=self.display)
        for var in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"):
            env.pop(var, None)
        try:
            env["DBUS_SESSION_BUS_ADDRESS"] = self._session_bus(env)
            self.env = env
            self._more(env)
        except BaseException:
            self.__exit__()
            raise
        return self

    def _more(self, env):
        pass

    def _start(self, args, env, **kw):
        # A session of its own: everything the part starts (the accessibility
        # bus's daemon, the registry) is ended with it.
        proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True, **kw)
        self.procs.append(proc)
        return proc

    def _session_bus(self, env):
        read_end, write_end = os.pipe()
        try:
            self._start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                         f"--address=unix:path={self.runtime}/bus",
                         f"--print-address={write_end}"], env, pass_fds=(write_end,))
        except OSError as e:
            os.close(read_end)
            os.close(write_end)
            raise Failure(f"no session bus: {e}")
        os.close(write_end)
        out = b""
        deadline = time.monotonic() + 10
        try:
            while not out.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([read_end], [], [], 0.1)
                if ready:
                    chunk = os.read(read_end, 256)
                    if not chunk:
                        break
                    out += chunk
        finally:
            os.close(read_end)
        if not out.strip():
            raise Failure("the session bus did not start")
        return out.strip().decode()

    def __exit__(self, *exc):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(3)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
            else:
                # The part has gone; what it started may not have.
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        self.procs = []
        if self.runtime:
            subprocess.run(["rm", "-rf", self.runtime])
        return False


class AccessibilityBus(SessionBus):
    """The session bus and the accessibility bus on it."""

    def _more(self, env):
        if not os.access(LAUNCHER, os.X_OK):
            raise Failure(f"{LAUNCHER} is missing (Debian package at-spi2-core)")
        self._start([LAUNCHER, "--launch-immediately"], env)
        poll("the accessibility bus to answer", self._answers, 15, 0.1)

    def _answers(self):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env,
                           capture_output=True, text=True, timeout=10)
        return r.returncode == 0 and "unix:" in r.stdout

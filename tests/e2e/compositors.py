# SPDX-License-Identifier: MIT
"""A Wayland compositor nested in a private Xvfb, for tests that run the game
natively on Wayland with real input: the compositor shows its whole output in
the Xvfb's root window, so xdotool on that Xvfb moves and clicks the
compositor's pointer and `import -window root` takes a screenshot of the
Wayland desktop. Standard library only.

    with Compositor("mutter", size=(1024, 768)) as c:   # or sway, weston, kwin
        screen = xdrive.Screen(c.xvfb_display, shots)
        c.focus()                                      # typed keys reach it
        game = c.popen([binary], cwd=c.user_dir("run"))

Everything runs as one unprivileged user (nobody, when the tests run as root:
sway refuses root) with a runtime folder of its own, mode 0700. A compositor
that cannot be started raises xdrive.Failure: a test that needs one fails."""

import glob
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

from xdrive import Failure, Xvfb, poll

KINDS = ("mutter", "sway", "weston", "kwin")

# Who the compositor and its clients run as when the tests run as root.
UNPRIVILEGED = 65534


class Compositor:
    """One compositor of `kind` in an Xvfb of its own, output `size` (w, h).
    Attributes, valid inside the with block:
      kind, size
      xvfb_display    ":N", the Xvfb the compositor runs in
      origin          (x, y) of the compositor's output in that Xvfb's root
      env             the environment for a Wayland client: WAYLAND_DISPLAY,
                      XDG_RUNTIME_DIR, HOME, QT_QPA_PLATFORM=wayland; no DISPLAY
      command_prefix  what a client's command goes after so that it runs as
                      the compositor's user ([] when not root)
      uid, gid        that user
      runtime_dir     the private XDG_RUNTIME_DIR
      socket          the Wayland socket's name in it
      log_path        the compositor's own output
    """

    def __init__(self, kind, size=(1024, 768), log_dir=None, start_timeout=30):
        if kind not in KINDS:
            raise ValueError(f"unknown compositor {kind!r}; one of {KINDS}")
        self.kind = kind
        self.size = tuple(size)
        self.log_dir = log_dir
        self.start_timeout = start_timeout
        self.xvfb = None
        self.proc = None
        self.work = None
        self.window = None
        self.xvfb_display = None
        self.origin = (0, 0)
        self.socket = None
        self.swaysock = None
        self.log_path = None
        if os.geteuid() == 0:
            self.uid = self.gid = UNPRIVILEGED
            self.command_prefix = ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}",
                                   "--clear-groups", "--"]
        else:
            self.uid, self.gid = os.geteuid(), os.getegid()
            self.command_prefix = []

    # ---- start and stop

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self._stop()
            raise
        return self

    def __exit__(self, *exc):
        self._stop()
        return False

    def _start(self):
        w, h = self.size
        self.xvfb = Xvfb(f"{w}x{h}x24").__enter__()
        self.xvfb_display = self.xvfb.display
        self.work = tempfile.mkdtemp(prefix=f"shucks-{self.kind}-")
        os.chmod(self.work, 0o755)
        self.runtime_dir = self._own_dir("runtime", 0o700)
        self.home = self._own_dir("home", 0o700)
        self.log_path = os.path.join(self.log_dir or self.work, f"{self.kind}.log")
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": os.environ.get("LANG", "C.UTF-8"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "DISPLAY": self.xvfb_display,
        }
        command = getattr(self, "_command_" + self.kind)(env)
        with open(self.log_path, "w") as log:
            # A session of its own, so that stopping it ends whatever it
            # started (dbus-run-session's bus, weston's shell client).
            self.proc = subprocess.Popen(self.command_prefix + command, env=env, cwd=self.home,
                                         stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.STDOUT, start_new_session=True)
        self._wait_ready()

    def _own_dir(self, name, mode):
        path = os.path.join(self.work, name)
        os.mkdir(path, mode)
        os.chmod(path, mode)
        if os.geteuid() == 0:
            os.chown(path, self.uid, self.gid)
        return path

    def _command_mutter(self, env):
        self.socket = "wayland-shucks"
        env["MUTTER_DEBUG_DUMMY_MODE_SPECS"] = "%dx%d" % self.size
        return ["dbus-run-session", "--", "mutter", "--wayland", "--nested", "--no-x11",
                f"--wayland-display={self.socket}"]

    def _command_sway(self, env):
        config = os.path.join(self.home, "sway.conf")
        with open(config, "w") as f:
            f.write("output X11-1 resolution %dx%d position 0 0\n" % self.size)
            # Clients here are Wayland ones; an X server of sway's own would
            # only slow the start.
            f.write("xwayland disable\n")
        if os.geteuid() == 0:
            os.chown(config, self.uid, self.gid)
        env.update(WLR_BACKENDS="x11", WLR_RENDERER="pixman", WLR_X11_OUTPUTS="1")
        return ["sway", "-c", config]

    def _command_weston(self, env):
        self.socket = "wayland-shucks"
        w, h = self.size
        return ["weston", "--backend=x11-backend.so", f"--socket={self.socket}",
                f"--width={w}", f"--height={h}", "--use-pixman", "--idle-time=0"]

    def _command_kwin(self, env):
        # The installed binary carries a file capability that is refused
        # here; a plain copy runs.
        binary = os.path.join(self.home, "kwin_wayland")
        installed = shutil.which("kwin_wayland")
        if not installed:
            raise Failure("kwin_wayland is not installed (Debian package kwin-wayland)")
        shutil.copy(installed, binary)
        if os.geteuid() == 0:
            os.chown(binary, self.uid, self.gid)
        self.socket = "wayland-shucks"
        env["KWIN_COMPOSE"] = "Q"
        w, h = self.size
        return ["dbus-run-session", "--", binary, "--x11-display", self.xvfb_display,
                "--socket", self.socket, "--width", str(w), "--height", str(h)]

    def _wait_ready(self):
        def ready():
            if self.proc.poll() is not None:
                raise Failure(f"{self.kind} ended with status {self.proc.returncode} at start-"
                              f"up:\n{self.log_tail()}")
            if self.kind == "sway":
                sockets = sorted(glob.glob(os.path.join(self.runtime_dir, "wayland-[0-9]*")))
                sockets = [s for s in sockets if not s.endswith(".lock")]
                ipc = glob.glob(os.path.join(self.runtime_dir, "sway-ipc.*.sock"))
                if not sockets or not ipc:
                    return None
                self.socket = os.path.basename(sockets[0])
                self.swaysock = ipc[0]
            elif not os.path.exists(os.path.join(self.runtime_dir, self.socket)):
                return None
            return self._output_window()
        try:
            self.window = poll(f"{self.kind} to start", ready, self.start_timeout, 0.1)
        except Failure as e:
            raise Failure(f"{e}\n{self.log_tail()}")
        self.env = self._client_env()
        geometry = self._geometry(self.window)
        self.origin = geometry[:2]
        if tuple(geometry[2:4]) != self.size:
            raise Failure(f"{self.kind}'s output is {geometry[2]}x{geometry[3]}, not "
                          f"{self.size[0]}x{self.size[1]}")
        if self.kind == "sway":
            # The IPC socket shows up before the output is configured.
            poll("sway's output", lambda: self.outputs(), 10, 0.1)

    def _x(self, *args):
        return subprocess.run(list(args), env=dict(os.environ, DISPLAY=self.xvfb_display),
                              capture_output=True, text=True, timeout=30).stdout

    def _geometry(self, wid):
        out = self._x("xwininfo", "-id", str(wid))
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        try:
            return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                    int(values["Width"]), int(values["Height"]),
                    values.get("Map State") == "IsViewable")
        except (KeyError, ValueError):
            return None

    def _output_window(self):
        """The compositor's window in the Xvfb: the root's one mapped child."""
        out = self._x("xwininfo", "-root", "-children")
        for line in out.splitlines():
            word = line.strip().split(" ", 1)[0]
            if word.startswith("0x"):
                g = self._geometry(int(word, 16))
                if g and g[4] and g[2] >= 100:
                    return int(word, 16)
        return None

    def _stop(self):
        # Clients first: one that outlives its compositor only complains.
        for p in getattr(self, "_clients", []):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(3)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self.proc is not None and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        if self.proc is not None:
            # Whatever it left in its session (a bus daemon) goes too.
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            if self.proc.poll() is None:
                self.proc.wait()
        if self.xvfb is not None:
            self.xvfb.__exit__(None, None, None)
            self.xvfb = None
        if self.work is not None:
            shutil.rmtree(self.work, ignore_errors=True)
            self.work = None

    def log_tail(self, lines=15):
        try:
            with open(self.log_path, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except (OSError, TypeError):
            return ""

    def alive(self):
        if self.proc is None or self.proc.poll() is not None:
            raise Failure(f"{self.kind} has ended:\n{self.log_tail()}")

    # ---- clients

    def _client_env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                            "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "SWAYSOCK",
                            "QT_QPA_PLATFORMTHEME", "XDG_SESSION_TYPE")
               and not k.startswith("XDG_")}
        env.update(WAYLAND_DISPLAY=self.socket, XDG_RUNTIME_DIR=self.runtime_dir,
                   HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_SESSION_TYPE="wayland", QT_QPA_PLATFORM="wayland")
        if self.swaysock:
            env["SWAYSOCK"] = self.swaysock
        return env

    def user_dir(self, name, source=None):
        """A new folder `name` in the compositor's scratch space that its user
        owns (a copy of the folder `source`, when given), for a client's
        working directory or its output. Gone when the compositor stops."""
        path = os.path.join(self.work, name)
        if source is not None:
            shutil.copytree(source, path)
        else:
            os.mkdir(path)
        if os.geteuid() == 0:
            for root, dirs, files in os.walk(path):
                for n in [root] + [os.path.join(root, d) for d in dirs] + \
                        [os.path.join(root, f) for f in files]:
                    os.lchown(n, self.uid, self.gid)
        return path

    def popen(self, args, env=None, **kwargs):
        """Starts a Wayland client as the compositor's user with c.env (and
        `env`'s additions); ended when the compositor stops, if still up."""
        full = dict(self.env, **(env or {}))
        proc = subprocess.Popen(self.command_prefix + list(args), env=full, **kwargs)
        self._clients = getattr(self, "_clients", []) + [proc]
        return proc

    # ---- input

    def focus(self):
        """Gives the compositor's X window the keyboard focus in the Xvfb,
        so that keys typed with xdotool reach the compositor."""
        self.alive()
        self._x("xdotool", "windowfocus", "--sync", str(self.window))

    # ---- sway's view of its windows

    def swaymsg(self, *args):
        """swaymsg's answer, parsed from JSON (sway only)."""
        if self.kind != "sway":
            raise Failure(f"swaymsg needs sway, not {self.kind}")
        out = subprocess.run(self.command_prefix + ["swaymsg", "-r", *args], env=self.env,
                             capture_output=True, text=True, timeout=30)
        if out.returncode != 0:
            raise Failure(f"swaymsg {' '.join(args)}: {out.stderr.strip() or out.stdout}")
        return json.loads(out.stdout)

    def outputs(self):
        return self.swaymsg("-t", "get_outputs")

    def views(self):
        """sway's windows, each a dict of the tree's node: name (title),
        app_id, rect (in output coordinates), floating, fullscreen_mode,
        focused, pid."""
        found = []

        def walk(node, floating):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(dict(node, floating=floating))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)
        walk(self.swaymsg("-t", "get_tree"), False)
        return found


if __name__ == "__main__":
    # By hand: python3 compositors.py KIND [SECONDS] starts one, prints what a
    # client needs and takes a screenshot.
    import sys
    kind = sys.argv[1] if len(sys.argv) > 1 else "mutter"
    with Compositor(kind) as c:
        print(f"{kind}: X {c.xvfb_display}, output at {c.origin} {c.size}, "
              f"socket {c.socket} in {c.runtime_dir}")
        time.sleep(float(sys.argv[2]) if len(sys.argv) > 2 else 1)

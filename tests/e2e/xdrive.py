# SPDX-License-Identifier: MIT
"""Drives a program on a private X server the way a player would: real pointer
and key events through XTEST (xdotool), windows found by their titles, and
screenshots read back pixel by pixel. Shared by the end-to-end and install
tests; standard library only."""

import os
import re
import select
import shutil
import signal
import subprocess
import time

CONVERT = "/usr/bin/convert"  # ImageMagick's own; another one may come first on PATH


class Failure(Exception):
    pass


def poll(what, probe, timeout, interval=0.05):
    """Calls probe() until it returns something truthy, at most `timeout`
    seconds; returns that value or raises Failure naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


# The displays the tests' X servers may take, as "FIRST-LAST" (both
# included). Unset, each server takes the lowest free display; on a machine
# shared with other people's servers, a range of displays nobody else uses
# keeps the tests off theirs.
DISPLAYS_VARIABLE = "SHUCKS_X_DISPLAYS"


def display_range(value):
    """The display numbers a SHUCKS_X_DISPLAYS value names, or None when it
    is unset or empty (any free display)."""
    if not value:
        return None
    first, dash, last = value.partition("-")
    if not (first.isdigit() and (not dash or last.isdigit())):
        raise Failure(f"{DISPLAYS_VARIABLE}={value!r}: expected FIRST-LAST, e.g. 100-199")
    first, last = int(first), int(last) if dash else int(first)
    if last < first:
        raise Failure(f"{DISPLAYS_VARIABLE}={value!r}: the range is empty")
    return range(first, last + 1)


class Xvfb:
    """A private X server. Xvfb reports its display number once it accepts
    connections; it picks a free one itself, or the test tries the numbers of
    SHUCKS_X_DISPLAYS in turn (a taken one makes that server give up at
    once), so servers started together never collide."""

    def __init__(self, size="1024x768x24"):
        self.size = size
        self.proc = None
        self.display = None

    def __enter__(self):
        numbers = display_range(os.environ.get(DISPLAYS_VARIABLE))
        for number in numbers if numbers is not None else [None]:
            if number is not None and (os.path.exists(f"/tmp/.X{number}-lock") or
                                       os.path.exists(f"/tmp/.X11-unix/X{number}")):
                continue
            proc, display = self._start(number)
            if display is not None:
                self.proc, self.display = proc, display
                return self
        if numbers is None:
            raise Failure("no X server could be started")
        raise Failure(f"no X server could be started on a display of "
                      f"{DISPLAYS_VARIABLE}={os.environ[DISPLAYS_VARIABLE]}")

    def _start(self, number):
        # -noreset: the server otherwise resets itself whenever its last
        # client leaves (every xdotool call is a client), and a program
        # connecting during a reset is turned away.
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb"] + ([f":{number}"] if number is not None else []) +
            ["-displayfd", str(write_end), "-screen", "0", self.size, "-nolisten", "tcp",
             "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        reported = b""
        deadline = time.monotonic() + 10
        try:
            while not reported.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([read_end], [], [], 0.1)
                if ready:
                    chunk = os.read(read_end, 16)
                    if not chunk:
                        break
                    reported += chunk
        finally:
            os.close(read_end)
        if not reported.strip().isdigit():
            stop(proc)
            return None, None
        return proc, ":" + reported.strip().decode()

    def __exit__(self, *exc):
        if self.proc is not None:
            stop(self.proc)
        return False


def stop(proc, grace=3.0):
    """Ends a process we started, and waits for it."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Shot:
    """One screenshot: the PNG kept on disk and its RGB pixels."""

    def __init__(self, path, width, height, rgb):
        self.path, self.width, self.height, self.rgb = path, width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def fraction(self, rect, colour, tolerance=8):
        """Share of the pixels in rect (x, y, w, h) within `tolerance` of colour."""
        x0, y0, w, h = rect
        hits = 0
        for y in range(y0, y0 + h):
            row = 3 * (y * self.width + x0)
            for i in range(row, row + 3 * w, 3):
                if all(abs(self.rgb[i + c] - colour[c]) <= tolerance for c in range(3)):
                    hits += 1
        return hits / float(w * h)

    def read_text(self, rect, scale=3):
        """The text in rect, read by OCR (tesseract) from the screenshot
        enlarged `scale` times; one string per line, blank lines left out."""
        x, y, w, h = rect
        png = subprocess.run([CONVERT, self.path, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                              "-resize", f"{scale * 100}%", "-colorspace", "Gray", "png:-"],
                             capture_output=True, check=True, timeout=30).stdout
        # One thread: several tesseracts at once, each spinning on all cores,
        # slow one another down a hundredfold.
        env = dict(os.environ, OMP_THREAD_LIMIT="1")
        try:
            out = subprocess.run(["tesseract", "-", "-", "--psm", "6"], input=png, env=env,
                                 capture_output=True, check=True, timeout=60).stdout
        except (subprocess.SubprocessError, OSError) as e:
            raise Failure(f"reading the text of {self.path}: {e}")
        return [line.strip() for line in out.decode("utf-8", "replace").splitlines()
                if line.strip()]

    def darkest(self, rect):
        x0, y0, w, h = rect
        return min(sum(self.pixel(x, y)) // 3
                   for y in range(y0, y0 + h) for x in range(x0, x0 + w))


class Screen:
    """The X display: windows, input, screenshots."""

    def __init__(self, display, shots_dir):
        self.env = dict(os.environ, DISPLAY=display)
        self.shots_dir = shots_dir
        os.makedirs(shots_dir, exist_ok=True)
        self.width, self.height = self._root_size()

    def run(self, *args, check=True):
        result = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                                timeout=30)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def _root_size(self):
        out = self.run("xwininfo", "-root")
        w = int(re.search(r"Width: (\d+)", out).group(1))
        h = int(re.search(r"Height: (\d+)", out).group(1))
        return w, h

    # ---- windows

    def visible(self, title):
        """Ids of the mapped windows whose title is exactly `title`."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name",
                       "^" + re.escape(title) + "$", check=False)
        return [int(line) for line in out.split()]

    def geometry(self, wid):
        """(x, y, width, height, mapped) of a window, its client area on screen."""
        out = self.run("xwininfo", "-id", str(wid), check=False)
        if "Absolute upper-left X" not in out:
            return None
        num = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return (num("Absolute upper-left X"), num("Absolute upper-left Y"),
                num("Width"), num("Height"), "IsViewable" in out)

    def wait_window(self, title, timeout=30):
        wid = poll(f'window "{title}"', lambda: self.visible(title), timeout)[0]
        return wid, self.geometry(wid)

    def wait_gone(self, title, timeout=30):
        poll(f'window "{title}" to close', lambda: not self.visible(title), timeout)

    def mapped_children(self):
        """Geometries of the root's mapped children (menus and other popups
        have no title of their own)."""
        out = self.run("xwininfo", "-root", "-children")
        found = []
        for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", out, re.M):
            g = self.geometry(int(m.group(1), 16))
            if g and g[4]:
                found.append((int(m.group(1), 16), g))
        return found

    # ---- input (XTEST)

    def move(self, x, y):
        self.run("xdotool", "mousemove", str(int(x)), str(int(y)))

    def click(self, x, y):
        self.run("xdotool", "mousemove", str(int(x)), str(int(y)), "click", "1")

    def drag(self, start, end, steps=12):
        """Presses on start, moves in steps to end, releases there."""
        (x0, y0), (x1, y1) = start, end
        self.run("xdotool", "mousemove", str(x0), str(y0), "mousedown", "1")
        for i in range(1, steps + 1):
            time.sleep(0.02)
            self.move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
        time.sleep(0.05)
        self.run("xdotool", "mouseup", "1")

    def key(self, name):
        self.run("xdotool", "key", name)

    # ---- screenshots

    def grab(self, name=None):
        """Screenshot of the whole screen; kept under `name`.png when named."""
        path = os.path.join(self.shots_dir, (name or "_last") + ".png")
        self.run("import", "-window", "root", path)
        rgb = subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True, timeout=30).stdout
        if len(rgb) != 3 * self.width * self.height:
            raise Failure(f"screenshot {path} has {len(rgb)} bytes of RGB")
        return Shot(path, self.width, self.height, rgb)

    def wait_shot(self, name, what, accept, timeout=30):
        """Screenshots until accept(shot) holds; the accepted one is kept as
        `name`.png, the last refused one as well when time runs out."""
        last = [None]

        def probe():
            shot = self.grab("_polling")
            last[0] = shot
            return shot if accept(shot) else None

        try:
            shot = poll(what, probe, timeout, interval=0.1)
        except Failure:
            if last[0] is not None:
                shutil.copy(last[0].path, os.path.join(self.shots_dir, name + ".failed.png"))
            raise
        final = os.path.join(self.shots_dir, name + ".png")
        shutil.copy(shot.path, final)
        shot.path = final
        return shot

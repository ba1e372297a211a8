#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program itself, started on a private X server in a folder where every
run-time file is damaged the same way, once per kind of damage, and driven by
real pointer and key events: it must show each of its windows, close each on
its OK, answer a drop with its message box, end cleanly, play nothing, and
read nothing from outside its folder. Next to the damaged files lie links,
named like them but in capitals, to good copies elsewhere; the lookup that
forgives case must not follow them out. A first run with good files shows
that each check sees a picture or a sound when there is one. Two more runs
take files that pass as what they are but cost the most (a 1 Hz wave, a
letter under 16 M accents as help text), and good files with no sound
device, where the game says once that sound is unavailable.

Usage: real_program_test.py GAME DATA_DIR ARTEFACT_DIR [KIND...]
Screenshots, the program's output and its trace of opened files stay in
ARTEFACT_DIR/<kind>."""

import os
import pwd
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from table_view import (ALERT, GREY, TABLE, MenuBar, button_centre, centre, deck_rect,  # noqa: E402
                        find_button, px, shows_card)
from xdrive import Failure, Screen, Xvfb, poll  # noqa: E402

CUES_HEADER = os.path.join(HERE, "..", "..", "src", "game", "cues.h")
OTHER_FILES = ["shucks!.hep", "aboutshu.bmp", "artifct.bmp"]

KINDS = [
    "valid",
    "empty",
    "truncated header",
    "wrong magic",
    "huge declared sizes",
    "directory",
    "no read permission",
    "10 MB of random bytes",
    "links out of the folder",
    "costly contents",
    "no sound device",
]

# Good files, played where ALSA's default device names one that exists
# nowhere: the game must say once that sound is unavailable, and nothing of
# what the audio library itself would print for every cue.
NO_DEVICE_CONF = 'pcm.!default { type plug slave.pcm "shucks_no_such_device" }\n'
UNAVAILABLE = "sound is unavailable"

# Where a Qt program on Debian may legitimately look: its libraries, fonts,
# locale, X and icon data, and the kernel's own files.
SYSTEM_PLACES = ["/usr/", "/etc/", "/proc/", "/sys/", "/dev/", "/var/cache/fontconfig/",
                 "/var/lib/dbus/"]


def runtime_files():
    with open(CUES_HEADER) as f:
        waves = re.findall(r'"([^"/]+\.wav)"', f.read())
    if not waves:
        raise Failure(f"no wave names found in {CUES_HEADER}")
    return waves + OTHER_FILES


# ---------------------------------------------------------------- damage

def riff_with_huge_sizes(good):
    """The wave with its RIFF size and its data chunk's size far beyond the file."""
    b = bytearray(good)
    struct.pack_into("<I", b, 4, 0xFFFFFFF0)
    at = 12
    while at + 8 <= len(b):
        tag, size = bytes(b[at:at + 4]), struct.unpack_from("<I", b, at + 4)[0]
        if tag == b"data":
            struct.pack_into("<I", b, at + 4, 0xFFFFFFF0)
            return bytes(b[:at + 8 + 4096])
        at += 8 + size + (size & 1)
    raise Failure("a good wave without a data chunk")


def bitmap_with_huge_sizes(good):
    b = bytearray(good[:54 + 4096])
    struct.pack_into("<I", b, 2, 0xFFFFFFFF)     # file size
    struct.pack_into("<i", b, 18, 1000000)       # width
    struct.pack_into("<i", b, 22, 1000000)       # height
    struct.pack_into("<I", b, 34, 0xFFFFFFF0)    # image size
    return bytes(b)


def huge(name, good):
    if name.endswith(".wav"):
        return riff_with_huge_sizes(good)
    if name.endswith(".bmp"):
        return bitmap_with_huge_sizes(good)
    # A text declares no sizes; its counterpart is one line far longer than
    # any window, with no place to break it.
    return b"x" * (256 * 1024)


def costly(name, good):
    """Files that pass as what they are but cost the most to handle: a wave
    at 1 Hz (half an hour of sound in 2 044 bytes), one letter with 16 M
    accents as the help text, a bitmap whose pixels are said to be JPEG."""
    if name.endswith(".wav"):
        fmt = struct.pack("<HHIIHH", 1, 1, 1, 1, 1, 8)
        data = bytes(random.Random(7).randbytes(2000))
        body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
            struct.pack("<I", len(data)) + data
        return b"RIFF" + struct.pack("<I", len(body)) + body
    if name.endswith(".bmp"):
        b = bytearray(good)
        struct.pack_into("<I", b, 30, 4)
        return bytes(b)
    return b"a" + "\u0301".encode() * (16 * 1024 * 1024)


def lay_out(kind, run_dir, outside, good):
    """Fills run_dir with the run-time files damaged as `kind` says, plus the
    capitalised links to the good copies in `outside`."""
    noise = None
    for name, content in good.items():
        path = os.path.join(run_dir, name)
        if kind in ("valid", "no sound device"):
            write(path, content)
        elif kind == "empty":
            write(path, b"")
        elif kind == "truncated header":
            write(path, content[:10])
        elif kind == "wrong magic":
            write(path, b"JUNK" + content[4:])
        elif kind == "huge declared sizes":
            write(path, huge(name, content))
        elif kind == "directory":
            os.mkdir(path)
        elif kind == "no read permission":
            write(path, content)
            os.chmod(path, 0)
        elif kind == "10 MB of random bytes":
            # One file of noise under every name: the same bytes, no ten copies.
            if noise is None:
                noise = path
                write(path, random.Random(1234).randbytes(10 * 1024 * 1024))
            else:
                os.link(noise, path)
        elif kind == "links out of the folder":
            os.symlink(os.path.join(outside, name), path)
        elif kind == "costly contents":
            write(path, costly(name, content))
        else:
            raise Failure(f"unknown kind of damage {kind!r}")
        os.symlink(os.path.join(outside, name), os.path.join(run_dir, name.upper()))


def write(path, content):
    with open(path, "wb") as f:
        f.write(content)
    os.chmod(path, 0o644)


# ---------------------------------------------------------------- screen

def grey_share(shot, rect, skip):
    """Share of window grey in rect, the button's rectangle `skip` left out."""
    _, _, w, h = rect
    total = w * h - skip[2] * skip[3]
    grey = shot.fraction(rect, GREY, 4) * w * h - shot.fraction(skip, GREY, 4) * skip[2] * skip[3]
    return grey / total


# ---------------------------------------------------------------- one run

def drive(screen, proc, pictures):
    """Start-up to exit. `pictures` says whether the about and farewell
    pictures are expected (good files) or not (damaged ones)."""

    def alive():
        if proc.poll() is not None:
            raise Failure(f"the game ended early with status {proc.returncode}")
        return True

    def picture_judged(rect, skip, name):
        # The window's first paint already holds its picture, so a window all
        # grey stays so; the verdict is taken once it is painted either way.
        def probe():
            alive()
            s = screen.grab("_polling")
            # Mapped but not yet painted, the window is still black; its OK
            # button is drawn by the first paint, so wait for the button.
            if s.fraction(skip, (0, 0, 0), 4) > 0.9:
                return None
            share = grey_share(s, rect, skip)
            return (s, share) if share > 0.97 or share < 0.5 else None

        shot, share = poll(f"the {name} window painted", probe, 20, 0.1)
        shutil.copy(shot.path, os.path.join(screen.shots_dir, name + ".png"))
        if (share < 0.5) != pictures:
            raise Failure(f"the {name} window shows {'no ' if pictures else ''}picture "
                          f"({share:.0%} window grey)")

    # The about window first, alone.
    _, g = screen.wait_window("About Shucks", 60)
    if screen.visible("Shucks Solitaire"):
        raise Failure("the main window is up before the about window was closed")
    ok = (3720, 4080, 495, 315)
    picture = (g[0] + px(120), g[1] + px(120), px(5535), px(6345))
    button = (g[0] + px(ok[0]), g[1] + px(ok[1]), px(ok[2]), px(ok[3]))
    picture_judged(picture, button, "about")
    screen.click(*button_centre(g, ok))
    screen.wait_gone("About Shucks", 15)

    screen.wait_window("Shucks Solitaire", 30)
    screen.move(screen.width - 5, screen.height - 5)
    shot = screen.wait_shot("table", "the table",
                            lambda s: alive() and s.pixel(s.width - 20, s.height // 2) == TABLE)
    menus = MenuBar(screen, shot)
    top = menus.top

    menus.choose("Game", 0, 3)
    screen.move(screen.width - 5, screen.height - 5)
    screen.wait_shot("dealt", "the first card dealt",
                     lambda s: alive() and shows_card(s, deck_rect(top)), 20)

    # A drop on the bare table: the siren (a bad file here) and the box.
    bare = (screen.width - 120, top + (screen.height - top) // 2)
    screen.drag(centre(deck_rect(top)), bare)
    _, g = screen.wait_window(ALERT, 10)
    shot = screen.grab("alert")
    screen.click(*find_button(shot, g))
    screen.wait_gone(ALERT, 10)

    # Paused by a key, Help opens over the table and closes on its OK.
    screen.move(screen.width - 5, screen.height - 5)
    screen.key("space")
    menus.wait("paused", True, "the menus enabled by a key press", 20)
    screen.click(*menus.titles["Help"])
    _, g = screen.wait_window("Shucks! Help ", 30)
    screen.grab("help")
    screen.click(*button_centre(g, (3180, 4920, 615, 315)))
    screen.wait_gone("Shucks! Help ", 15)
    menus.wait("after-help", False, "the game resumed after the help window", 20)

    screen.key("space")
    menus.wait("paused-again", True, "the menus enabled by a key press", 20)
    menus.choose("Game", 2, 3)
    wid, _ = screen.wait_window("Shucks!", 30)
    poll("the farewell window to fill the screen",
         lambda: alive() and (screen.geometry(wid) or (0,) * 4)[2:4] ==
         (screen.width, screen.height), 10)
    g = screen.geometry(wid)
    ok = (3360, 6420, 615, 315)
    picture = (g[0] + px(1140), g[1], px(6750), px(6900) - 40)
    button = (g[0] + px(ok[0]), g[1] + px(ok[1]), px(ok[2]), px(ok[3]))
    picture_judged(picture, button, "farewell")
    screen.click(*button_centre(g, ok))
    try:
        status = proc.wait(30)
    except subprocess.TimeoutExpired:
        raise Failure("the game did not end within 30 s of the farewell window's OK")
    if status != 0:
        raise Failure(f"the game ended with status {status}")


def end_group(proc):
    """Ends the game, and the tracer around it, if still running."""
    if proc.poll() is None:
        for sig, grace in ((signal.SIGTERM, 3), (signal.SIGKILL, 10)):
            try:
                os.killpg(proc.pid, sig)
            except ProcessLookupError:
                break
            try:
                proc.wait(grace)
                break
            except subprocess.TimeoutExpired:
                pass


def loud(recording):
    """Whether the disk audio driver wrote anything but zeros."""
    if not os.path.exists(recording):
        return False
    with open(recording, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                return False
            if block.count(0) != len(block):
                return True


# The folder an open starts from is the working directory (AT_FDCWD) or an
# open folder, both shown with their paths by strace -y.
OPEN = re.compile(r'^\d+ +openat\((?:AT_FDCWD|\d+)<([^>]*)>, "([^"]*)", [^)]*\) = (-?\d+)'
                  r'(?:<([^>]*)>)?')


def opened_outside(trace, allowed, outside):
    """Files the trace shows opened in no allowed place (by the path they
    resolved to), and any attempt at all on the good copies outside."""
    bad = []
    with open(trace, errors="replace") as f:
        for line in f:
            m = OPEN.match(line)
            if not m:
                continue
            cwd, asked, fd, real = m.groups()
            wanted = os.path.normpath(os.path.join(cwd, asked))
            if wanted.startswith(outside + "/") or (real or "").startswith(outside + "/"):
                bad.append(line.strip())
            elif int(fd) >= 0 and real is not None and \
                    not any(real == a.rstrip("/") or real.startswith(a) for a in allowed):
                bad.append(line.strip())
    return bad


def run_kind(kind, screen, game, good, out, strace, as_user):
    work = tempfile.mkdtemp(prefix="shucks-bad-")
    proc = None
    try:
        os.chmod(work, 0o755)
        run_dir, outside = os.path.join(work, "run"), os.path.join(work, "outside")
        home, audio = os.path.join(work, "home"), os.path.join(work, "audio")
        for d in (run_dir, outside, home, audio):
            os.mkdir(d, 0o755)
        for name, content in good.items():
            write(os.path.join(outside, name), content)
        lay_out(kind, run_dir, outside, good)
        runtime_dir = os.path.join(home, "runtime")
        os.mkdir(runtime_dir, 0o700)
        if as_user is not None:
            for d in (home, runtime_dir, audio):
                os.chown(d, as_user.pw_uid, as_user.pw_gid)
        recording = os.path.join(audio, "cues.raw")
        trace = os.path.join(out, "openat.trace")

        # LeakSanitizer cannot stop a traced process to look for leaks.
        asan = "strict_string_checks=0:abort_on_error=1:detect_leaks=" + ("0" if strace else "1")
        # A session bus that is not there: with none named at all, D-Bus
        # starts one for the X display (dbus-launch, where installed), whose
        # daemon outlives the game, and strace, which follows it too, would
        # wait for it rather than end with the game.
        env = dict(screen.env, QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=recording, HOME=home, XDG_RUNTIME_DIR=runtime_dir,
                   ASAN_OPTIONS=asan,
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(home, "no-bus"))
        good_files = kind in ("valid", "no sound device")
        if kind == "no sound device":
            conf = os.path.join(home, "asound.conf")
            with open(conf, "w") as f:
                f.write(NO_DEVICE_CONF)
            env.update(SDL_AUDIODRIVER="alsa", ALSA_CONFIG_PATH=conf)
        cmd = [game]
        if as_user is not None:
            # Root reads a file whatever its permission bits say.
            cmd = ["setpriv", f"--reuid={as_user.pw_uid}", f"--regid={as_user.pw_gid}",
                   "--clear-groups", "--"] + cmd
        if strace:
            cmd = [strace, "-f", "-qq", "-y", "--seccomp-bpf", "-e", "trace=openat",
                   "-o", trace] + cmd
        started = time.monotonic()
        with open(os.path.join(out, "game.log"), "w") as log:
            proc = subprocess.Popen(cmd, cwd=run_dir, env=env, stdout=log,
                                    stderr=subprocess.STDOUT, start_new_session=True)
            drive(screen, proc, pictures=good_files)
        took = time.monotonic() - started

        with open(os.path.join(out, "game.log"), errors="replace") as f:
            reports = [line.strip() for line in f
                       if "runtime error:" in line or "Sanitizer" in line]
        if reports:
            raise Failure("sanitizer reports: " + "; ".join(reports[:3]))
        with open(os.path.join(out, "game.log"), errors="replace") as f:
            said = [line.strip() for line in f if UNAVAILABLE in line or "ALSA lib" in line]
        if kind == "no sound device" and (len(said) != 1 or UNAVAILABLE not in said[0]):
            raise Failure(f"expected one line saying sound is unavailable, got {said[:4]}")
        if kind != "no sound device" and said:
            raise Failure(f"sound said to be unavailable with the disk driver: {said[0]}")
        heard = loud(recording)
        if heard:
            shutil.copy(recording, os.path.join(out, "cues.raw"))
        if heard != (kind == "valid"):
            raise Failure("the recording holds " + ("sound" if heard else "only silence"))
        if strace:
            allowed = SYSTEM_PLACES + [run_dir + "/", home + "/", recording,
                                       os.path.dirname(os.path.abspath(game)) + "/"]
            bad = opened_outside(trace, allowed, outside)
            if bad:
                raise Failure(f"{len(bad)} files opened outside the folder, first: {bad[0]}")
            if kind == "valid" and not any(os.path.join(run_dir, "aboutshu.bmp") in line
                                           for line in open(trace, errors="replace")):
                raise Failure("the trace does not show the about picture read from the folder")
        return took
    finally:
        if proc is not None:
            end_group(proc)
        for root, dirs, files in os.walk(work):
            for n in dirs + files:
                p = os.path.join(root, n)
                if not os.path.islink(p):
                    os.chmod(p, 0o700)
        shutil.rmtree(work, ignore_errors=True)


def main():
    game, data_dir, out = (os.path.abspath(p) for p in sys.argv[1:4])
    kinds = sys.argv[4:] or KINDS
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    good = {}
    for name in runtime_files():
        with open(os.path.join(data_dir, name), "rb") as f:
            good[name] = f.read()
    strace = shutil.which("strace")
    if not strace:
        print("strace not installed: the opened files are not checked")
    else:
        # A container may forbid tracing; the rest of the checks still hold.
        probe = subprocess.run([strace, "-f", "-qq", "-e", "trace=openat", "-o", os.devnull,
                                "true"], capture_output=True, text=True, timeout=30)
        if probe.returncode != 0:
            print(f"strace cannot trace here ({probe.stderr.strip()}): "
                  "the opened files are not checked")
            strace = None
    as_user = pwd.getpwnam("nobody") if os.geteuid() == 0 else None

    failures = []
    with Xvfb("1024x768x24") as x:
        for kind in kinds:
            kind_out = os.path.join(out, kind.replace(" ", "-"))
            os.makedirs(kind_out)
            screen = Screen(x.display, kind_out)
            try:
                took = run_kind(kind, screen, game, good, kind_out, strace, as_user)
                print(f"{kind}: passed in {took:.1f} s")
            except Failure as e:
                print(f"{kind}: FAILED: {e} (artefacts in {kind_out})")
                failures.append(kind)
            sys.stdout.flush()
    if failures:
        print(f"FAILED for: {', '.join(failures)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

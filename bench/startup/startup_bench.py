#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Start-up of the game against a minimal Qt 6 window, on a private Xvfb.

For each program: the time from process start (fork) to the mapping of its
first window (the game's about window, the minimal window), and its peak
resident memory (VmHWM) at that moment, measured by startup-map-watch.
Reports the medians and their ratios to the minimal window's; exits 1 when
the game takes more than 1.1 times as long or 1.1 times as much memory.

Both programs start with a private session bus up, as on every desktop.
Without one, a Qt program that asks for the bus has the D-Bus library run
dbus-launch, which starts a bus of its own (the game never does): the
minimal window would then be timed with a whole bus start-up of its own.

With --accessibility the desktop's accessibility bus is up as well
(at-spi-bus-launcher, as the accessibility tests start it) and Qt's
accessibility switched on: the figures are reported, the targets are for a
start without it.

Usage: startup_bench.py BUILD_DIR DATA_DIR [--runs N] [--accessibility]
(bench/startup/run.sh builds an optimised tree and calls this.)"""

import argparse
import contextlib
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "a11y"))
from bus import AccessibilityBus, SessionBus  # noqa: E402
from xdrive import Xvfb  # noqa: E402

TIME_TARGET = 1.1
MEMORY_TARGET = 1.1


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor() or "unknown"


def measure(watch, title, program, cwd, env):
    out = subprocess.run([watch, title, "60", program], cwd=cwd, env=env, capture_output=True,
                         text=True, timeout=90)
    if out.returncode != 0:
        raise SystemExit(f"{program}: {out.stderr.strip()}")
    ms, peak, _ = out.stdout.split()
    return float(ms), int(peak)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("data")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--accessibility", action="store_true")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    game = os.path.join(build, "src", "ui", "shucks-solitaire")
    minimal = os.path.join(build, "bench", "startup", "startup-minimal-window")
    watch = os.path.join(build, "bench", "startup", "startup-map-watch")
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    build_type = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", cache, re.M).group(1)
    if re.search(r"^SHUCKS_SANITIZE:BOOL=ON$", cache, re.M):
        print("warning: a sanitized build; its figures say nothing about the product")

    work = tempfile.mkdtemp(prefix="shucks-startup-")
    try:
        run_dir = os.path.join(work, "run")
        shutil.copytree(args.data, run_dir)
        with Xvfb("1024x768x24") as x, contextlib.ExitStack() as stack:
            desktop = AccessibilityBus if args.accessibility else SessionBus
            env = dict(stack.enter_context(desktop(x.display)).env, DISPLAY=x.display,
                       QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="dummy")
            if args.accessibility:
                env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            programs = [("game", "About Shucks", game), ("minimal", "Minimal Window", minimal)]
            results = {name: [] for name, _, _ in programs}
            # One run each unmeasured, so both start with warm file caches.
            for name, title, program in programs:
                measure(watch, title, program, run_dir, env)
            for i in range(args.runs):
                # Alternate the order so that neither always follows the other.
                for name, title, program in (programs if i % 2 == 0 else programs[::-1]):
                    results[name].append(measure(watch, title, program, run_dir, env))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    med = {name: (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
           for name, runs in results.items()}
    t_ratio = med["game"][0] / med["minimal"][0]
    m_ratio = med["game"][1] / med["minimal"][1]
    print(f"machine: {os.cpu_count()} CPUs, {cpu_model()}; build type {build_type or 'none'}; "
          f"{args.runs} runs each" + ("; accessibility on" if args.accessibility else ""))
    for name in ("game", "minimal"):
        times = sorted(r[0] for r in results[name])
        print(f"{name:8s} to first window mapped: median {med[name][0]:7.1f} ms "
              f"(min {times[0]:.1f}, max {times[-1]:.1f}); peak RSS median "
              f"{med[name][1] / 1024:6.1f} MiB")
    if args.accessibility:
        print(f"time ratio   {t_ratio:.2f}, memory ratio {m_ratio:.2f} (accessibility on: "
              f"no target)")
        return 0
    ok_t, ok_m = t_ratio <= TIME_TARGET, m_ratio <= MEMORY_TARGET
    print(f"time ratio   {t_ratio:.2f} (target <= {TIME_TARGET}): {'met' if ok_t else 'MISSED'}")
    print(f"memory ratio {m_ratio:.2f} (target <= {MEMORY_TARGET}): {'met' if ok_m else 'MISSED'}")
    return 0 if ok_t and ok_m else 1


if __name__ == "__main__":
    sys.exit(main())

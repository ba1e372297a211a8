#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game and the yardstick optimised (build/bench, or $BUILD) and runs
# the start-up benchmark. Extra arguments go to startup_bench.py (--runs N).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD:-build/bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHUCKS_TESTS=ON >/dev/null
cmake --build "$build" --target shucks-solitaire startup-minimal-window startup-map-watch
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
exec "$python" bench/startup/startup_bench.py "$build" data "$@"

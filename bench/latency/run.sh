#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game, the lab and the probe optimised (build/bench, or $BUILD)
# and runs the drop-latency benchmark. Extra arguments go to
# latency_bench.py (--games N, --seed S).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD:-build/bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHUCKS_TESTS=ON >/dev/null
cmake --build "$build" --target shucks-solitaire shucks-lab drop-probe
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
exec "$python" bench/latency/latency_bench.py "$build" data "$@"

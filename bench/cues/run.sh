#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game and the probe optimised (build/bench, or $BUILD) and runs
# the cue benchmark on its own sound servers. Extra arguments go to
# cues_bench.py (--runs N, --refusals N, --paths P,P, --load).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD:-build/bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHUCKS_TESTS=ON >/dev/null
cmake --build "$build" --target shucks-solitaire cue-probe open-cue shucks-lab
exec /usr/bin/python3 bench/cues/cues_bench.py "$build" data "$@"

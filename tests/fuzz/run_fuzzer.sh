#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run_fuzzer.sh FUZZER SEEDS WORK ARTIFACTS SECONDS MAX_LEN
# Runs every seed (the committed corpus, which keeps the inputs of past
# faults), then fuzzes for SECONDS, with FUZZER.dict beside this script as
# its dictionary when there is one. New inputs go to WORK, never into the
# source tree; a crashing input is kept in ARTIFACTS and its path printed.
set -u
fuzzer=$1 seeds=$2 work=$3 artifacts=$4 seconds=$5 max_len=$6
# Some fuzzers work inside a scratch folder of their own: absolute paths only.
fuzzer=$(realpath -m "$fuzzer") seeds=$(realpath -m "$seeds")
work=$(realpath -m "$work") artifacts=$(realpath -m "$artifacts")
name=$(basename "$fuzzer")
mkdir -p "$work" "$artifacts"
log="$work.log"
# A dictionary of the format's field values, where the fuzzer has one.
dict=()
if [ -f "$(dirname "$0")/$name.dict" ]; then
    dict=(-dict="$(realpath "$(dirname "$0")/$name.dict")")
fi

"$fuzzer" "$work" "$seeds" "${dict[@]}" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=25 -rss_limit_mb=2560 \
    -artifact_prefix="$artifacts/$name-" -print_final_stats=1 >"$log" 2>&1
status=$?
tail -n 200 "$log"

if [ "$status" -ne 0 ]; then
    echo "FUZZ FAILURE in $name (exit $status). Input kept:"
    sed -n 's/.*Test unit written to \(.*\)$/  \1/p' "$log"
    echo "Replay it with: $fuzzer <input>   (full log: $log)"
    exit 1
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command under a private X server of its own, and stops that server
# when the command ends.
# Usage: with_xvfb.sh WIDTHxHEIGHTxDEPTH command [args...]
set -u
screen="$1"
shift

# Xvfb picks a free display itself and writes its number once it accepts
# connections, so tests started together never share a server; -noreset keeps
# it from resetting (and turning clients away) whenever its last client leaves.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${screen}" -nolisten tcp -noreset 3>"${number_file}" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 100); do
    if [ -s "${number_file}" ]; then
        display=":$(tr -dc 0-9 <"${number_file}")"
        break
    fi
    kill -0 "${xvfb_pid}" 2>/dev/null || break
    sleep 0.1
done
rm -f "${number_file}"

if [ -z "${display}" ] || [ "${display}" = ":" ]; then
    echo "with_xvfb: no X server could be started" >&2
    kill "${xvfb_pid}" 2>/dev/null
    exit 1
fi

stop_server() {
    kill "${xvfb_pid}" 2>/dev/null
    wait "${xvfb_pid}" 2>/dev/null
}
trap stop_server EXIT

DISPLAY="${display}" QT_QPA_PLATFORM=xcb "$@"

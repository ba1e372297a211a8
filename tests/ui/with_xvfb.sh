#!/usr/bin/env bash
# Runs a command under a private X server of its own: tries displays :90 and
# up until an Xvfb starts on one, and stops that server when the command ends.
# Usage: with_xvfb.sh WIDTHxHEIGHTxDEPTH command [args...]
set -u
screen="$1"
shift

xvfb_pid=""
display=""
for n in $(seq 90 140); do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xvfb ":${n}" -screen 0 "${screen}" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
        [ -S "/tmp/.X11-unix/X${n}" ] && break
        kill -0 "${xvfb_pid}" 2>/dev/null || break
        sleep 0.1
    done
    # A server that lost the display to another one exits at once.
    sleep 0.2
    if kill -0 "${xvfb_pid}" 2>/dev/null && [ -S "/tmp/.X11-unix/X${n}" ]; then
        display=":${n}"
        break
    fi
    wait "${xvfb_pid}" 2>/dev/null
    xvfb_pid=""
done

if [ -z "${display}" ]; then
    echo "with_xvfb: no X server could be started" >&2
    exit 1
fi

stop_server() {
    kill "${xvfb_pid}" 2>/dev/null
    wait "${xvfb_pid}" 2>/dev/null
}
trap stop_server EXIT

DISPLAY="${display}" QT_QPA_PLATFORM=xcb "$@"

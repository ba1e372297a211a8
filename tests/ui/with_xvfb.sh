#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command under a private X server of its own, and stops that server
# when the command ends.
# Usage: with_xvfb.sh WIDTHxHEIGHTxDEPTH command [args...]
set -u
screen="$1"
shift

# Xvfb writes its display number once it accepts connections, so tests
# started together never share a server; -noreset keeps it from resetting (and
# turning clients away) whenever its last client leaves. It picks the lowest
# free display itself, or SHUCKS_X_DISPLAYS=FIRST-LAST names the displays to
# try in turn (on a shared machine, a range nobody else uses); a display
# already taken makes that server give up at once.
start_server() {  # start_server [:N]: sets display and xvfb_pid
    local number_file
    number_file=$(mktemp)
    Xvfb "$@" -displayfd 3 -screen 0 "${screen}" -nolisten tcp -noreset 3>"${number_file}" \
        >/dev/null 2>&1 &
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
        display=""
        kill "${xvfb_pid}" 2>/dev/null
        wait "${xvfb_pid}" 2>/dev/null
    fi
}

display=""
range="${SHUCKS_X_DISPLAYS:-}"
if [ -z "${range}" ]; then
    start_server
else
    first="${range%%-*}"
    last="${range#*-}"
    case "${first}:${last}" in
        *[!0-9:]* | :* | *:)
            echo "with_xvfb: SHUCKS_X_DISPLAYS=${range}: expected FIRST-LAST, e.g. 100-199" >&2
            exit 1 ;;
    esac
    for ((n = first; n <= last; n++)); do
        [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
        start_server ":${n}"
        [ -n "${display}" ] && break
    done
fi

if [ -z "${display}" ]; then
    echo "with_xvfb: no X server could be started${range:+ on a display of SHUCKS_X_DISPLAYS=${range}}" >&2
    exit 1
fi

stop_server() {
    kill "${xvfb_pid}" 2>/dev/null
    wait "${xvfb_pid}" 2>/dev/null
}
trap stop_server EXIT

DISPLAY="${display}" QT_QPA_PLATFORM=xcb "$@"

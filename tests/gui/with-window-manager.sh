#!/usr/bin/env bash
# Runs a command on a private virtual X display (1280 x 1024) managed by openbox, for the window
# tests that need what a user's desktop does: a frame that the window manager adds only after a
# window is mapped. Needs Xvfb and openbox; CI runs it as root without a display of its own.
set -euo pipefail

scratch=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# Wait up to ten seconds for a file to exist and hold something.
await() {
    for _ in $(seq 1 200); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    echo "with-window-manager: $2 did not start" >&2
    exit 1
}

# The server picks a free display number and tells it on file descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
await "$scratch/display" Xvfb
export DISPLAY=":$(head -n 1 "$scratch/display")"

# openbox runs its start-up command once it manages the screen.
openbox --startup "sh -c 'echo ready > $scratch/wm-ready'" 2>"$scratch/openbox.log" &
wm_pid=$!
await "$scratch/wm-ready" openbox

export QT_QPA_PLATFORM=xcb
"$@"

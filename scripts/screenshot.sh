#!/usr/bin/env bash
# Renews docs/screenshot.png: the real editor, started beside a copy of the reference settings file
# on a private virtual display with a window manager, given the password by keyboard, and the
# main window photographed with its frame. Needs Xvfb, openbox, xdotool and ImageMagick.
#     scripts/screenshot.sh [EXECUTABLE [OUT.png [RUNNER]]]
# RUNNER runs the executable (e.g. "wine" for the Windows build). With KR_SCREENSHOT_DESKTOP=1 the
# runner shows its windows inside one desktop window of its own (Wine's virtual desktop, where Wine
# draws the frames as Windows does): that window is photographed, trimmed to what lies on it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KR_BUILD_DIR:-$PWD/build}
EXE=${1:-}
OUT=${2:-docs/screenshot.png}
RUNNER=${3:-}
if [ -z "$EXE" ]; then
    cmake -S . -B "$BUILD_DIR" >/dev/null
    cmake --build "$BUILD_DIR" --target krsettings -j "$(nproc 2>/dev/null || echo 2)"
    EXE="$BUILD_DIR/app/krsettings"
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The program keeps its settings beside itself.
cp "$EXE" "$scratch/"
cp tests/data/settings/kestrel-1234.dat "$scratch/krsettings.dat"
program="$scratch/$(basename "$EXE")"

# Tall enough for every box of the main window, so the picture needs no scroll bar.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

(cd "$scratch" && exec $RUNNER "$program" >/dev/null 2>&1) &
pids+=($!)

# The password prompt is the first window; the main window is the active one once it is answered.
prompt=$(xdotool search --sync --onlyvisible --name . | head -1)
xdotool windowactivate --sync "$prompt"
sleep 0.5
if [ "${KR_SCREENSHOT_DESKTOP:-}" = 1 ]; then
    # The prompt comes up a moment after the desktop.
    sleep 3
fi
xdotool type --delay 100 1234
xdotool key Return
if [ "${KR_SCREENSHOT_DESKTOP:-}" = 1 ]; then
    # X sees only the desktop: the main window is given its time, and the desktop's own colour
    # around it is cut off.
    sleep 5
    import -window "$prompt" "$scratch/desktop.png"
    convert "$scratch/desktop.png" -trim +repage "$OUT"
    echo "$OUT"
    exit 0
fi
for _ in $(seq 100); do
    main=$(xdotool getactivewindow 2>/dev/null || true)
    [ -n "$main" ] && [ "$main" != "$prompt" ] && break
    sleep 0.1
done
if [ -z "$main" ] || [ "$main" = "$prompt" ]; then
    echo "The main window did not open" >&2
    exit 1
fi
sleep 2
import -window "$main" -frame "$OUT"
echo "$OUT"

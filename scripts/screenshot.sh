#!/usr/bin/env bash
# Renews docs/screenshot.png from the real main window, headless, with the reference settings file.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KR_BUILD_DIR:-$PWD/build}
cmake -S . -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --target krsettings-screenshot -j "$(nproc 2>/dev/null || echo 2)"
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/app/krsettings-screenshot" \
    tests/data/settings/kestrel-1234.dat 1234 docs/screenshot.png
echo "docs/screenshot.png"

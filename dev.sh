#!/usr/bin/env bash
# Developer entry point: installs what is missing, builds, runs the editor or the tests.
#   ./dev.sh run      build and start the krsettings editor
#   ./dev.sh test     build and run the whole test suite (what CI runs)
#   ./dev.sh build    configure and build only
#   ./dev.sh bench    build and run the benchmarks, printing a table
#   ./dev.sh format   apply clang-format to all sources
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${KR_BUILD_DIR:-$ROOT/build}
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev fonts-dejavu-core
    libssl-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
    clang-format
)

install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=${KR_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

werror_flag() {
    if [ "${CI:-}" = "true" ]; then echo "-DKR_WERROR=ON"; else echo "-DKR_WERROR=OFF"; fi
}

cmd=${1:-help}
shift || true
case "$cmd" in
build)
    install_packages "${PACKAGES[@]}"
    configure_and_build "$BUILD_DIR" "$(werror_flag)"
    ;;
test)
    install_packages "${PACKAGES[@]}"
    configure_and_build "$BUILD_DIR" "$(werror_flag)"
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600
    ;;
run)
    install_packages "${PACKAGES[@]}"
    configure_and_build "$BUILD_DIR"
    if [ ! -x "$BUILD_DIR/app/krsettings" ]; then
        echo "The krsettings editor is not built yet in this version of the project; only the core library and its tests exist."
        exit 1
    fi
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "No display found. Run the editor under a virtual display instead:"
        echo "    xvfb-run -a $BUILD_DIR/app/krsettings"
        echo "(install it with: apt-get install xvfb xauth)"
        exit 1
    fi
    exec "$BUILD_DIR/app/krsettings" "$@"
    ;;
bench)
    install_packages "${PACKAGES[@]}"
    KR_BUILD_TYPE=Release configure_and_build "$ROOT/build-release" -DKR_BUILD_GUI=OFF -DKR_BUILD_TESTS=OFF
    "$ROOT/build-release/bench/krbench" "$@"
    ;;
format)
    install_packages clang-format
    git ls-files '*.cpp' '*.h' | xargs -r clang-format -i
    ;;
*)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 64
    ;;
esac

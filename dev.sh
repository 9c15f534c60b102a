#!/usr/bin/env bash
# Developer entry point: installs what is missing, builds, runs the editor or the tests.
#   ./dev.sh run      build and start the krsettings editor
#   ./dev.sh test     build and run the whole test suite (what CI runs; with CI=true it also runs
#                     the sanitizer suite and a short fuzzing round)
#   ./dev.sh build    configure and build only
#   ./dev.sh sanitize build and run the whole test suite under AddressSanitizer and UBSan
#   ./dev.sh fuzz [SECONDS]  run every libFuzzer target for SECONDS each (default 600)
#   ./dev.sh bench    build and run the benchmarks, printing a table
#   ./dev.sh format   apply clang-format to all sources
#   ./dev.sh screenshot   renew docs/screenshot.png from the real main window (headless)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${KR_BUILD_DIR:-$ROOT/build}
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev fonts-dejavu-core fonts-dejavu-extra
    # Faces with the widths of the forms' Arial and Tahoma (see platform/gui/Graphics.cpp).
    fonts-liberation2 fonts-wine
    # The desktop entry's check; a virtual display with a window manager for the window tests.
    desktop-file-utils xvfb xauth openbox
    libssl-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
    clang-format
)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
FUZZ_TARGETS=(LoadSettings ParseTree ExpandLzh RoundTripLzh RoundTripTree)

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

run_tests() {
    ctest --test-dir "$1" --output-on-failure -j "$JOBS" --timeout 900
}

sanitize() {
    install_packages "${PACKAGES[@]}"
    KR_BUILD_TYPE=Debug configure_and_build "$ROOT/build-asan" -DKR_SANITIZE=ON -DKR_BUILD_BENCH=OFF "$(werror_flag)"
    # Leaks inside the system's font and display libraries are not ours.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
        LSAN_OPTIONS=suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_tests "$ROOT/build-asan"
}

# Seed corpora from the test fixtures; an LZH code gets its stated size in front.
fuzz_corpus() {
    local corpus=$1
    mkdir -p "$corpus"/{LoadSettings,ParseTree,ExpandLzh,RoundTripLzh,RoundTripTree}
    cp "$ROOT"/tests/data/settings/*.dat "$corpus/LoadSettings/"
    cp "$ROOT"/tests/data/settings/*.tree "$corpus/ParseTree/"
    cp "$ROOT"/tests/data/settings/*.tree "$corpus/RoundTripTree/"
    local f n
    for f in "$ROOT"/tests/data/lzh/*.raw; do
        [ "$(stat -c %s "$f")" -le 8192 ] && cp "$f" "$corpus/RoundTripLzh/"
    done
    for f in "$ROOT"/tests/data/lzh/*.lzh; do
        n=$(stat -c %s "${f%.lzh}.raw")
        [ "$n" -le 65536 ] || continue
        printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((n & 255)) $(((n >> 8) & 255)) $(((n >> 16) & 255)) $(((n >> 24) & 255)))" \
            >"$corpus/ExpandLzh/$(basename "$f")"
        cat "$f" >>"$corpus/ExpandLzh/$(basename "$f")"
    done
    for t in "${FUZZ_TARGETS[@]}"; do
        cp "$ROOT"/tests/data/fuzz/"$t"/* "$corpus/$t/" 2>/dev/null || true
    done
}

fuzz() {
    local seconds=${1:-600}
    install_packages "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    CC=clang CXX=clang++ KR_BUILD_TYPE=RelWithDebInfo configure_and_build "$ROOT/build-fuzz" -DKR_BUILD_FUZZ=ON \
        -DKR_BUILD_GUI=OFF -DKR_BUILD_TESTS=OFF -DKR_BUILD_BENCH=OFF
    local corpus=$ROOT/build-fuzz/corpus findings=$ROOT/build-fuzz/findings failed=0
    fuzz_corpus "$corpus"
    mkdir -p "$findings"
    for t in "${FUZZ_TARGETS[@]}"; do
        echo "== fuzz_$t for ${seconds}s"
        if ! (cd "$findings" && "$ROOT/build-fuzz/fuzz/fuzz_$t" "$corpus/$t" -max_total_time="$seconds" \
            -rss_limit_mb=512 -timeout=2 -max_len=65536 -print_final_stats=1 2>"$findings/$t.log"); then
            failed=1
            tail -n 40 "$findings/$t.log"
        fi
        grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$findings/$t.log" || true
    done
    if [ $failed -ne 0 ]; then
        echo "A fuzz target failed; its input is in $findings (add it to tests/data/fuzz/<target>/)."
        return 1
    fi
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
    run_tests "$BUILD_DIR"
    if [ "${CI:-}" = "true" ] || [ "${KR_TEST_ALL:-}" = "1" ]; then
        sanitize
        fuzz "${KR_FUZZ_SECONDS:-30}"
    fi
    ;;
sanitize)
    sanitize
    ;;
fuzz)
    fuzz "$@"
    ;;
run)
    install_packages "${PACKAGES[@]}"
    configure_and_build "$BUILD_DIR"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "No display found. Run the editor under a virtual display instead:"
        echo "    xvfb-run -a $BUILD_DIR/app/krsettings"
        exit 1
    fi
    exec "$BUILD_DIR/app/krsettings" "$@"
    ;;
bench)
    install_packages "${PACKAGES[@]}"
    KR_BUILD_TYPE=Release configure_and_build "$ROOT/build-release" -DKR_BUILD_GUI=OFF -DKR_BUILD_TESTS=OFF
    # One table: time per run, and throughput or file size where it applies.
    "$ROOT/build-release/bench/krbench" --benchmark_min_time=1 --benchmark_counters_tabular=true "$@"
    ;;
screenshot)
    install_packages "${PACKAGES[@]}"
    KR_BUILD_DIR="$BUILD_DIR" scripts/screenshot.sh
    ;;
format)
    install_packages clang-format
    git ls-files '*.cpp' '*.h' | xargs -r clang-format -i
    ;;
*)
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 64
    ;;
esac

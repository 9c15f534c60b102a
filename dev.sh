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
#   ./dev.sh windows-screenshot   renew docs/screenshot-wine.png from the Windows build under Wine
#   ./dev.sh windows [i686|x86_64]  cross-build for Windows, run its suites under Wine, make the zip
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${KR_BUILD_DIR:-$ROOT/build}
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev libxcb1-dev fonts-dejavu-core fonts-dejavu-extra
    # Faces with the widths of the forms' Arial and Tahoma (see platform/gui/Graphics.cpp).
    fonts-liberation2 fonts-wine
    # The desktop entry's check; a virtual display with a window manager for the window tests.
    desktop-file-utils xvfb xauth openbox
    # The README screenshot: keys typed into the real window, the window photographed.
    xdotool imagemagick x11-utils
    libssl-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
    clang-format
)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
FUZZ_TARGETS=(LoadSettings ParseTree ExpandLzh RoundTripLzh RoundTripTree DifferentialLzh)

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

# Seed corpora from the test fixtures; an LZH code gets its stated size in front (and, for the
# differential target, an options byte of 0 before that).
fuzz_corpus() {
    local corpus=$1
    mkdir -p "$corpus"/{LoadSettings,ParseTree,ExpandLzh,RoundTripLzh,RoundTripTree,DifferentialLzh}
    cp "$ROOT"/tests/data/settings/*.dat "$corpus/LoadSettings/"
    cp "$ROOT"/tests/data/settings/*.tree "$corpus/ParseTree/"
    cp "$ROOT"/tests/data/settings/*.tree "$corpus/RoundTripTree/"
    local f n name
    # Plain data for the differential target's compression: a header that states nothing.
    for f in "$ROOT"/tests/data/settings/*.tree; do
        { printf '\000\000\000\000\000'; cat "$f"; } >"$corpus/DifferentialLzh/$(basename "$f")"
    done
    for f in "$ROOT"/tests/data/lzh/*.raw; do
        [ "$(stat -c %s "$f")" -le 8192 ] && cp "$f" "$corpus/RoundTripLzh/"
    done
    for f in "$ROOT"/tests/data/lzh/*.lzh; do
        n=$(stat -c %s "${f%.lzh}.raw")
        [ "$n" -le 65536 ] || continue
        name=$(basename "$f")
        printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((n & 255)) $(((n >> 8) & 255)) $(((n >> 16) & 255)) $(((n >> 24) & 255)))" \
            >"$corpus/ExpandLzh/$name"
        cat "$f" >>"$corpus/ExpandLzh/$name"
        # The plain codec is slow: the differential target gets the small codes only.
        if [ "$(stat -c %s "$f")" -le 8192 ]; then
            { printf '\000'; cat "$corpus/ExpandLzh/$name"; } >"$corpus/DifferentialLzh/$name"
        fi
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
        # A unit that runs 10 s is a hang; a busy machine can stretch a 0.2 s seed past 2 s.
        if ! (cd "$findings" && "$ROOT/build-fuzz/fuzz/fuzz_$t" "$corpus/$t" -max_total_time="$seconds" \
            -rss_limit_mb=512 -timeout=10 -max_len=65536 -print_final_stats=1 2>"$findings/$t.log"); then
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

# Windows: MinGW-w64 cross compilers (the posix thread model), Wine to run the tests, GoogleTest's
# source to build it for the target, and what makes the icon and the zip.
WINDOWS_PACKAGES=(
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
    wine wine32:i386 wine64 googletest libcli11-dev nlohmann-json3-dev icoutils zip
)

install_windows_packages() {
    install_packages "${PACKAGES[@]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        "${sudo[@]}" dpkg --add-architecture i386
    fi
    install_packages "${WINDOWS_PACKAGES[@]}"
}

# What the Windows build needs besides the compiler: GoogleTest built for the target, and the
# header-only libraries with their CMake files, in a prefix of its own.
windows_deps() {
    local arch=$1 deps=$2
    if [ ! -f "$deps/lib/libgtest.a" ]; then
        cmake -S /usr/src/googletest -B "$deps/build-googletest" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$arch.cmake" -DKR_WINDOWS_DEPS="$deps" \
            -DCMAKE_INSTALL_PREFIX="$deps" >/dev/null
        cmake --build "$deps/build-googletest" -j "$JOBS" >/dev/null
        cmake --install "$deps/build-googletest" >/dev/null
    fi
    mkdir -p "$deps/include" "$deps/share/cmake"
    cp -r /usr/include/CLI /usr/include/nlohmann "$deps/include/"
    cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
}

# Cross-builds for arch (i686, the release target, or x86_64) and runs the suites under Wine in a
# Wine prefix of the build's own, which no Wine process outlives.
windows_build_and_test() {
    local arch=$1 dir=$ROOT/build-windows-$1
    install_windows_packages
    windows_deps "$arch" "$dir/deps"
    cmake -S "$ROOT" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$arch.cmake" \
        -DKR_WINDOWS_DEPS="$dir/deps" -DKR_BUILD_GUI=ON -DKR_BUILD_BENCH=OFF "$(werror_flag)" >/dev/null
    cmake --build "$dir/build" -j "$JOBS"
    # Only system DLLs: the executables run from any folder of a till.
    local exe dlls
    for exe in cli/krsettings-cli.exe app/krsettings.exe; do
        dlls=$("$arch-w64-mingw32-objdump" -p "$dir/build/$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' |
            grep -vxE 'kernel32.dll|msvcrt.dll|bcrypt.dll|shell32.dll|version.dll|user32.dll|advapi32.dll|gdi32.dll|comctl32.dll' ||
            true)
        if [ -n "$dlls" ]; then
            echo "$(basename "$exe") needs DLLs that Windows does not have: $dlls"
            return 1
        fi
    done
    export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # On a display of its own: Wine makes a console for the prompt tests only where it has one.
    local status=0
    windows_prefix
    xvfb-run -a -s "-screen 0 ${WINE_DESKTOP}x24" ctest --test-dir "$dir/build" --output-on-failure --timeout 900 ||
        status=$?
    wineserver -k || true
    return $status
}

# The size of Wine's virtual desktop, and the X screen it lies on: the screen of the Linux GUI tests
# (Qt's offscreen one), on which the main window needs its scroll bar.
WINE_DESKTOP=800x600

# Makes the Wine prefix of WINEPREFIX ready: its windows inside Wine's own virtual desktop of size
# (default WINE_DESKTOP), where Wine frames them with captions as Windows does (on a bare X display
# they would have none), with the system fonts of Windows: Wine's own (fonts-wine: MS Sans Serif,
# Tahoma, Marlett for the caption buttons...), which Debian's Wine does not find by itself.
windows_prefix() {
    local size=${1:-$WINE_DESKTOP}
    wineboot -i >/dev/null 2>&1 || true
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$size" /f >/dev/null 2>&1
    # The desktop setting is read when the first program starts.
    wineserver -w
}

# The release zip: the executables and a short readme for the till.
windows_zip() {
    local arch=$1 dir=$ROOT/build-windows-$1 version bits
    version=$(cat "$dir/build/version.txt")
    bits=$([ "$arch" = i686 ] && echo win32 || echo win64)
    local zip=$ROOT/dist/krsettings-$version-$bits.zip stage=$dir/zip
    rm -rf "$stage" "$zip"
    mkdir -p "$stage" "$ROOT/dist"
    cp "$dir/build/app/krsettings.exe" "$dir/build/cli/krsettings-cli.exe" "$stage/"
    # Notepad of every Windows version shows UTF-8 with a byte order mark and CRLF line ends.
    { printf '\357\273\277'; sed 's/$/\r/' "$ROOT/packaging/windows/README-ru.txt"; } >"$stage/README-ru.txt"
    (cd "$stage" && zip -q -X "$zip" ./*)
    echo "$zip"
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
        windows_build_and_test i686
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
windows-screenshot)
    # The i686 build under Wine, in the build's Wine prefix, on a desktop as large as the Linux one's.
    install_windows_packages
    dir=$ROOT/build-windows-i686
    [ -f "$dir/build/app/krsettings.exe" ] || windows_build_and_test i686
    export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    windows_prefix 1024x1000
    status=0
    KR_SCREENSHOT_DESKTOP=1 scripts/screenshot.sh "$dir/build/app/krsettings.exe" docs/screenshot-wine.png wine ||
        status=$?
    wineserver -k || true
    exit $status
    ;;
windows)
    arch=${1:-i686}
    case "$arch" in i686 | x86_64) ;; *) echo "Unknown Windows architecture: $arch (i686 or x86_64)"; exit 64 ;; esac
    windows_build_and_test "$arch"
    windows_zip "$arch"
    ;;
format)
    install_packages clang-format
    git ls-files '*.cpp' '*.h' | xargs -r clang-format -i
    ;;
*)
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
    exit 64
    ;;
esac

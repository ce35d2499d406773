#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds, runs and tests Čistič textu on Debian 12. Run twice, it skips what is done.
#
#   ./dev.sh run              install what is missing, build, start the window
#   ./dev.sh test             install what is missing, build, run every test
#   ./dev.sh test --sanitize  the same in an AddressSanitizer + UBSan build (build-asan/)
#   ./dev.sh fuzz [SECONDS]   fuzz the text operations with libFuzzer (default 60 s)
#   ./dev.sh bench            run the benchmarks in bench/ and the command-line comparison
#   ./dev.sh windows          cross-build for Windows, test under Wine, make the zip and installer
#   ./dev.sh deps             only install the Debian packages below
set -euo pipefail
cd "$(dirname "$0")"

# Every Debian package the project needs, in one place, by what needs it; gettext for msgfmt,
# which builds cistic-cli's Czech catalogue (the Windows build carries the texts inside).
build_packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libhwy-dev
    gettext)
# running: the Czech translations of Qt's own texts, a font for the window
run_packages=(qt6-translations-l10n fonts-dejavu-core)
# testing, fuzzing and packaging; a Czech locale and its system messages for cistic-cli's
# errors; acl (setfacl, getfacl) for the ACLs cistic-cli -i keeps; man for the manual pages;
# bash-completion, fish and zsh to try cistic-cli's completions; appstreamcli for the software
# centres' metadata; lintian for Debian's checks of the package; the s390x cross compiler and
# qemu-user for a big-endian run; Noto Sans (KDE's default, and then fontconfig's "sans") and
# Liberation Sans for the window's layout; Python 3, whose Unicode data checks the letter
# tables; an X server, a D-Bus session and the accessibility bus for what the text areas tell a
# screen reader
test_packages=(clang libclang-rt-14-dev dpkg-dev file desktop-file-utils appstream lintian
    locales libc-l10n acl man-db bash-completion fish zsh g++-s390x-linux-gnu qemu-user
    fonts-noto-core fonts-liberation2 python3 xvfb dbus-daemon at-spi2-core)
# benchmarks: Google Benchmark, Czech prose to measure on, the command-line comparison
bench_packages=(libbenchmark-dev fortunes-cs hyperfine perl sed)
# screenshots of the window without a display; a look at it over AT-SPI, as a screen reader
# sees it (the accessibility bus, pyatspi, a D-Bus session)
screenshot_packages=(xvfb imagemagick at-spi2-core python3-pyatspi dbus-x11)

# The Windows build only: the cross compiler, Wine to test under, Xvfb, xdotool, ImageMagick and
# strace for the window's test, makensis and zip for the packages (ImageMagick and icotool also
# make the icon; Qt's Czech texts bring the copyright file the packages ship; groff turns the
# manual pages into text; strip-nondeterminism takes the times of packing out of the zip;
# Python checks the licence notices against the binaries; git packs the source the packages
# carry), apt-get source's unpacking and patch for windows/build-qt.sh, the DejaVu fonts the
# tests under Wine measure with.
windows_packages=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis zip unzip dpkg-dev patch
    xvfb xdotool imagemagick icoutils strace qt6-translations-l10n groff-base
    strip-nondeterminism python3 git fonts-dejavu-core
)

log() { printf '==> %s\n' "$*" >&2; }

# install_missing_packages PACKAGE...: installs those not installed yet.
install_missing_packages() {
    local missing=()
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return
    log "installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# configure DIR [CMAKE OPTIONS...]: configures the build folder DIR with these options. Run
# every time, so that a changed option reaches CMake; with nothing changed it is quick.
configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" > /dev/null
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
deps)
    install_missing_packages "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}" \
        "${bench_packages[@]}" "${screenshot_packages[@]}" "${windows_packages[@]}"
    ;;
run)
    install_missing_packages "${build_packages[@]}" "${run_packages[@]}"
    configure build
    cmake --build build --target cistic
    exec build/cistic "$@"
    ;;
test)
    install_missing_packages "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}" \
        "${bench_packages[@]}"
    if [ "${1:-}" = --sanitize ]; then
        dir=build-asan
        configure "$dir" -DCMAKE_BUILD_TYPE=Debug -DCISTIC_SANITIZE=ON
    else
        dir=build
        configure "$dir" -DCISTIC_BUILD_BENCHMARKS=ON
    fi
    cmake --build "$dir"
    ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
    ;;
fuzz)
    install_missing_packages "${build_packages[@]}" "${test_packages[@]}"
    configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCISTIC_BUILD_FUZZERS=ON -DBUILD_TESTING=OFF
    cmake --build build-fuzz --target fuzz_operations fuzz_text_options
    for fuzzer in fuzz_operations fuzz_text_options; do # each its own corpus, the time each
        mkdir -p "fuzz-corpus/$fuzzer"
        "build-fuzz/tests/fuzz/$fuzzer" -max_total_time="${1:-60}" -max_len=4096 \
            "fuzz-corpus/$fuzzer"
    done
    ;;
bench)
    install_missing_packages "${build_packages[@]}" "${run_packages[@]}" "${bench_packages[@]}"
    configure build -DCISTIC_BUILD_BENCHMARKS=ON
    cmake --build build
    for benchmark in build/bench/bench_*; do
        "$benchmark" "$@"
    done
    bench/compare_cli.sh build
    ;;
windows)
    install_missing_packages "${build_packages[@]}" "${windows_packages[@]}"
    qt=$(windows/get-qt.sh)
    "$qt/bin/qt-cmake" -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" > /dev/null
    cmake --build build-windows
    # The package test leaves the zip and the installer in build-windows/.
    ctest --test-dir build-windows --output-on-failure -j"$(nproc)"
    ;;
*)
    sed -n '3,13s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac

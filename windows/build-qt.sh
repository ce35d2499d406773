#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# build-qt.sh DESTINATION: builds Qt 6.4.2 for Windows (mingw-w64, x86_64, shared, Release) from
# Debian's qt6-base source package, the same version as the host Qt, and installs it into
# DESTINATION with Qt's Czech texts. About an hour on two cores; windows/get-qt.sh calls it
# when neither the cache nor ../shared/windows/ has it.
set -euo pipefail
cd "$(dirname "$0")/.."
destination=$(realpath -m "$1")
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
qt_change=$PWD/windows/qt-6.4.2-directwrite.diff
work=${XDG_CACHE_HOME:-$HOME/.cache}/cistic/qt-source
version=6.4.2+dfsg-10

log() { printf '==> %s\n' "$*" >&2; }
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# apt-get source needs a deb-src entry; Debian 12's sources may have none.
if ! apt-get source --print-uris "qt6-base=$version" > /dev/null 2>&1; then
    log "adding a deb-src entry for bookworm main"
    echo 'deb-src http://deb.debian.org/debian bookworm main' |
        "${sudo[@]}" tee /etc/apt/sources.list.d/cistic-deb-src.list > /dev/null
    "${sudo[@]}" apt-get update -qq
fi

mkdir -p "$work"
cd "$work"
source=$work/qt6-base-${version%-*}
if [ ! -d "$source" ]; then
    log "getting qt6-base $version"
    apt-get source -qq "qt6-base=$version"
fi

# The one change to Qt's source (the diff says why); the packages ship the same diff.
if ! patch -d "$source" -p1 -R --dry-run --force --silent < "$qt_change" > /dev/null; then
    patch -d "$source" -p1 --forward --silent < "$qt_change" ||
        { log "$qt_change did not apply"; exit 1; }
fi

log "configuring Qt for Windows"
build=$work/build
options=(
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DCMAKE_INSTALL_PREFIX="$destination"
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_pkg_config=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DFEATURE_androiddeployqt=OFF
    # The bundled copies of the libraries, not the (absent) Windows builds of Debian's.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
)
cmake -S "$source" -B "$build" "${options[@]}"
if [ "${CISTIC_QT_CONFIGURE_ONLY:-}" = 1 ]; then
    log "configured in $build; stopping as asked (CISTIC_QT_CONFIGURE_ONLY=1)"
    exit 0
fi

log "building Qt for Windows (about an hour on two cores)"
cmake --build "$build" --parallel "$(nproc)"
cmake --install "$build"
# Qt's own texts in Czech (the text areas' context menu); Debian's are built for the same Qt.
mkdir -p "$destination/translations"
cp /usr/share/qt6/translations/qtbase_cs.qm "$destination/translations/"
rm -rf "$build"
log "Qt for Windows is in $destination"

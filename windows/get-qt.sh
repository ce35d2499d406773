#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the folder of Qt 6.4.2 for Windows (mingw-w64, x86_64), getting it first if needed:
# from the cache, else from the prebuilt archive in ../shared/windows/, else by building it
# from Debian's source package (about an hour on two cores). Progress goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

archive=../shared/windows/qt-6.4.2-mingw-w64-x86_64.tar.xz
archive_sha256=3db2b4fc572733840b8477e9ba9ab3d9a8da7ccf1ec6bad126fb2a9cfe37b516
cache=${XDG_CACHE_HOME:-$HOME/.cache}/cistic/qt-6.4.2-mingw-w64-x86_64
qt=$cache/qt-mingw

log() { printf '==> %s\n' "$*" >&2; }

if [ ! -x "$qt/bin/qt-cmake" ]; then
    if [ -f "$archive" ]; then
        log "unpacking $archive into $cache"
        echo "$archive_sha256  $archive" | sha256sum --check --quiet -
        rm -rf "$cache.part"
        mkdir -p "$cache.part"
        tar -xJf "$archive" -C "$cache.part"
    else
        log "no $archive: building Qt for Windows from source (about an hour)"
        rm -rf "$cache.part"
        windows/build-qt.sh "$cache.part/qt-mingw"
    fi
    # Renamed only when complete, so that an interrupted run starts over.
    rm -rf "$cache"
    mv "$cache.part" "$cache"
fi
echo "$qt"

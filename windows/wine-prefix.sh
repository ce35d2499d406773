#!/bin/sh
# SPDX-License-Identifier: MIT
# wine-prefix.sh PREFIX [NAME=VALUE...]: makes the Wine prefix PREFIX, with the given
# environment variables in its registry, unless it was made with just these already: its
# marker holds them, so a prefix made with other settings, or deleted, is made again. Wine 8
# does not hand QT_* variables of the Unix environment to Windows programs; HKCU\Environment
# is where Windows programs find them.
set -eu
prefix=$1
shift
wine=${CISTIC_WINE:-wine}
settings=$(printf '%s\n' "$@")
[ "$(cat "$prefix/.cistic-ready" 2>/dev/null)" = "$settings" ] && exit 0

export WINEPREFIX="$prefix" WINEDEBUG=-all
. "$(dirname "$0")/wine-env.sh"
"$wine" wineboot -i > /dev/null 2>&1
# Kept in the prefix too, for a program started in it by hand without this environment.
"$wine" reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f > /dev/null
for setting in "$@"; do
    "$wine" reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f > /dev/null
done
# The registry reaches the disk when the server ends.
"${CISTIC_WINESERVER:-wineserver}" -w
printf '%s\n' "$settings" > "$prefix/.cistic-ready"

#!/bin/sh
# SPDX-License-Identifier: MIT
# wine-prefix.sh PREFIX [NAME=VALUE...]: makes the Wine prefix PREFIX once, with the given
# environment variables in its registry. Wine 8 does not hand QT_* variables of the Unix
# environment to Windows programs; HKCU\Environment is where Windows programs find them.
set -eu
prefix=$1
shift
wine=${CISTIC_WINE:-wine}
[ -f "$prefix/.cistic-ready" ] && exit 0

export WINEPREFIX="$prefix" WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES='mscoree,mshtml='
"$wine" wineboot -i > /dev/null 2>&1
for setting in "$@"; do
    "$wine" reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f > /dev/null
done
# The registry reaches the disk when the server ends.
"${CISTIC_WINESERVER:-wineserver}" -w
touch "$prefix/.cistic-ready"

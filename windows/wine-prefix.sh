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
# No Mono or Gecko: nothing here needs them, and their installers would ask. No
# winemenubuilder: it copies every Start-menu entry and file type of the prefix into the
# user's own menus ($HOME/.local/share/applications, .config/menus), where they outlive the
# prefix.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
"$wine" wineboot -i > /dev/null 2>&1
# Kept in the prefix too, for a program started in it by hand without this environment.
"$wine" reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f > /dev/null
for setting in "$@"; do
    "$wine" reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f > /dev/null
done
# The registry reaches the disk when the server ends.
"${CISTIC_WINESERVER:-wineserver}" -w
touch "$prefix/.cistic-ready"

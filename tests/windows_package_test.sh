#!/bin/sh
# SPDX-License-Identifier: MIT
# windows_package_test.sh BUILD WINE WINESERVER: builds the portable zip and the installer from
# a finished Windows build (into BUILD), twice, and tries them in a new Wine prefix that knows
# nothing of the build (no DLL path, no Qt settings), as a user's machine would be:
# - packed again, both packages are the same bytes;
# - the zip holds every licence text (CR LF), the sources it promises, the manual pages as
#   text; its binaries carry no build time, Czech version resources, the manifest's settings
#   and a PNG icon;
# - both programs run from the unpacked zip, cistic-cli.exe also alone in a folder, the window
#   with the Windows platform plugin under Xvfb, with every DLL it loads taken from the zip, and
#   Qt's Czech texts loaded (a screenshot with the context menu open is left in
#   BUILD/windows-window.png);
# - the installer refuses Windows 8.1; installs for the user alone the zip's very files, with a
#   Start-menu entry and, asked to, cistic-cli on PATH; removes an earlier installation; leaves
#   the entries of the installation in use to a copy's uninstaller; refuses while the program
#   runs; uninstalls;
# - nothing of it reaches the menus of whoever runs the test ($HOME). (~/.dbus is not looked
#   at: other programs of the same user write there too.)
set -eu
build=$(cd "$1" && pwd)
wine=$2
wineserver=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
. "$here/../windows/wine-env.sh"
unset WINEPATH
cleanup() {
    "$wineserver" -k 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { printf 'FAIL: %s\n' "$*"; exit 1; }

# Where winemenubuilder writes: menu entries, their folders and icons, file types, menus.
touch "$work/started"
check_no_traces() {
    traces=$(cd "$HOME" && find .local/share/applications .local/share/desktop-directories \
        .local/share/icons .local/share/mime .config/menus -newer "$work/started" \
        2> /dev/null || true)
    [ -z "$traces" ] || fail "Wine wrote into $HOME: $traces"
}

# package [FOLDER]: makes both packages in BUILD, or in FOLDER. A zip stores its files' times
# in local time: in UTC, the bytes are the same wherever they are made.
package() {
    if ! (cd "$build" && TZ=UTC cpack -G "ZIP;NSIS" ${1:+-B "$1"} > "$work/cpack.log" 2>&1)
    then
        cat "$work/cpack.log"
        exit 1
    fi
}
package
zip=$(ls "$build"/cistic-*-win64.zip)
installer=$(ls "$build"/cistic-*-win64-setup.exe)
ls -l "$zip" "$installer" | awk '{ print $5, $NF }'
# The same bytes when made again (no time of packaging in them, nor in their binaries).
package "$work/again"
cmp "$zip" "$work/again/$(basename "$zip")" && cmp "$installer" "$work/again/$(basename "$installer")" ||
    fail "packaging again gave other bytes"
rm -r "$work/again"
echo "packages made again: the same bytes: ok"

"$wine" wineboot -i > /dev/null 2>&1
# A Windows that Qt 6.4 and the installer support; Debian's Wine 8 says Windows 7.
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f > /dev/null
drive_c=$WINEPREFIX/drive_c

check_cli() { # check_cli FOLDER: the tool works from FOLDER, on a file with a Czech name
    cd "$1"
    "$wine" cistic-cli.exe --version
    printf 'Dopis ěščř\r\nkůň' > 'dopis_ěščř.txt'
    got=$("$wine" cistic-cli.exe strip 'dopis_ěščř.txt' | od -An -c | tr -s ' ')
    [ "$got" = " D o p i s e s c r \n k u n \n" ] || fail "strip gave: $got"
    got=$(printf 'a\nb\n' | "$wine" cistic-cli.exe join --space)
    [ "$got" = "a b " ] || fail "join --space gave: '$got'"
    rm 'dopis_ěščř.txt'
    cd - > /dev/null
}

# The zip.
unzip -q "$zip" -d "$drive_c"
app=$drive_c/$(basename "$zip" .zip)

# Every licence text in full, and a guide that names every DLL and says where Qt's source is.
licences=$app/licences
for text in "LGPL-3.txt:GNU LESSER GENERAL PUBLIC LICENSE" "GPL-3.txt:GNU GENERAL PUBLIC LICENSE" \
    "GPL-2.txt:Version 2, June 1991" "Apache-2.0.txt:Apache License" \
    "Qt-third-party.txt:freedesktop.org shared MIME database" \
    "GCC-runtime-library-exception.txt:GCC RUNTIME LIBRARY EXCEPTION" \
    "mingw-w64-runtime.txt:winpthreads" "Qt-third-party.txt:The FreeType Project LICENSE" \
    "Qt-third-party.txt:HarfBuzz" "Qt.txt:qtbase-everywhere-src" "qt-translations.txt:Qt Company GPL Exception" \
    "../LICENSE.txt:MIT License"; do
    grep -q "${text#*:}" "$licences/${text%%:*}" 2> /dev/null ||
        fail "no '${text#*:}' in licences/${text%%:*}"
done
(cd "$app" && find . -name '*.dll' -o -name '*.qm') | while read -r file; do
    name=$(printf '%s' "${file#./}" | sed 's|/|\\|g')
    grep -qF "$name" "$licences/README.txt" || fail "licences/README.txt does not name $name"
done
cmp -s "$licences/qt-6.4.2-directwrite.diff" "$here/../windows/qt-6.4.2-directwrite.diff" ||
    fail "the zip's Qt source change is not the one windows/build-qt.sh applies"
grep -q 'apt-get source qt6-base=6.4.2+dfsg-10' "$licences/README.txt" &&
    grep -q 'windows/build-qt.sh' "$licences/README.txt" ||
    fail "licences/README.txt does not say how to get and build Qt's source"
grep -q 'MUI_PAGE_LICENSE ".*LICENSE' "$build/_CPack_Packages/win64/NSIS/project.nsi" ||
    fail "the installer shows no licence page"
# Notepad before Windows 10 1809 shows a text with Unix line ends as one line.
for text in "$app/LICENSE.txt" "$licences"/*.txt "$app"/doc/*.txt; do
    [ "$(tr -cd '\n' < "$text" | wc -c)" -eq "$(grep -c "$(printf '\r')\$" "$text")" ] ||
        fail "$(basename "$text") has lines that do not end in CR LF"
done
# The source of the MIME database in Qt6Core.dll is the file Qt compressed into it.
gzip -dc "$licences/freedesktop.org.xml.gz" | grep -q 'GNU General' ||
    fail "licences/freedesktop.org.xml.gz is not the MIME database"
# The GCC runtime's source as Debian built it: the mingw-w64 compilers' package says which.
gcc_source=$(dpkg-query -W -f='${Built-Using}' gcc-mingw-w64-x86-64-posix-runtime |
    sed 's/^\([^ ]*\) (= \(.*\))$/\1 source package, version \2/')
tr -d '\r' < "$licences/README.txt" | tr '\n' ' ' | grep -qF "$gcc_source" ||
    fail "licences/README.txt does not name the GCC runtime's source, $gcc_source"
# The programs' own source as built, with what rebuilds the Qt DLLs.
source_archive=source/cistic-$(basename "$app" | sed 's/^cistic-//; s/-win64$//').tar.gz
grep -qF "..\\$(printf '%s' "$source_archive" | sed 's|/|\\|')" "$licences/README.txt" ||
    fail "licences/README.txt does not point at $source_archive"
! grep -q 'example' "$licences/README.txt" || fail "licences/README.txt names a placeholder"
sources=$(tar -tzf "$app/$source_archive") || fail "no $source_archive"
for file in CMakeLists.txt windows/build-qt.sh cmake/mingw-w64-x86_64.cmake \
    windows/qt-6.4.2-directwrite.diff packaging/windows.cmake; do
    printf '%s\n' "$sources" | grep -qx "cistic-[^/]*/$file" || fail "$source_archive lacks $file"
done
echo "zip: licences (CR LF), the MIME database's, the GCC runtime's and the programs' sources: ok"

# The version resources, as Explorer's Properties › Details shows them, and the icon's sizes.
version=${zip##*/cistic-}
version=${version%-win64.zip}
version_of() { # version_of FILE: the strings of FILE's version resource as NAME=VALUE, UTF-8
    x86_64-w64-mingw32-windres -i "$1" -O rc |
        sed -n 's/^ *VALUE "\([A-Za-z]*\)", L\{0,1\}"\(.*\)"$/\1=\2/p' |
        perl -CS -pe 's/\\x([0-9a-fA-F]{4})/chr(hex $1)/ge; s/\\([0-7]{3})/chr(oct $1)/ge'
}
check_version() { # check_version FILE DESCRIPTION
    info=$(version_of "$1")
    for line in "ProductName=Čistič textu" "FileDescription=$2" "FileVersion=$version" \
        "ProductVersion=$version" "OriginalFilename=$(basename "$1")" \
        "CompanyName=Čistič textu contributors"; do
        printf '%s\n' "$info" | grep -qxF "$line" || fail "$(basename "$1"): no $line in: $info"
    done
    printf '%s\n' "$info" | grep -q '^LegalCopyright=Copyright © 20[0-9][0-9]' ||
        fail "$(basename "$1"): no copyright in: $info"
}
check_version "$app/cistic.exe" "Čistič textu"
check_version "$app/cistic-cli.exe" "Čistič textu pro příkazový řádek"
check_version "$installer" "Instalátor programu Čistič textu"
for program in "$app/cistic.exe" "$app/cistic-cli.exe"; do # Czech, as their texts
    resources=$(x86_64-w64-mingw32-windres -i "$program" -O rc)
    printf '%s\n' "$resources" | grep -B2 'VERSIONINFO' | grep -q '^LANGUAGE 5, 1$' &&
        printf '%s\n' "$resources" | grep -q 'BLOCK "040504B0"' &&
        printf '%s\n' "$resources" | grep -q 'VALUE "Translation", 0x405, 1200' ||
        fail "$(basename "$program")'s version resource is not Czech in UTF-16"
    # The manifest: long paths, and per-monitor DPI awareness from the start.
    for setting in '<longPathAware[^>]*>true<' '<dpiAwareness[^>]*>PerMonitorV2' \
        '<activeCodePage[^>]*>UTF-8<'; do
        strings -n 8 "$program" | grep -q "$setting" ||
            fail "$(basename "$program")'s manifest lacks $setting"
    done
done
# No time of building in any binary's header.
(cd "$app" && find . -name '*.exe' -o -name '*.dll') | while read -r file; do
    stamp=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$app/$file" | sed -n 's|^Time/Date\t\t*||p')
    [ "$stamp" = "Thu Jan  1 00:00:00 1970" ] || fail "$file is stamped $stamp"
done
sizes=$(identify -format '%w ' "$build/resources/icon.ico")
[ "$sizes" = "256 64 48 32 24 16 " ] || fail "the icon has the sizes $sizes"
icons=$(x86_64-w64-mingw32-windres -i "$app/cistic.exe" -O rc | grep -c 'RT_ICON \*/$')
[ "$icons" -eq 6 ] || fail "cistic.exe holds $icons icon images, not 6"
# The 256-pixel image, the icon's first, is a PNG: its data starts with PNG's signature.
offset=$(od -An -tu4 -j18 -N4 "$build/resources/icon.ico" | tr -d ' ')
signature=$(od -An -c -j"$offset" -N4 "$build/resources/icon.ico" | tr -s ' ')
[ "$signature" = " 211 P N G" ] || fail "the 256-pixel icon is not a PNG: $signature"
echo "version resources ($version, Czech), manifests, the icon in 6 sizes, 256 px as PNG: ok"

# The manual pages as text, English and Czech, and the README's part on Windows.
for text in "cistic.txt:NAME" "cistic-cli.txt:--in-place" "cistic.cs.txt:JMÉNO" \
    "cistic-cli.cs.txt:PROMĚNNÉ PROSTŘEDÍ" "README-Windows.txt:## Windows"; do
    grep -q -- "${text#*:}" "$app/doc/${text%%:*}" 2> /dev/null ||
        fail "no '${text#*:}' in doc/${text%%:*}"
done
! grep -q "$(printf '\b')" "$app"/doc/*.txt || fail "the manual pages are overstruck"
echo "zip: manual pages and the README's part on Windows as text: ok"

check_cli "$app"
# Copied alone into a folder on PATH, the tool needs no DLL beside it.
runtime=$(x86_64-w64-mingw32-objdump -p "$app/cistic-cli.exe" |
    sed -n 's/^\tDLL Name: //p' | grep -iv '^\(kernel32\|msvcrt\|user32\|shell32\|advapi32\)\.dll$' ||
    true)
[ -z "$runtime" ] || fail "cistic-cli.exe needs $runtime"
mkdir "$drive_c/alone"
cp "$app/cistic-cli.exe" "$drive_c/alone/"
check_cli "$drive_c/alone"
rm -r "$drive_c/alone"
echo "zip: cistic-cli, also alone in a folder: ok"

# cistic-cli.exe as Windows users meet it, with its output redirected by this Unix shell (Wine
# gives such a handle no volume): appending to its own input is refused, not grown without
# end, and another file is written; wildcards are expanded; system errors are in the user's
# language, not in the C runtime's English.
cd "$app"
printf 'kůň\n' > 'kůň.txt'
if LC_ALL=C.UTF-8 timeout 60 "$wine" cistic-cli.exe strip 'kůň.txt' >> 'kůň.txt' 2> "$work/err"
then
    fail "the tool read its own output"
fi
grep -q 'kůň.txt: input file is output file' "$work/err" || fail "$(cat "$work/err")"
[ "$(cat 'kůň.txt')" = "kůň" ] || fail "its own input grew: $(head -c 100 'kůň.txt')"
timeout 60 "$wine" cistic-cli.exe strip 'kůň.txt' > 'žluť.txt' || fail "no output to another file"
got=$(timeout 60 "$wine" cistic-cli.exe strip '*ň.txt' '??uť.txt' 'nic*.txt' 2> "$work/err" |
    tr '\n' ' ') || true
[ "$got" = "kun kun " ] || fail "the wildcards gave: $got"
grep -q '"nic\*.txt": ' "$work/err" || fail "a pattern that matched nothing: $(cat "$work/err")"
# (An ASCII name: Wine takes the arguments' encoding from a locale this machine may lack.)
english=$(LC_ALL=C.UTF-8 "$wine" cistic-cli.exe strip chybi.txt 2>&1 > /dev/null || true)
czech=$(LC_ALL=cs_CZ.UTF-8 "$wine" cistic-cli.exe strip chybi.txt 2>&1 > /dev/null || true)
[ "$czech" != "$english" ] && ! printf '%s' "$english$czech" | grep -q 'No such file' ||
    fail "the system's error texts are not used: '$english', '$czech'"
rm 'kůň.txt' 'žluť.txt'
cd - > /dev/null
echo "zip: cistic-cli: Unix redirection into its input refused, wildcards, errors as '$czech': ok"

# Wine loads the DLLs (+loaddll says from where) and the wineserver opens the files for the
# program (strace sees which; --seccomp-bpf keeps it from slowing Wine down). So the server
# must be one that this run starts.
"$wineserver" -w
(cd "$app" && WINEDEBUG=+loaddll strace -f --seccomp-bpf -qq -e trace=openat -e signal=none \
    -o "$work/opened.log" "$wine" cistic.exe 2> "$work/loaded.log") &
window=
for _ in $(seq 120); do
    window=$(xdotool search --name '^Čistič textu$' 2> /dev/null | head -n 1) && [ -n "$window" ] &&
        break
    sleep 0.5
done
[ -n "$window" ] || fail "the window did not appear"
sleep 2
# Right-click in the source area: Qt's context menu, which the translation makes Czech.
xdotool mousemove --window "$window" 200 200 click 3
sleep 1
import -window root "$build/windows-window.png"
"$wineserver" -k
wait

grep -q 'Loaded L"C:\\\\.*\\\\platforms\\\\qwindows.dll" .*: native' "$work/loaded.log" ||
    fail "the Windows platform plugin was not loaded"
foreign=$(grep ': native' "$work/loaded.log" |
    grep -v "Loaded L\"C:\\\\\\\\$(basename "$app")\\\\\\\\" || true)
[ -z "$foreign" ] || fail "DLLs from outside the zip: $foreign"
grep -q "/$(basename "$app")/translations/qtbase_cs.qm\", O_RDONLY.*= [0-9]" "$work/opened.log" ||
    fail "Qt's Czech texts were not loaded"
echo "zip: cistic: the window starts (Windows platform plugin, Czech Qt texts), $build/windows-window.png"

# The installer, as a user without administrator rights runs it (silently here).
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\cistic'
reg_value() { # reg_value KEY NAME: the registry value's data, or nothing
    "$wine" reg query "$1" /v "$2" 2> /dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# Windows older than 10 1809, which Qt 6.4 does not support, is refused before anything else.
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win81 /f > /dev/null
if "$wine" "$installer" /S; then status=0; else status=$?; fi
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f > /dev/null
[ "$status" -eq 2 ] || fail "the installer on Windows 8.1 ended with status $status"
user=$(id -un)
installed="$drive_c/users/$user/AppData/Local/Programs/Čistič textu"
[ ! -e "$installed" ] || fail "the installer on Windows 8.1 installed"
grep -q 'Windows 10 verze 1809' "$build/_CPack_Packages/win64/NSIS/project.nsi" ||
    fail "the installer does not say which Windows it needs"
echo "installer: refuses Windows 8.1 (status 2): ok"

# With /PATH (the checkbox, off by default), a folder holding only cistic-cli.exe goes at the
# end of the user's PATH, and leaves it as it was on uninstalling.
"$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\jiny;%USERPROFILE%\bin' /f \
    > /dev/null
"$wine" "$installer" /S /PATH
[ -f "$installed/cistic.exe" ] || fail "nothing installed in $installed"
shortcut="$drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Čistič textu.lnk"
[ -f "$shortcut" ] || fail "no Start-menu entry"
reg_value "$uninstall_key" UninstallString | grep -q Uninstall.exe ||
    fail "not listed among the installed programs"
check_cli "$installed"
# The installed files are the zip's, byte for byte.
(cd "$app" && find . -type f) | while read -r file; do
    cmp -s "$app/$file" "$installed/$file" || fail "the installed $file is not the zip's"
done
entry=$("$wine" reg query "$uninstall_key")
printf '%s\n' "$entry" | grep -q 'Publisher .*textu contributors' || fail "no publisher: $entry"
printf '%s\n' "$entry" | grep -Eq 'EstimatedSize +REG_DWORD +0x[0-9a-f]{4,}' ||
    fail "no size (at least 4 MB, in KB): $entry"
[ "$(ls "$installed/cli")" = cistic-cli.exe ] || fail "cli holds: $(ls "$installed/cli")"
# (Wine's reg writes its output in the locale's code page, which may lack "Č".)
path=$(reg_value 'HKCU\Environment' Path)
case $path in
"C:\\jiny;%USERPROFILE%\\bin;C:\\users\\$user\\AppData\\Local\\Programs\\"*"isti"*" textu\\cli") ;;
*) fail "PATH is $path" ;;
esac
got=$(cd "$drive_c" && printf 'kůň\n' | "$wine" cmd /c 'cistic-cli strip' | tr -d '\r')
[ "$got" = kun ] || fail "cistic-cli on PATH gave: $got"
check_no_traces
echo "installer: for the user, Start-menu entry, publisher and size, cistic-cli on PATH: ok"

# One installation at a time: installing elsewhere removes the first one, wherever it is,
# PATH entry included; a copy left in another folder, uninstalled, leaves the entry and the
# Start-menu entry of the one in use; the one in use, uninstalled, takes both.
"$wine" "$installer" /S '/D=C:\druha'
[ ! -e "$installed" ] || fail "the first installation stayed: $(ls "$installed")"
[ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\druha' ] ||
    fail "the entry names $(reg_value "$uninstall_key" InstallLocation)"
[ "$(reg_value 'HKCU\Environment' Path)" = 'C:\jiny;%USERPROFILE%\bin' ] ||
    fail "PATH after installing elsewhere is $(reg_value 'HKCU\Environment' Path)"
[ ! -e "$drive_c/druha/cli" ] || fail "the folder for PATH without the checkbox"
[ -f "$shortcut" ] || fail "no Start-menu entry for the second installation"
cp -r "$drive_c/druha" "$drive_c/kopie"
"$wine" "$drive_c/kopie/Uninstall.exe" /S '_?=C:\kopie'
[ ! -e "$drive_c/kopie/cistic.exe" ] || fail "the copy was not uninstalled"
[ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\druha' ] && [ -f "$shortcut" ] ||
    fail "uninstalling a copy took the entries of the installation in use"
rm -r "$drive_c/kopie"
"$wine" "$drive_c/druha/Uninstall.exe" /S
"$wineserver" -w # the uninstaller finishes in a copy of itself
[ ! -e "$drive_c/druha" ] || fail "left behind: $(ls -R "$drive_c/druha")"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is left behind"
[ -z "$(reg_value "$uninstall_key" InstallLocation)" ] || fail "the entry is left behind"
echo "installer: an earlier installation goes first; a copy's uninstaller leaves the entries: ok"

# While the program runs, neither a new installation nor the uninstaller may touch its files:
# both refuse, with status 2 when silent. Installed where the uninstaller can be told its
# folder (_?= must stand unquoted, so no space), to run in place and give its status.
"$wine" "$installer" /S '/D=C:\čistič' || fail "the installer failed: $?"
folder=$drive_c/čistič
mkfifo "$work/input"
"$wine" "$folder/cistic-cli.exe" strip < "$work/input" > /dev/null &
exec 3> "$work/input"
for _ in $(seq 60); do
    pgrep -f 'čistič.cistic-cli.exe' > /dev/null && break
    sleep 0.5
done
sleep 2 # from the process to its loaded image
if "$wine" "$installer" /S '/D=C:\čistič'; then status=0; else status=$?; fi
[ "$status" -eq 2 ] || fail "a new installation while the program ran ended with status $status"
if "$wine" "$folder/Uninstall.exe" /S '_?=C:\čistič'; then status=0; else status=$?; fi
[ "$status" -eq 2 ] || fail "uninstalling while the program ran ended with status $status"
[ -f "$folder/Qt6Core.dll" ] && [ -f "$folder/Uninstall.exe" ] ||
    fail "files went while the program ran: $(ls "$folder")"
"$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\cistic' > /dev/null ||
    fail "the entry in the installed programs went while the program ran"
exec 3>&- # the tool reads its end and finishes
wait
"$wine" "$folder/Uninstall.exe" /S
"$wineserver" -w
[ ! -e "$folder" ] || fail "left behind: $(ls -R "$folder")"
echo "installer and uninstaller refuse while the program runs (status 2), then uninstall: ok"
check_no_traces
echo "no menu entries, icons or file types written into $HOME: ok"

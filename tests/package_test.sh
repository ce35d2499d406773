#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package from a finished build folder and has lintian check it; unpacks it
# into a throwaway root and runs the tool from there, in English and Czech, and completes its
# command line in bash and fish; installs the build with cmake --install into another and reads
# the manual pages from it in English and Czech; asks apt, in a simulation, whether the
# package's dependencies resolve.
# Nothing is installed on the machine.
set -eu
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
deb=$(ls "$work"/*.deb)
echo "built $(basename "$deb")"
# Debian's own checks of a package: no error and no warning (notes do not count).
lintian --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; exit 1; }
echo "lintian: no errors or warnings: ok"

check() { # check ROOT: the installed files are there and the tool works from ROOT/usr/bin
    root=$1
    for file in bin/cistic bin/cistic-cli share/applications/cistic.desktop \
        share/icons/hicolor/32x32/apps/cistic.png share/icons/hicolor/scalable/apps/cistic.svg \
        share/man/man1/cistic.1.gz share/man/man1/cistic-cli.1.gz \
        share/man/cs/man1/cistic.1.gz share/man/cs/man1/cistic-cli.1.gz \
        share/doc/cistic/copyright share/locale/cs/LC_MESSAGES/cistic-cli.mo \
        share/bash-completion/completions/cistic-cli share/zsh/vendor-completions/_cistic-cli \
        share/fish/vendor_completions.d/cistic-cli.fish; do
        [ -e "$root/usr/$file" ] || { echo "missing: /usr/$file"; exit 1; }
    done
    "$root/usr/bin/cistic-cli" --version
    got=$(printf 'Žluť\r\nkůň' | "$root/usr/bin/cistic-cli" strip | od -An -c | tr -s ' ')
    [ "$got" = " Z l u t \n k u n \n" ] || { echo "strip gave: $got"; exit 1; }
    got=$(printf 'a\nb\n' | "$root/usr/bin/cistic-cli" join --space)
    [ "$got" = "a b " ] || { echo "join --space gave: '$got'"; exit 1; }
    # The catalogue is found beside the program, wherever the root is.
    got=$(LOCPATH="$work" LC_ALL=cs_CZ.UTF-8 "$root/usr/bin/cistic-cli" --help | head -n 1)
    case $got in Použití:*) ;; *) echo "no Czech help: $got"; exit 1 ;; esac
}

# completes WORDS...: what bash completes for the command line WORDS (the last being completed)
# with the unpacked package's completion, as an interactive bash with bash-completion would.
completes() {
    bash --norc -c '
        . /usr/share/bash-completion/bash_completion
        . "$1"
        shift
        COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        function=$(complete -p cistic-cli | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
        "$function" cistic-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"
    ' bash "$work/root/usr/share/bash-completion/completions/cistic-cli" "$@"
}

# A Czech locale built here, so that the machine need not have one (needs package locales).
localedef -i cs_CZ -f UTF-8 "$work/cs_CZ.UTF-8" > /dev/null 2>&1 || true

dpkg-deb -x "$deb" "$work/root"
check "$work/root"
got=$(completes cistic-cli j)
[ "$got" = join ] || { echo "bash completes 'cistic-cli j' to: $got"; exit 1; }
got=$(completes cistic-cli join --sp)
[ "$got" = --space ] || { echo "bash completes 'cistic-cli join --sp' to: $got"; exit 1; }
got=$(completes cistic-cli join --space --pa)
[ "$got" = --paragraphs ] || { echo "bash completes 'join --space --pa' to: $got"; exit 1; }
got=$(completes cistic-cli strip --in)
[ "$got" = --in-place ] || { echo "bash completes 'cistic-cli strip --in' to: $got"; exit 1; }
got=$(completes cistic-cli strip - | tr '\n' ' ')
[ "$got" = "--decomposed --keep-line-ends -i --in-place --help --version -- " ] ||
    { echo "bash completes 'cistic-cli strip -' to: $got"; exit 1; }
echo "bash completion: ok"
# fish completes from the vendor file itself; its own files go to a throwaway home.
got=$(HOME="$work/home" fish --no-config -c \
    "source '$work/root/usr/share/fish/vendor_completions.d/cistic-cli.fish'
     complete -C 'cistic-cli j'" | cut -f1)
[ "$got" = join ] || { echo "fish completes 'cistic-cli j' to: $got"; exit 1; }
got=$(HOME="$work/home" fish --no-config -c \
    "source '$work/root/usr/share/fish/vendor_completions.d/cistic-cli.fish'
     complete -C 'cistic-cli strip --dec'" | cut -f1)
[ "$got" = --decomposed ] || { echo "fish completes 'strip --dec' to: $got"; exit 1; }
# zsh completes only in a terminal: its function is only read here.
zsh -n "$work/root/usr/share/zsh/vendor-completions/_cistic-cli"
echo "fish completion, zsh completion's syntax: ok"
desktop-file-validate "$work/root/usr/share/applications/cistic.desktop"
echo "package unpacked into a throwaway root: ok"

# AppStream: software centres list the window program by its metainfo, which must be valid
# together with the desktop entry it launches; its newest release must be this version.
metainfo=$work/root/usr/share/metainfo/example.cistic.cistic.metainfo.xml
[ -f "$metainfo" ] || { echo "missing: /usr/share/metainfo/$(basename "$metainfo")"; exit 1; }
appstreamcli validate-tree --no-net "$work/root" > "$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; exit 1; }
released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
version=$("$work/root/usr/bin/cistic-cli" --version | sed -n '1s/.* //p')
[ "$released" = "$version" ] ||
    { echo "the metainfo's newest release is $released, the program is $version"; exit 1; }
echo "AppStream metainfo valid, with the desktop entry, release $released: ok"

DESTDIR="$work/installed" cmake --install "$build" --prefix /usr > /dev/null
check "$work/installed"
# man_shows PROGRAM TEXT ENV...: `man PROGRAM` under ENV shows TEXT.
man_shows() {
    program=$1 text=$2
    shift 2
    shown=$(env "$@" MANPATH="$work/installed/usr/share/man" MANWIDTH=80 man "$program" 2>/dev/null)
    printf '%s\n' "$shown" | grep -q "$text" || {
        echo "man $program under $*: no '$text' in:"
        printf '%s\n' "$shown" | head -5
        exit 1
    }
}
for program in cistic cistic-cli; do
    man_shows "$program" NAME LC_ALL=C
    man_shows "$program" NAME LC_ALL=C.UTF-8
    man_shows "$program" JMÉNO LOCPATH="$work" LC_ALL=cs_CZ.UTF-8
done
for section in ENVIRONMENT NOTES EXAMPLES; do
    man_shows cistic-cli "^$section" LC_ALL=C.UTF-8
done
for section in 'PROMĚNNÉ PROSTŘEDÍ' POZNÁMKY PŘÍKLADY; do
    man_shows cistic-cli "^$section" LOCPATH="$work" LC_ALL=cs_CZ.UTF-8
done
for option in --paragraphs --dehyphenate --decomposed --in-place; do
    man_shows cistic-cli "^ *$option" LC_ALL=C.UTF-8
    man_shows cistic-cli "^ *$option" LOCPATH="$work" LC_ALL=cs_CZ.UTF-8
done
echo "cmake --install, man pages in English and Czech: ok"

# The dependencies read off the binaries must resolve on this system.
apt-get install --simulate --quiet "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
echo "dependencies resolve: ok"

#!/bin/sh
# Builds the Debian package from a finished build folder, unpacks it into a staging root and
# runs the tool from there; in CI (as root) also installs it on the machine with apt-get, which
# checks that the dependencies read off the binaries resolve, and removes it again.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
deb=$(ls "$work"/*.deb)
echo "built $(basename "$deb")"

check() { # check ROOT: the installed files are there and the tool works from ROOT/usr/bin
    root=$1
    for file in bin/cistic bin/cistic-cli share/applications/cistic.desktop \
        share/icons/hicolor/32x32/apps/cistic.png share/icons/hicolor/scalable/apps/cistic.svg \
        share/man/man1/cistic-cli.1.gz; do
        [ -e "$root/usr/$file" ] || { echo "missing: /usr/$file"; exit 1; }
    done
    "$root/usr/bin/cistic-cli" --version
    got=$(printf 'Žluť\r\nkůň' | "$root/usr/bin/cistic-cli" strip | od -An -c | tr -s ' ')
    [ "$got" = " Z l u t \n k u n \n" ] || { echo "strip gave: $got"; exit 1; }
    got=$(printf 'a\nb\n' | "$root/usr/bin/cistic-cli" join --space)
    [ "$got" = "a b " ] || { echo "join --space gave: '$got'"; exit 1; }
}

dpkg-deb -x "$deb" "$work/root"
check "$work/root"
desktop-file-validate "$work/root/usr/share/applications/cistic.desktop"
echo "staging root: ok"

if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" > "$work/apt.log" 2>&1 ||
        { cat "$work/apt.log"; exit 1; }
    check ""
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq cistic > /dev/null 2>&1
    echo "installed on the machine: ok"
fi

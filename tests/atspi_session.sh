#!/bin/sh
# SPDX-License-Identifier: MIT
# atspi_session.sh COMMAND...: runs COMMAND as a screen reader's desktop has it, with nothing of
# the machine's own: in a D-Bus session of its own (dbus-run-session), with the accessibility
# bus that Qt's bridge looks for (at-spi-bus-launcher), on an X server of its own (xvfb-run).
# Everything it starts ends with it.
set -eu
if [ -z "${CISTIC_ATSPI_INSIDE:-}" ]; then
    export CISTIC_ATSPI_INSIDE=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$@"
fi
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || { echo "at-spi-bus-launcher not found (at-spi2-core)" >&2; exit 1; }
# The runtime folder holds the accessibility bus's socket: one of its own, not the user's.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
"$launcher" --launch-immediately &
launched=$!
trap 'kill "$launched" 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Mesa, which Qt's X11 platform loads for OpenGL, would keep compiled shaders in ~/.cache.
export MESA_SHADER_CACHE_DISABLE=true
"$@"

# SPDX-License-Identifier: MIT
# What every Wine run of the project sets, sourced by each script that starts Wine (each sets
# its own WINEPREFIX and WINEDEBUG).
# No Mono or Gecko: nothing here needs them, and their installers would ask. No
# winemenubuilder: it copies every Start-menu entry and file type of the prefix into the
# user's own menus ($HOME/.local/share/applications, .config/menus), where they outlive the
# prefix.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
# With a display and no D-Bus session, Wine's device host has libdbus start one, which leaves
# its address in ~/.dbus; an address that fails keeps Wine from it (Wine needs none).
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-disabled:}"
# Mesa, which Wine's X11 driver loads for OpenGL, keeps compiled shaders in ~/.cache.
export MESA_SHADER_CACHE_DISABLE=true

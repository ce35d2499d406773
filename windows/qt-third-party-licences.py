#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""qt-third-party-licences.py QT_SOURCE > packaging/windows/licences/Qt-third-party.txt

Writes the notices and full licence texts of the third-party code built into the Qt DLLs that
the Windows packages ship, from Qt's own attribution files (qt_attribution.json) in the
qt6-base source that windows/build-qt.sh builds. Which code is in which DLL was read off
the DLLs' symbols and strings (x86_64-w64-mingw32-nm, strings); imageformats/qjpeg.dll
(libjpeg) and the OpenGL, Vulkan, network and platform-specific code are not shipped.
"""
import json
import pathlib
import sys

SHIPPED = {
    'Qt6Core.dll': ['zlib', 'pcre2', 'pcre2-sljit', 'doubleconversion', 'easing', 'tinycbor',
                    'blake2', 'sha3_keccak', 'sha3_endian', 'rfc6234', 'sha1', 'md5', 'md4',
                    'siphash', 'unicode-character-database', 'unicode-cldr'],
    'Qt6Gui.dll': ['freetype', 'freetype-zlib', 'freetype-bdf', 'freetype-pcf', 'grayraster',
                   'harfbuzz-ng', 'libpng', 'md4c', 'smooth-scaling-algorithm', 'xserverhelper',
                   'icc-sRGB-color-profile', 'aglfn', 'webgradients'],
}
# Where Qt offers a choice, the licence these packages use the code under.
CHOSEN = {
    'freetype': 'used here under the FreeType License (FTL)',
    'grayraster': 'used here under the FreeType License (FTL)',
    'blake2': 'used here under CC0 1.0',
}


def main(source):
    source = pathlib.Path(source)
    entries = {}
    for path in sorted(source.glob('**/qt_attribution.json')):
        data = json.loads(path.read_text(encoding='utf-8'), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            entries[entry['Id']] = (path.parent, entry)
    out = sys.stdout
    out.write('Third-party code in the Qt 6.4.2 DLLs of Čistič textu for Windows\n'
              '=================================================================\n\n'
              'Qt itself is under the GNU Lesser General Public License version 3 (LGPL-3.txt).\n'
              'The parts below are built into the DLLs named; their notices and licence texts\n'
              'are as Qt\'s source (qt_attribution.json and the files it names) gives them.\n')
    for dll, ids in SHIPPED.items():
        for id_ in ids:
            folder, entry = entries[id_]
            out.write('\n' + '-' * 78 + '\n')
            out.write(f"{entry['Name']}\n")
            out.write(f'In: {dll}\n')
            if entry.get('Version'):
                out.write(f"Version: {entry['Version']}\n")
            licence = entry['License']
            if id_ in CHOSEN:
                licence += f' ({CHOSEN[id_]})'
            out.write(f'Licence: {licence}\n')
            if entry.get('Copyright'):
                out.write('Copyright:\n')
                for line in entry['Copyright'].strip().splitlines():
                    out.write(f'  {line.strip()}\n')
            files = entry.get('LicenseFiles') or (
                [entry['LicenseFile']] if entry.get('LicenseFile') else [])
            for name in files:
                text = (folder / name).read_text(encoding='utf-8', errors='replace')
                out.write('\n' + text.strip('\n').replace('\r\n', '\n') + '\n')


if __name__ == '__main__':
    main(sys.argv[1])

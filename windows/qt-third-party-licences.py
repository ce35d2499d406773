#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Third-party code in the Windows packages' binaries, and the notices that cover it.

qt-third-party-licences.py QT_SOURCE > packaging/windows/licences/Qt-third-party.txt
    Writes the notices and full licence texts of the third-party code and data built into the
    Qt DLLs that the Windows packages ship, from Qt's own attribution files
    (qt_attribution.json) in the qt6-base source that windows/build-qt.sh builds, and the MIME
    database's own header. imageformats/qjpeg.dll (libjpeg) and the OpenGL, Vulkan, network
    and platform-specific code are not shipped.

qt-third-party-licences.py --check NM OBJDUMP NOTICES... -- BINARY...
    Fails unless every third-party component found in a BINARY (by its symbols, which needs
    the unstripped files, and by its sections) is named in the notice that covers that binary:
    the "In: NAME" entry of Qt-third-party.txt, or the paragraph of licences/README.txt whose
    heading line names the binary. A section that is neither a standard one nor known here
    fails too: it is data that somebody built in, and its licence must be found first.
"""
import json
import pathlib
import re
import subprocess
import sys

SHIPPED = {
    'Qt6Core.dll': ['zlib', 'pcre2', 'pcre2-sljit', 'doubleconversion', 'easing', 'tinycbor',
                    'blake2', 'sha3_keccak', 'sha3_endian', 'rfc6234', 'sha1', 'md5', 'md4',
                    'siphash', 'unicode-character-database', 'unicode-cldr',
                    'freedesktop-mime-database'],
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
MIME_DATABASE = 'src/corelib/mimetypes/mime/packages/freedesktop.org.xml'

# What gives a component away in a binary: a symbol (regular expression over the names nm
# lists) or a section. Each component's text is what its notice must contain.
SYMBOLS = [
    ('Data Compression Library (zlib)', r'inflate_fast|deflate_stored'),
    ('PCRE2', r'_pcre2_'),
    ('PCRE2 - Stack-less Just-In-Time Compiler', r'sljit_'),
    ('Conversion Routines for IEEE Doubles', r'double_conversion'),
    ('TinyCBOR', r'cbor_encode|cbor_value'),
    ('BLAKE2', r'blake2'),
    ('SHA-3 - Keccak', r'Keccak'),
    ('SHA-384 and SHA-512', r'SHA384_512|SHA224_256'),
    ('Freetype 2', r'\bFT_Init_FreeType\b'),
    ('Anti-aliasing rasterizer from FreeType 2', r'gray_raster|gray_render'),
    ('HarfBuzz', r'\bhb_shape'),
    ('LibPNG', r'\bpng_create_read_struct'),
    ('MD4C', r'\bmd_parse\b'),
    ('libjpeg', r'\bjpeg_std_error\b'),
    ('Ryu', r'\dryu\d'),  # the namespace ryu, mangled
    ('gdtoa', r'\b_?_gdtoa\b'),
]
SECTIONS = {
    '.qtmimedatabase': 'freedesktop.org shared MIME database',
    '.qtversion': None,  # Qt's own version tag, part of Qt
    '.qtmetadata': None,  # a Qt plugin's description of itself
}
STANDARD_SECTIONS = re.compile(
    r'\.(text|data|rdata|pdata|xdata|bss|edata|idata|CRT|tls|rsrc|reloc|buildid)$|\.debug_')


def mime_database_entry(source):
    """The attribution Qt lacks for the MIME database it builds in, from the file's header."""
    text = (source / MIME_DATABASE).read_text(encoding='utf-8')
    header = re.search(r'<!--\n(The freedesktop.org shared MIME database.*?)-->', text, re.S)
    return {
        'Name': 'freedesktop.org shared MIME database (shared-mime-info)',
        'In': 'Qt6Core.dll (section .qtmimedatabase: freedesktop.org.xml, compressed)',
        'License': 'GPL-2.0-or-later (GPL-2.txt is the "COPYING" below)\n'
                   'Source: freedesktop.org.xml.gz in this folder',
        'Header': header.group(1),
    }


def write_notices(source):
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
            out.write('\n' + '-' * 78 + '\n')
            if id_ == 'freedesktop-mime-database':
                entry = mime_database_entry(source)
                out.write(f"{entry['Name']}\nIn: {entry['In']}\nLicence: {entry['License']}\n")
                out.write('\n' + entry['Header'].strip('\n') + '\n')
                continue
            folder, entry = entries[id_]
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


def notices_by_binary(paths):
    """Each binary's name (lower case) -> the notice text that covers it."""
    covering = {}
    for path in paths:
        text = pathlib.Path(path).read_text(encoding='utf-8-sig').replace('\r\n', '\n')
        if re.search(r'^In: ', text, re.M):
            for block in re.split(r'\n-{20,}\n', text)[1:]:
                found = re.search(r'^In: (\S+)', block, re.M)
                if found:
                    name = found.group(1).lower()
                    covering[name] = covering.get(name, '') + block
        else:  # the guide: a heading line of file names, then its indented paragraph
            for block in re.split(r'\n(?=\S)', text):
                heading, _, _ = block.partition('\n')
                for name in re.findall(r'[\w+.-]+\.(?:dll|exe)', heading, re.I):
                    covering[name.lower()] = covering.get(name.lower(), '') + block
    return covering


def check(nm, objdump, notices, binaries):
    covering = notices_by_binary(notices)
    faults = []
    for binary in binaries:
        name = pathlib.Path(binary).name
        notice = covering.get(name.lower(), '')
        symbols = subprocess.run([nm, binary], capture_output=True, text=True,
                                 check=True).stdout
        if not symbols.strip():
            faults.append(f'{name}: no symbols to check (a stripped copy?)')
        found = [component for component, pattern in SYMBOLS if re.search(pattern, symbols)]
        headers = subprocess.run([objdump, '-h', binary], capture_output=True, text=True,
                                 check=True).stdout
        for section in re.findall(r'^\s*\d+\s+(\S+)', headers, re.M):
            if section in SECTIONS:
                if SECTIONS[section]:
                    found.append(SECTIONS[section])
            elif not STANDARD_SECTIONS.match(section):
                faults.append(f'{name}: section {section} holds something nobody has '
                              f'looked at: find out what and whose it is')
        for component in found:
            if component not in notice:
                faults.append(f'{name} holds {component}, which no notice for it names')
        print(f'{name}: {", ".join(found) or "no third-party code found"}')
    for fault in faults:
        print(f'FAIL: {fault}')
    return 1 if faults else 0


if __name__ == '__main__':
    if sys.argv[1:2] == ['--check']:
        args = sys.argv[2:]
        split = args.index('--')
        sys.exit(check(args[0], args[1], args[2:split], args[split + 1:]))
    write_notices(sys.argv[1])

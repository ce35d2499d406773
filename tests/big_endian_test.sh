#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the operations and their plain test for s390x, a big-endian machine, with Debian's
# cross compiler (without Highway: the portable loop serves alone there) and runs the test
# under qemu-user. Needs g++-s390x-linux-gnu and qemu-user (./dev.sh deps).
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
s390x-linux-gnu-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -static \
    -Isrc/operations -Itests \
    src/operations/filter_portable.cpp src/operations/remove_czech_characters.cpp \
    src/operations/remove_line_breaks.cpp src/operations/split_lines.cpp \
    src/operations/text_filter.cpp tests/plain_operations_test.cpp \
    -o "$work/plain_operations_test"
qemu-s390x "$work/plain_operations_test"

# The options' filters: their copy loop reads eight bytes at a time there, the other way round.
s390x-linux-gnu-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -static \
    -Isrc/operations -Itests \
    src/operations/filter_portable.cpp src/operations/text_filter.cpp \
    src/operations/join_filter.cpp src/operations/decomposed_strip_filter.cpp \
    src/operations/unicode_letters.cpp tests/option_filters_test.cpp \
    -o "$work/option_filters_test"
qemu-s390x "$work/option_filters_test"

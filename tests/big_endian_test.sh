#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the operations and their plain test for s390x, a big-endian machine, with Debian's
# cross compiler (without Highway: the portable loop serves alone there) and runs the test
# under qemu-user. Needs g++-s390x-linux-gnu and qemu-user (./dev.sh deps), and a configured
# build folder, whose list of the operations' portable sources it compiles.
#
#   tests/big_endian_test.sh [BUILD_DIR]      (default: build)
set -eu
cd "$(dirname "$0")/.."
sources=${1:-build}/operations-portable-sources.txt
[ -f "$sources" ] || { echo "no $sources: configure the build first (./dev.sh test)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set -f # the build's list: the file names, separated by ";"
IFS=';'
# shellcheck disable=SC2046
set -- $(cat "$sources")
unset IFS
set +f
for source; do set -- "$@" "src/operations/$source"; shift; done
s390x-linux-gnu-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -static \
    -Isrc/operations -Itests "$@" tests/plain_operations_test.cpp \
    -o "$work/plain_operations_test"
qemu-s390x "$work/plain_operations_test"

# The options' filters: their copy loop reads eight bytes at a time there, the other way round.
s390x-linux-gnu-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -static \
    -Isrc/operations -Itests "$@" tests/option_filters_test.cpp \
    -o "$work/option_filters_test"
qemu-s390x "$work/option_filters_test"

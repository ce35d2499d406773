#!/bin/sh
# SPDX-License-Identifier: MIT
# windows_console_test.sh BUILD: cistic-cli.exe in cmd.exe as a user runs it, in a console
# whose three standard handles the tool inherits: Wine's console on a pseudo-terminal (script,
# from util-linux), at code page 852. What is typed there must reach the tool as text, and its
# Czech message on standard error must show as the letters it is. Runs in the build's own Wine
# prefix (BUILD/wine-run.sh), in a folder of its own.
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d "$build/console-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# cmd.exe writes "ready" once its console is up, and "done" after the tool; until then the
# pseudo-terminal's input stays open (script ends the session at its end). The tool is run
# from the current folder: Wine would hand quotes around its path to cmd.exe as \". Ctrl+Z is
# the console's end of input, not the terminal's suspend.
cd "$work"
cp "$build/cistic-cli.exe" .
command="chcp 852 >nul & type nul >ready & cistic-cli strip >typed.txt"
command="$command & set LC_ALL=cs_CZ.UTF-8& cistic-cli žluť & type nul >done"
{
    for _ in $(seq 600); do [ -f ready ] && [ -s terminal ] && break; sleep 0.1; done
    # Wine's console takes the terminal out of line mode once the tool reads; typed before,
    # the line discipline would echo and edit it.
    terminal=$(cat terminal)
    for _ in $(seq 600); do
        stty -F "$terminal" -a 2> /dev/null | grep -q -- '-icanon' && break
        sleep 0.1
    done
    # Typed as a terminal sends it (UTF-8, Enter as CR); Ctrl+Z and Enter end the input.
    printf 'Žluťoučký kůň úpěl\r\032\r'
    for _ in $(seq 600); do [ -f done ] && break; sleep 0.1; done
} | timeout 120 script -qfec \
    "stty susp undef; tty >terminal; '$build/wine-run.sh' cmd /d /c '$command'" /dev/null \
    > shown.raw 2>&1 || true
[ -f done ] || fail "cmd.exe did not finish: $(cat shown.raw)"

[ "$(cat typed.txt)" = "Zlutoucky kun upel" ] ||
    fail "typed at code page 852, stored: $(od -c typed.txt | head -5)"
# The console's own cursor movements out; a space may come as one.
sed -e 's/\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' \
    shown.raw | tr -d '\r' > shown.txt
grep -q '^cistic-cli: neznámý příkaz: žluť$' shown.txt ||
    fail "the message in a console at code page 852: $(cat shown.txt)"
echo "console at code page 852: typed text and a Czech message: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times cistic-cli against the tools a user would otherwise pick, on 100 MB of real Czech prose
# (Debian's fortunes-cs, repeated), in one hyperfine run each, with cat as the floor. Checks
# first that every output that is meant to be right is byte-identical to cistic-cli's.
#
#   bench/compare_cli.sh [BUILD_DIR]      (default: build; ./dev.sh bench builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build}/cistic-cli")
[ -x "$cli" ] || { echo "no $cli: build first (./dev.sh bench)" >&2; exit 1; }
prose_dir=/usr/share/games/fortunes/cs
[ -d "$prose_dir" ] || { echo "Czech prose not found: install fortunes-cs (./dev.sh deps)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input=$work/prose.txt
once=$work/once.txt
find "$prose_dir" -maxdepth 1 -type f ! -name '*.*' | sort | xargs cat > "$once"
while [ "$(stat -c %s "$input" 2>/dev/null || echo 0)" -lt 100000000 ]; do cat "$once" >> "$input"; done
echo "input: $(stat -c %s "$input") bytes of Czech prose"

letters='ěščřžýáíéúůňťďĚŠČŘŽÝÁÍÉÚŮŇŤĎ'
plain='escrzyaieuuntdESCRZYAIEUUNTD'
# -Mutf8: without it perl reads the letters in its own program text as bytes, not characters.
perl_strip="perl -CSD -Mutf8 -pe 'tr/$letters/$plain/'"
sed_script=$work/strip.sed
for i in $(seq 0 27); do
    printf 's/%s/%s/g\n' "${letters:i:1}" "${plain:i:1}"
done > "$sed_script"
sed_strip="sed -f $sed_script"
iconv_strip="iconv -f UTF-8 -t ASCII//TRANSLIT"

# compare NAME COMMAND EXPECTED [SUFFIX]: the peer's output (plus SUFFIX) must equal EXPECTED.
compare() {
    local name=$1 command=$2 expected=$3 suffix=${4:-}
    if { sh -c "$command" < "$input"; printf '%b' "$suffix"; } | cmp -s - "$expected"; then
        echo "  same output: $name"
    else
        echo "  DIFFERENT output: $name"
    fi
}
echo "checking outputs"
"$cli" strip < "$input" > "$work/strip.out"
"$cli" join < "$input" > "$work/join.out"
"$cli" join --space < "$input" > "$work/join-space.out"
compare "$perl_strip" "$perl_strip" "$work/strip.out"
compare "sed (28 substitutions)" "$sed_strip" "$work/strip.out"
compare "$iconv_strip (expected to differ: it also changes ó, quotes, dashes)" "$iconv_strip" "$work/strip.out"
compare "tr -d '\\n' (plus the final line break)" "tr -d '\\n'" "$work/join.out" '\n'
compare "tr '\\n' ' ' (plus the final line break)" "tr '\\n' ' '" "$work/join-space.out" '\n'

run() { # run TITLE NAME COMMAND...: one hyperfine table; each command reads the input itself
    local title=$1
    shift
    local args=()
    while [ $# -gt 0 ]; do
        args+=(-n "$1" "$2 < $input")
        shift 2
    done
    echo
    echo "## $title"
    hyperfine --style basic --warmup 2 --runs 10 --output null \
        --export-markdown "$work/table.md" "${args[@]}" > /dev/null
    cat "$work/table.md"
}
run "Czech-character removal" cat cat "cistic-cli strip" "$cli strip" \
    "perl tr" "$perl_strip" sed "$sed_strip" "iconv //TRANSLIT" "$iconv_strip"
run "Line-break removal" cat cat "cistic-cli join" "$cli join" "tr -d '\\n'" "tr -d '\\n'" \
    "cistic-cli join --space" "$cli join --space" "tr '\\n' ' '" "tr '\\n' ' '"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times cistic-cli against the tools a user would otherwise pick, on 100 MB of real Czech prose
# (Debian's fortunes-cs, repeated), in one hyperfine run each, with cat and wc -l as the floors
# (wc -l reads every byte and looks at it, as cistic-cli must). Checks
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

# The options: each must keep to its rule on the corpus. strip --decomposed must find nothing
# more in precomposed text, and on the corpus decomposed (NFD) give the decomposed form of
# strip's result: ó and the letters outside the table stay decomposed.
nfd() { python3 -c 'import sys, unicodedata
for line in sys.stdin: sys.stdout.write(unicodedata.normalize("NFD", line))'; }
nfd_input=$work/prose-nfd.txt
nfd < "$input" > "$nfd_input"
same() { if cmp -s "$1" "$2"; then echo "  same output: $3"; else echo "  DIFFERENT output: $3"; fi; }
"$cli" strip --decomposed < "$input" > "$work/decomposed.out"
same "$work/decomposed.out" "$work/strip.out" "strip --decomposed = strip (precomposed corpus)"
"$cli" strip --decomposed < "$nfd_input" > "$work/decomposed-nfd.out"
nfd < "$work/strip.out" > "$work/strip-nfd.out"
same "$work/decomposed-nfd.out" "$work/strip-nfd.out" \
    "strip --decomposed on the NFD corpus = NFD of strip's result"

run() { # run TITLE NAME COMMAND...: one hyperfine table; each command reads the input (or its own)
    local title=$1
    shift
    local args=()
    while [ $# -gt 0 ]; do
        case $2 in
        *'<'*) args+=(-n "$1" "$2") ;; # reads another input
        *) args+=(-n "$1" "$2 < $input") ;;
        esac
        shift 2
    done
    echo
    echo "## $title"
    hyperfine --style basic --warmup 2 --runs 10 --output null \
        --export-markdown "$work/table.md" "${args[@]}" > /dev/null
    cat "$work/table.md"
}
# Goal: strip, join and join --space within 1.25x of wc -l.
run "Czech-character removal (goal: within 1.25x of wc -l)" cat cat "wc -l" "wc -l" \
    "cistic-cli strip" "$cli strip" \
    "perl tr" "$perl_strip" sed "$sed_strip" "iconv //TRANSLIT" "$iconv_strip"
run "Line-break removal (goal: within 1.25x of wc -l)" cat cat "wc -l" "wc -l" \
    "cistic-cli join" "$cli join" "tr -d '\\n'" "tr -d '\\n'" \
    "cistic-cli join --space" "$cli join --space" "tr '\\n' ' '" "tr '\\n' ' '"
# Goal: join's options, alone and together, within 1.1x of join; strip --decomposed within
# 1.25x of strip.
run "join's options (goal: within 1.1x of join)" "cistic-cli join" "$cli join" \
    "cistic-cli join --paragraphs" "$cli join --paragraphs" \
    "cistic-cli join --dehyphenate" "$cli join --dehyphenate" \
    "cistic-cli join --space" "$cli join --space" \
    "cistic-cli join --space --paragraphs --dehyphenate" "$cli join --space --paragraphs --dehyphenate"
run "strip --decomposed (goal: within 1.25x of strip)" "cistic-cli strip" "$cli strip" \
    "cistic-cli strip --decomposed" "$cli strip --decomposed" \
    "cistic-cli strip --decomposed, NFD corpus" "$cli strip --decomposed < $nfd_input"

# In place: 1,000 files of 100 KB, each run on fresh copies. Goal: within 2x of sed -i doing
# nothing. cistic-cli also flushes each file to disk before the rename, which sed does not.
mkdir "$work/originals"
head -c 100000 "$input" > "$work/one.txt"
for i in $(seq 1000); do cp "$work/one.txt" "$work/originals/$i.txt"; done
files=$work/files
echo
echo "## In place, 1,000 files of 100 KB (goal: within 2x of sed -i '')"
hyperfine --style basic --warmup 1 --runs 10 --export-markdown "$work/table.md" \
    --export-json "$work/in-place.json" \
    --prepare "rm -rf $files && cp -r $work/originals $files" \
    -n "sed -i ''" "sed -i '' $files/*" \
    -n "cistic-cli strip -i" "$cli strip -i $files/*" \
    -n "cistic-cli join --paragraphs -i" "$cli join --paragraphs -i $files/*" > /dev/null
cat "$work/table.md"
# Waiting for the disk (each file flushed before its rename) is most of cistic-cli's time, and
# varies with whatever else writes; the processor time shows the work itself.
python3 -c 'import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("  %s: user + system %.0f ms" % (r["command"], 1000 * (r["user"] + r["system"])))' \
    "$work/in-place.json"
"$cli" join --paragraphs < "$work/one.txt" | cmp -s - "$files/1.txt" \
    && echo "  same output: each file as join --paragraphs gives it" \
    || echo "  DIFFERENT output: a file edited in place"

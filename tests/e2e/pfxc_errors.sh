#!/usr/bin/env bash
# The effect compiler refuses a bad description with its file and line (so the content build
# stops there), and compiles a good one into an image of the expected size.
# ctest-timeout: 60
set -euo pipefail
build=$(cd "$1" && pwd)
pfxc="$build/tools/pfxc/pfxc"
[ -x "$pfxc" ] || { echo "no pfxc at $pfxc"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

good='[CLUSTER a]
EMITTER e
[EMITTER e]
TYPE sphere outward
LIFE 0
PTYPES p
ER 10
[PARTICLE p]
TEXTURE TEX_PFX_RED'
printf '%s\n' "$good" > "$tmp/good.pfx"
"$pfxc" "$tmp/good.pfx" "$tmp/good.bin"
# header 252 + launch 100 + emitter 256 + particle 220 + 9 emitter curves of 2 keys
# (6 × 3 + 3 × 4 arrays of 2 floats = 240 bytes) + script length + 4 particle curves
# (2 + 2 + 5 + 5 arrays = 112 bytes) + script length
expect=$((252 + 100 + 256 + 220 + 240 + 4 + 112 + 4))
size=$(stat -c %s "$tmp/good.bin")
[ "$size" -eq "$expect" ] || { echo "good.bin is $size bytes, expected $expect"; exit 1; }

# Each case: the line to change (sed expression), the line number reported, a word of the message.
check() {
    local name=$1 edit=$2 line=$3 word=$4
    printf '%s\n' "$good" | sed "$edit" > "$tmp/$name.pfx"
    if "$pfxc" "$tmp/$name.pfx" "$tmp/$name.bin" 2> "$tmp/$name.err"; then
        echo "$name: pfxc accepted a bad description"; exit 1
    fi
    grep -q "^$tmp/$name.pfx:$line: .*$word" "$tmp/$name.err" || {
        echo "$name: expected '$tmp/$name.pfx:$line: ...$word...', got:"; cat "$tmp/$name.err"; exit 1; }
    [ ! -e "$tmp/$name.bin" ] || { echo "$name: an output was written"; exit 1; }
}
check unknown_field 's/^ER 10/ERX 10/' 7 'unknown EMITTER field'
check unknown_section 's/^\[PARTICLE p\]/[SPARK p]/' 8 'unknown section'
check bad_number 's/^ER 10/ER ten/' 7 'not a number'
check keys_backwards 's/^ER 10/ER 1:5 0:2/' 7 'keys must ascend'
check keys_short 's/^ER 10/ER 0:5 0.5:2/' 7 'from 0'
check shape 's/^TYPE sphere outward/TYPE cone/' 4 'unknown shape'
check frames 's/^TEXTURE TEX_PFX_RED/TEXTURE TEX_PFX_RED\nTPAGE 3 300/' 10 'last frame out of range'
check missing_emitter 's/^EMITTER e/EMITTER nope/' 1 'unknown emitter'
check missing_particle 's/^PTYPES p/PTYPES q/' 3 'unknown particle'
check colour 's/^EMITTER e/EMITTER e\nRGBFE 0 300 0/' 3 'colour out of range'
check negative_life 's/^LIFE 0/LIFE -1/' 5 'life out of range'
echo "pfxc e2e: ok"

#!/usr/bin/env bash
# Builds the language core natively with clang, libFuzzer, AddressSanitizer and UBSan, and fuzzes
# it for a while from the seed corpus (the examples, the starter page and the documentation's
# code). Fails on any crash, sanitizer report, timeout or failed build.
# Usage: run-fuzz.sh <build-dir> [seconds]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../../.."
core="$here/../core"
bytecode="$here/../../bytecode"
textdecode="$here/../../textdecode"
out="${1:?build dir}/vantraparser-fuzz"
seconds="${2:-60}"
mkdir -p "$out/seeds" "$out/corpus"

clang++ -std=c++17 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$core" -I"$bytecode" -I"$textdecode" "$here/VantraFuzzTarget.cpp" "$core"/*.cpp "$bytecode"/*.cpp "$textdecode"/*.cpp -o "$out/vantraparser_fuzz" || exit 1

# Seeds are kept readable as UTF-8; the target reads a first unit (even: script, odd: page) and
# then UTF-16 code units.
seed() {  # seed <name> <odd?> <file>
  { if [ "$2" = 1 ]; then printf '\x01\x00'; else printf '\x00\x00'; fi
    iconv -f UTF-8 -t UTF-16LE "$3"; } > "$out/seeds/$1" || exit 1
}
for f in "$root"/examples/*.vantra; do seed "$(basename "$f")" 0 "$f"; done
for f in "$root"/examples/*.asp; do [ -e "$f" ] && seed "$(basename "$f")" 1 "$f"; done
seed starter.asp 1 "$root/src/resources/starter115.txt"
awk '/^```vantra$/{n++; f=sprintf("'"$out"'/doc%02d.txt", n); next} /^```$/{f=""} f{print > f}' "$root/docs/vantrascript.md"
for f in "$out"/doc*.txt; do [ -e "$f" ] && seed "$(basename "$f")" 0 "$f"; done

log="$out/fuzz.log"
"$out/vantraparser_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -dict="$here/vantra-utf16.dict" -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" "$out/seeds" >"$log" 2>&1
rc=$?
tail -n 15 "$log"
if [ $rc -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:" "$log"; then
  echo "vantraparser fuzz run failed (exit $rc); see $log"
  exit 1
fi
echo "vantraparser fuzz run passed"

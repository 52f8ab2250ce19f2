#!/usr/bin/env bash
# Builds the JSON core natively with clang, libFuzzer, AddressSanitizer and UBSan, and fuzzes it
# for a while from the seed corpus, checked against RapidJSON's DOM as a second reader
# (rapidjson-dev). Fails on any crash, sanitizer report, disagreement or failed build.
# Usage: run-fuzz.sh <build-dir> [seconds]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
core="$here/../core"
out="${1:?build dir}/fuzz"
seconds="${2:-60}"
mkdir -p "$out/seeds" "$out/corpus"

if [ ! -f /usr/include/rapidjson/document.h ]; then
  echo "dovrix fuzz: RapidJSON's headers (rapidjson-dev) are missing"
  exit 1
fi
# The second reader is built without UBSan: RapidJSON 1.1's own stack does arithmetic on a null
# pointer, which UBSan reports although nothing is read there.
clang++ -std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address \
  -I"$core" -c "$here/SecondReader.cpp" -o "$out/SecondReader.o" || exit 1
clang++ -std=c++17 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$core" "$here/JsonFuzzTarget.cpp" "$out/SecondReader.o" "$core"/*.cpp -o "$out/dovrix_fuzz" || exit 1

# The seeds are kept readable as UTF-8; the target reads UTF-16 code units.
for f in "$here"/seeds/*; do
  iconv -f UTF-8 -t UTF-16LE "$f" > "$out/seeds/$(basename "$f")" || exit 1
done

log="$out/fuzz.log"
"$out/dovrix_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict="$here/json-utf16.dict" -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" "$out/seeds" >"$log" 2>&1
rc=$?
tail -n 15 "$log"
if [ $rc -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:" "$log"; then
  echo "dovrix fuzz run failed (exit $rc); see $log"
  exit 1
fi
echo "dovrix fuzz run passed"

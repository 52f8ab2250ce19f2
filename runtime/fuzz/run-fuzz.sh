#!/usr/bin/env bash
# Builds the runtime core natively with clang, libFuzzer, AddressSanitizer and UBSan, and fuzzes
# it with two targets: byte code (seeded with the compiled examples) through the loader and the
# interpreter, and scripts (the examples, the documentation's code and seeds/) through compiler,
# loader and interpreter. Fails on any crash, sanitizer report, timeout or failed build.
# Usage: run-fuzz.sh <build-dir> [seconds per target]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
out="${1:?build dir}/runtime-fuzz"
seconds="${2:-45}"
mkdir -p "$out/obj" "$out/seeds-bytecode" "$out/seeds-source" "$out/corpus-bytecode" "$out/corpus-source"

flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -I"$root/runtime/core" -I"$root/libs/bytecode" -I"$root/libs/textdecode" -I"$root/libs/vantraparser/core" -I"$root/libs/vantraparser/fuzz")
# Each library file once, two at a time, into objects that every program below links; an object
# older than its source or than the newest header is made again.
touch -r "$(ls -t "$root"/runtime/core/*.h "$root"/libs/bytecode/*.h "$root"/libs/textdecode/*.h "$root"/libs/vantraparser/core/*.h | head -n 1)" "$out/headers.stamp"
compile() {  # compile <source>
  local o="$out/obj/$(echo "${1#$root/}" | tr '/' '_').o"
  if [ ! -e "$o" ] || [ "$1" -nt "$o" ] || [ "$out/headers.stamp" -nt "$o" ]; then clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$1" -o "$o"; fi
}
export -f compile; export out root; export flags_text="${flags[*]}"
ls "$root"/runtime/core/*.cpp "$root"/libs/bytecode/*.cpp "$root"/libs/textdecode/*.cpp "$root"/libs/vantraparser/core/*.cpp |
  xargs -P 2 -I{} bash -c 'flags=($flags_text); compile "$1"' _ {} || exit 1
objects=("$out"/obj/*.o)
for t in ByteCode Source; do
  clang++ "${flags[@]}" -fsanitize=fuzzer "$here/${t}FuzzTarget.cpp" "${objects[@]}" -o "$out/${t,,}_fuzz" || exit 1
done
clang++ "${flags[@]}" "$here/CompileSeeds.cpp" "${objects[@]}" -o "$out/compile-seeds" || exit 1

shopt -s nullglob
scripts=("$root"/examples/*.vantra "$here"/seeds/*.vantra)
rm -f "$out"/doc*.vantra
awk '/^```vantra$/{n++; f=sprintf("'"$out"'/doc%02d.vantra", n); next} /^```$/{f=""} f{print > f}' "$root/docs/vantrascript.md"
cp "${scripts[@]}" "$out"/doc*.vantra "$out/seeds-source/" 2>/dev/null
"$out/compile-seeds" "$out/seeds-bytecode" "${scripts[@]}" || exit 1

# Words that a mutation of script text can splice in: keywords and built-in calls.
{ sed -n 's/^VX_BUILTIN(\([A-Za-z0-9_]*\),.*/"\1("/p' "$root/libs/bytecode/BuiltinList.h"
  for w in class function operator var new return try catch throw while for if else switch case \
           break continue delete fiber super this null true false get set static goto money double; do
    echo "\"$w \""
  done; } > "$out/source.dict"

failed=0
for t in bytecode source; do
  log="$out/$t.log"
  dict=(); [ $t = source ] && dict=(-dict="$out/source.dict")
  "$out/${t}_fuzz" "${dict[@]}" -max_total_time="$seconds" -max_len=16384 -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$out/$t-" -print_final_stats=1 "$out/corpus-$t" "$out/seeds-$t" >"$log" 2>&1
  rc=$?
  tail -n 12 "$log"
  if [ $rc -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:" "$log"; then
    echo "runtime $t fuzz run failed (exit $rc); see $log"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "runtime fuzz runs passed"
exit $failed

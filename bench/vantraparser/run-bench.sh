#!/usr/bin/env bash
# Builds the compile benchmark natively (the language core is portable C++) with the same
# optimisation Debian builds luac5.4 with, and runs it. With a build folder, it then compiles
# the same generated program through VantraParser.dll under Wine (vpcompile_bench.exe).
# Usage: bench/vantraparser/run-bench.sh [lines] [build-dir]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
core="$here/../../libs/vantraparser/core"
bytecode="$here/../../libs/bytecode"
textdecode="$here/../../libs/textdecode"
out="${TMPDIR:-/tmp}/vantra_bench_build"
mkdir -p "$out"
command -v luac5.4 >/dev/null || { echo "luac5.4 is not installed (Debian package lua5.4)"; exit 1; }
clang++ -std=c++17 -O2 -DNDEBUG -I"$core" -I"$bytecode" -I"$textdecode" -I"$here/../../libs/vantraparser/fuzz" \
  "$here/VantraBench.cpp" "$core"/*.cpp "$bytecode"/*.cpp "$textdecode"/*.cpp -o "$out/vantra_bench"
"$out/vantra_bench" "${1:-1000000}"
if [ -n "${2:-}" ]; then
  program="$("$out/vantra_bench" --generate "${1:-1000000}")"
  "$here/../../tools/wine-run.sh" "$2" "$2/bin/vpcompile_bench.exe" "Z:$program" 3
  rm -f "$program"
fi

#!/usr/bin/env bash
# Builds the compile benchmark natively (the language core is portable C++) with the same
# optimisation Debian builds luac5.4 with, and runs it. Usage: bench/vantraparser/run-bench.sh [lines]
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

#!/usr/bin/env bash
# Find in Files beside grep -rn on the same generated tree (10,000 files, 100 MB by default).
# Usage: bench/search/run-bench.sh [files] [kilobytes per file]   (from the worktree, after a build)
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
files="${1:-10000}"
kb="${2:-10}"
tree="$(mktemp -d /tmp/search-bench.XXXXXX)"
trap 'rm -rf "$tree"' EXIT
"$root/tools/wine-run.sh" "$root/build" "$root/build/bin/search_bench.exe" "Z:${tree//\//\\}" "$files" "$kb" || exit 1
echo "grep -rn on the same tree:"
for word in needle nowhere; do
  grep -rn "$word" "$tree" > /dev/null  # the same warm cache as the second run above
  start=$(date +%s.%N)
  lines=$(grep -rn "$word" "$tree" | wc -l)
  end=$(date +%s.%N)
  awk -v w="$word" -v s="$start" -v e="$end" -v n="$lines" 'BEGIN { printf "  %-8s %.3f s  %d lines\n", w, e - s, n }'
done

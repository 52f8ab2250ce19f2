#!/usr/bin/env bash
# The VantraScript engine against Debian's lua5.4 on the same algorithms (see README.md).
# usage: bench/runtime/run-bench.sh [build-dir] [rounds] [program...]
# For each program, both interpreters run `rounds` times (default 3) in turns; the figure is the
# best process CPU time (user + system) minus that of an empty program, so that Wine's start-up
# and the machine's other load count for neither side. The ratio is Lua's time over ours: 1.0
# means as fast as Lua, 0.5 half as fast.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-3}"
shift $(($# < 2 ? $# : 2))
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(fib loop strings maps sort methods nbody spectral binarytrees concat words closures exceptions)
lua=/usr/bin/lua5.4
vrx="${VRX_EXE:-$build/bin/VRX.exe}"  # another engine folder may be named for a comparison
[ -x "$lua" ] || { echo "needs Debian's lua5.4 ($lua)"; exit 1; }
[ -f "$vrx" ] || { echo "build VRX.exe first: cmake --build $build --target vrx vantraparser"; exit 1; }
. "$root/tools/wine-env.sh"
vt_wine_env "$build"
vt_start_display >/dev/null 2>&1
vt_ensure_prefix >/dev/null 2>&1
trap '[ -n "${VT_XVFB_PID:-}" ] && { wineserver -k 2>/dev/null; vt_stop_display; }' EXIT

winpath() { echo "Z:$(readlink -f "$1" | tr / '\\')"; }
# CPU seconds of one run of the command; its output goes to $out.
cpu() {
  local TIMEFORMAT='%U %S' t
  t=$( { time "$@" >"$out" 2>&1; } 2>&1 )
  echo "$t" | awk '{ printf "%.3f", $1 + $2 }'
}
best() {  # best of rounds for: best <var> cmd...
  local b=999999 t i
  for ((i = 0; i < rounds; i++)); do
    t=$(cpu "${@:2}")
    b=$(awk -v a="$b" -v t="$t" 'BEGIN { print (t < a) ? t : a }')
  done
  printf -v "$1" '%s' "$b"
}
out=$(mktemp)
best vrx0 wine "$vrx" "$(winpath "$here/empty.vantra")"
best lua0 "$lua" "$here/empty.lua"
printf 'start-up (subtracted): VRX.exe %.3f s, lua5.4 %.3f s\n\n' "$vrx0" "$lua0"
printf '%-10s %10s %10s %8s\n' program "VRX (s)" "lua (s)" ratio
logsum=0; n=0; low=""
for name in "${programs[@]}"; do
  best v wine "$vrx" "$(winpath "$here/$name.vantra")"
  vline=$(tr -d '\r' <"$out" | head -1)
  best l "$lua" "$here/$name.lua"
  lline=$(head -1 "$out")
  vn=$(awk -v a="$v" -v b="$vrx0" 'BEGIN { d = a - b; print (d < 0.001) ? 0.001 : d }')
  ln=$(awk -v a="$l" -v b="$lua0" 'BEGIN { d = a - b; print (d < 0.001) ? 0.001 : d }')
  ratio=$(awk -v v="$vn" -v l="$ln" 'BEGIN { printf "%.2f", l / v }')
  printf '%-10s %10.3f %10.3f %8s   (%s | %s)\n' "$name" "$vn" "$ln" "$ratio" "${vline%% *} ${vline#* }" "$lline"
  logsum=$(awk -v s="$logsum" -v r="$ratio" 'BEGIN { print s + log(r) }')
  awk -v r="$ratio" 'BEGIN { exit !(r < 0.8) }' && low="$low $name"
  n=$((n + 1))
done
# The collector's longest pause, from the engine's own count (VANTRA_GC_STATS), in the program
# that allocates most.
if [[ " ${programs[*]} " == *" binarytrees "* ]]; then
  VANTRA_GC_STATS=1 wine "$vrx" "$(winpath "$here/binarytrees.vantra")" >/dev/null 2>"$out"
  printf '\nbinarytrees collector: %s\n' "$(tr -d '\r' <"$out" | grep '^gc:' | head -1)"
fi
rm -f "$out"
printf '\ngeometric mean of the ratios: %.2f (bar: at least 1.00, none below 0.80%s)\n' \
  "$(awk -v s="$logsum" -v n="$n" 'BEGIN { print exp(s / n) }')" "${low:+; below:$low}"

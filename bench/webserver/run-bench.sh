#!/usr/bin/env bash
# VantraWeb.exe (under Wine) against PHP's built-in development server (native) on the same pages,
# with the same load generator (see bench/README.md).
# usage: bench/webserver/run-bench.sh [build-dir] [requests]
# The last rows ask both servers for a static file (body.json) the same way.
# Installs Debian's apache2-utils (ab) and php-cli when missing. Each page is asked `requests`
# times (default 3000) at concurrency 1 and 16 with keep-alive (php -S closes every connection
# anyway), after 200 requests to warm up. Prints requests per second, median and 99th-percentile
# latency, and our figure over PHP's.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
requests="${2:-3000}"
missing=""
command -v ab >/dev/null || missing="$missing apache2-utils"
command -v php >/dev/null || missing="$missing php-cli"
if [ -n "$missing" ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
[ -f "$build/bin/VantraWeb.exe" ] || { echo "build VantraWeb.exe first: cmake --build $build --target vantraweb"; exit 1; }
. "$root/tools/wine-env.sh"
vt_wine_env "$build"
vt_start_display >/dev/null 2>&1
vt_ensure_prefix >/dev/null 2>&1
# The VantraScript pages (v*.asp) run in the build's own engine, registered as ./run.sh does.
wine "$build/bin/VantraRegister.exe" /register >/dev/null 2>&1 || { echo "VantraRegister.exe /register failed"; exit 1; }

site="$here/site"
log=$(mktemp)
wine "$build/bin/VantraWeb.exe" --root "Z:$(echo "$site" | tr / '\\')" --port 0 >"$log" 2>&1 &
web_pid=$!
phpport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
php -S "127.0.0.1:$phpport" -t "$site" >/dev/null 2>&1 &
php_pid=$!
cleanup() {
  kill "$web_pid" "$php_pid" 2>/dev/null
  wait "$web_pid" "$php_pid" 2>/dev/null
  rm -f "$log"
  [ -n "${VT_XVFB_PID:-}" ] && { wineserver -k 2>/dev/null; vt_stop_display; }
}
trap cleanup EXIT
for i in $(seq 100); do
  grep -q "listening on" "$log" 2>/dev/null && break
  sleep 0.2
done
webport=$(tr -d '\r' <"$log" | sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' | head -1)
[ -n "$webport" ] || { echo "VantraWeb.exe did not start"; cat "$log"; exit 1; }

# ab's figures for one row: "requests/s median-ms p99-ms failures"
measure() {  # measure <url> <concurrency> <page>
  local extra=()
  [ "$3" = api ] && extra=(-p "$site/body.json" -T application/json)
  ab -q -k -n 200 -c "$2" "${extra[@]}" "$1" >/dev/null 2>&1
  ab -q -k -n "$requests" -c "$2" "${extra[@]}" "$1" 2>/dev/null | awk '
    /^Requests per second/ { rps = $4 }
    /^Failed requests/ { failed = $3 }
    /^Non-2xx responses/ { failed += $3 }
    /^  50%/ { p50 = $2 }
    /^  99%/ { p99 = $2 }
    END { printf "%s %s %s %s", rps, p50, p99, failed + 0 }'
}

printf 'VantraWeb.exe (Wine) with VantraScript and JScript pages against php -S (native), %s requests per row, keep-alive\n\n' "$requests"
printf '%-6s %3s | %-24s | %-24s | %-24s | %s\n' "" "" "VantraScript" "JScript" "php -S" "ratio to php"
printf '%-6s %3s | %8s %7s %7s | %8s %7s %7s | %8s %7s %7s | %5s %5s\n' page c "r/s" "p50 ms" "p99 ms" "r/s" "p50 ms" "p99 ms" "r/s" "p50 ms" "p99 ms" vs js
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
for page in hello table api; do
  for c in 1 16; do
    read -r ours o50 o99 ofail <<<"$(measure "http://127.0.0.1:$webport/v$page.asp" "$c" "$page")"
    read -r js j50 j99 jfail <<<"$(measure "http://127.0.0.1:$webport/$page.asp" "$c" "$page")"
    read -r peer p50 p99 pfail <<<"$(measure "http://127.0.0.1:$phpport/$page.php" "$c" "$page")"
    printf '%-6s %3s | %8s %7s %7s | %8s %7s %7s | %8s %7s %7s | %5s %5s' "$page" "$c" "$ours" "$o50" "$o99" \
      "$js" "$j50" "$j99" "$peer" "$p50" "$p99" "$(ratio "$ours" "$peer")" "$(ratio "$js" "$peer")"
    { [ "${ofail:-0}" != 0 ] || [ "${jfail:-0}" != 0 ] || [ "${pfail:-0}" != 0 ]; } &&
      printf '  (failed: vantra %s, js %s, php %s)' "$ofail" "$jfail" "$pfail"
    printf '\n'
  done
done
# A static file, which both servers send as it is.
for c in 1 16; do
  read -r ours o50 o99 ofail <<<"$(measure "http://127.0.0.1:$webport/body.json" "$c" static)"
  read -r peer p50 p99 pfail <<<"$(measure "http://127.0.0.1:$phpport/body.json" "$c" static)"
  printf '%-6s %3s | %8s %7s %7s | %8s %7s %7s | %8s %7s %7s | %5s %5s' static "$c" "$ours" "$o50" "$o99" \
    - - - "$peer" "$p50" "$p99" "$(ratio "$ours" "$peer")" -
  { [ "${ofail:-0}" != 0 ] || [ "${pfail:-0}" != 0 ]; } && printf '  (failed: vantra %s, php %s)' "$ofail" "$pfail"
  printf '\n'
done
echo
echo "Load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Bars: at concurrency 16 ours >= 0.5x php's requests/s on every page, and p99 under 1000 ms."
curl -s "http://127.0.0.1:$webport/vapi.asp" -H 'Content-Type: application/json' --data-binary @"$site/body.json"; echo "  <- vapi.asp"
curl -s "http://127.0.0.1:$webport/api.asp" -H 'Content-Type: application/json' --data-binary @"$site/body.json"; echo "  <- api.asp"
curl -s "http://127.0.0.1:$phpport/api.php" -H 'Content-Type: application/json' --data-binary @"$site/body.json"; echo "  <- api.php"

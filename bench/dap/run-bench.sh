#!/usr/bin/env bash
# The debug adapter's figures (see bench/README.md).
# usage: bench/dap/run-bench.sh [build-dir] [rounds] [speed|latency|loop]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
[ -d "$root/tests/dap/node_modules/@vscode/debugadapter-testsupport" ] || (cd "$root/tests/dap" && npm ci --no-audit --no-fund --loglevel=error)
. "$root/tools/wine-env.sh"
vt_wine_env "$build"
vt_start_display >/dev/null 2>&1
vt_ensure_prefix >/dev/null 2>&1
trap '[ -n "${VT_XVFB_PID:-}" ] && { wineserver -k 2>/dev/null; vt_stop_display; }' EXIT
node "$here/dap-bench.js" "$build" "${2:-3}" ${3:-}

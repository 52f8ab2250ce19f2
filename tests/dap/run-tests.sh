#!/usr/bin/env bash
# Runs the debug adapter's tests: Node drives the real VRX.exe under Wine over the loopback port
# with the published protocol test client. Usage: tests/dap/run-tests.sh <build-dir> [test files]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"; shift
if [ ! -d "$here/node_modules/@vscode/debugadapter-testsupport" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) || { echo "npm ci failed"; exit 1; }
fi
. "$root/tools/wine-env.sh"
vt_wine_env "$build"
vt_start_display
vt_ensure_prefix
export VT_BUILD_DIR="$build"
cd "$here"
if [ $# -eq 0 ]; then set -- *.test.js; fi
# One file at a time: the pause test measures, and engines started together slow each other.
node --test --test-concurrency=1 "$@"
rc=$?
if [ -n "$VT_XVFB_PID" ]; then
  wineserver -k 2>/dev/null
  vt_stop_display
fi
exit $rc

#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest: wine-run.sh <build-dir> <program.exe> [args...]
# Uses the display and Wine prefix of the caller when the test runner set them up; otherwise
# starts its own virtual display and stops it (and the Wine server bound to it) afterwards.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wine-env.sh"
build="$(cd "$1" && pwd)"; shift
vt_wine_env "$build"
vt_start_display
vt_ensure_prefix
wine "$@"
rc=$?
if [ -n "$VT_XVFB_PID" ]; then
  # This Wine server is bound to our display: end it with the display.
  wineserver -k 2>/dev/null
  vt_stop_display
fi
exit $rc

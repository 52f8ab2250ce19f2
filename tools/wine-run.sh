#!/usr/bin/env bash
# Runs one Windows program under Wine: wine-run.sh [--tests] <build-dir> <program.exe> [args...]
# CTest runs every test through it with --tests, which picks the tests' own Wine prefix (see
# wine-env.sh); without it the program runs in the build's prefix, as ./run.sh's program does.
# Uses the display of the caller when the test runner set one up; otherwise starts its own
# virtual display and stops it (and the Wine server bound to it) afterwards.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wine-env.sh"
kind=""
if [ "${1:-}" = --tests ]; then kind=tests; shift; fi
build="$(cd "$1" && pwd)"; shift
vt_wine_env "$build" $kind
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

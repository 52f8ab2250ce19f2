#!/usr/bin/env bash
# Builds VantraStudio and runs every test under Wine on a virtual display.
set -u
root="$(cd "$(dirname "$0")" && pwd)"
build="${VT_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build" || exit 1
. "$root/tools/wine-env.sh"
vt_wine_env "$build" tests
# A Wine server left from an earlier run may be bound to a display that is gone.
wineserver -k 2>/dev/null
unset DISPLAY
vt_start_display
trap 'wineserver -k 2>/dev/null; vt_stop_display' EXIT
vt_ensure_prefix
# Tests run side by side, except that the ones with windows share one display and take it in
# turn (a resource lock set where they are registered): focus or input meant for one must never
# reach another. The native fuzz runs and the tests without windows fill the other slots.
# A test program that fails is run once more, and the run fails only if it fails again: under
# load, Wine now and then stalls a new process before it runs any of its own code (seen with the
# consoles of Ctrl+F5 and the engines of the debugger tests), which no test can tell from a
# fault. Both runs' output stays in the log.
ctest --test-dir "$build" --output-on-failure -j "$(( $(nproc) + 2 ))" --repeat until-pass:2 "$@"

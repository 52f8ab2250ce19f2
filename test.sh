#!/usr/bin/env bash
# Builds VantraStudio and runs every test under Wine on a virtual display.
set -u
root="$(cd "$(dirname "$0")" && pwd)"
build="${VT_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build" || exit 1
. "$root/tools/wine-env.sh"
vt_wine_env "$build"
# A Wine server left from an earlier run may be bound to a display that is gone.
wineserver -k 2>/dev/null
unset DISPLAY
vt_start_display
trap 'wineserver -k 2>/dev/null; vt_stop_display' EXIT
vt_ensure_prefix
# One test at a time: GUI tests share one display, and focus or input meant for one must never
# reach another.
ctest --test-dir "$build" --output-on-failure "$@"

#!/usr/bin/env bash
# Builds VantraStudio and starts it under Wine. Without an X display it starts a virtual one and
# shows the program in a Wine desktop window there.
set -u
root="$(cd "$(dirname "$0")" && pwd)"
build="${VT_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build" || exit 1
program="$build/bin/VantraStudio.exe"
if [ ! -f "$program" ]; then
  echo "VantraStudio.exe is not part of the build yet (the main window is still to come)."
  echo "What exists so far is the libraries and their tests: run ./test.sh."
  exit 0
fi
. "$root/tools/wine-env.sh"
vt_wine_env "$build"
# The build's own engines open VantraScript files in this prefix, so that Run works at once.
register_engines() {
  [ -f "$build/bin/VantraRegister.exe" ] && wine "$build/bin/VantraRegister.exe" /register >/dev/null 2>&1
}
if [ -z "${DISPLAY:-}" ]; then
  vt_start_display
  echo "No X display: VantraStudio runs on the virtual display $DISPLAY."
  echo "Take a look with: import -display $DISPLAY -window root shot.png"
  trap 'wineserver -k 2>/dev/null; vt_stop_display' EXIT
  vt_ensure_prefix
  register_engines
  wine explorer /desktop=VantraStudio,1280x800 "$program"
else
  vt_ensure_prefix
  register_engines
  wine "$program"
fi

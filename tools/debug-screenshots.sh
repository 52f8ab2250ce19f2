#!/bin/bash
# Screenshots of a program stopped under the debugger, light and dark at 96 DPI, into
# <out>/debug-stopped-light.png and debug-stopped-dark.png: a sample project whose project file
# stores a breakpoint inside a function, started with F5 in the real program and stepped once
# with F10; the stop brings the Variables tab to the front.
#   tools/debug-screenshots.sh [build-dir] [out-dir]
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${2:-$build/screenshots}"
mkdir -p "$out"
. "$root/tools/wine-env.sh"
vt_screenshot_env "$build"
wine "$build/bin/VantraRegister.exe" /register >/dev/null 2>&1

sample="$WINEPREFIX/drive_c/debugdemo"
mkdir -p "$sample"
printf '\xEF\xBB\xBF{"target": "vrx", "files": [{"path": ".\\\\prices.vantra", "default": true}], "breakpoints": [{"path": ".\\\\prices.vantra", "line": 6}]}' > "$sample/debug.vtproj"
printf '%b\r\n' '// Sums the prices of a basket' 'function total(values)' '{' '\tvar sum = 0;' \
  '\tfor (var i = 0; i < len(values); i++)' '\t{' '\t\tsum = sum + values[i];' '\t}' '\treturn sum;' '}' \
  'var basket = [3, 5, 8];' 'var names = ["tea", "bread", "soap"];' 'println("total: ", total(basket));' > "$sample/prices.vantra"
# Line 6 is the "{" of the loop: the engine moves the breakpoint to the first line with code after it.

for light in 1 0; do
  wineserver -k 2>/dev/null; wineserver -w
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' /v AppsUseLightTheme /t REG_DWORD /d $light /f >/dev/null 2>&1
  wine reg delete 'HKCU\Software\Korrel\VantraStudio' /f >/dev/null 2>&1
  wineserver -k 2>/dev/null; wineserver -w
  wine explorer /desktop=Shots,1280x800 "$build/bin/VantraStudio.exe" 'C:\debugdemo\debug.vtproj' &
  program=$!
  sleep "${VT_SHOT_WAIT:-10}"
  studio=$(xdotool search --name 'VantraStudio' | head -1)
  [ -n "$studio" ] && xdotool windowactivate "$studio" 2>/dev/null
  xdotool key F5; sleep "${VT_DEBUG_WAIT:-8}"
  xdotool key F10; sleep 2
  name=$([ $light = 1 ] && echo light || echo dark)
  import -window root "$out/debug-stopped-$name.png"
  echo "$out/debug-stopped-$name.png"
  xdotool key shift+F5; sleep 2
  wineserver -k 2>/dev/null; wait $program
done

#!/usr/bin/env bash
# Takes screenshots of VantraStudio with a sample project open, in the light and dark theme at
# 96 and 144 DPI: tools/screenshots.sh [build-dir] [out-dir]. Needs a build (./run.sh or ./test.sh).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${2:-$build/screenshots}"
mkdir -p "$out"
. "$root/tools/wine-env.sh"
vt_wine_env "$build"
# A prefix of its own, so that the DPI and theme changed here never reach the tests' prefix.
export WINEPREFIX="$build/wineprefix-shots"
unset DISPLAY
vt_start_display
trap 'wineserver -k 2>/dev/null; vt_stop_display' EXIT
vt_ensure_prefix

sample="$WINEPREFIX/drive_c/sample"
mkdir -p "$sample"
printf '\xEF\xBB\xBF{"target": "vrx", "files": [{"path": ".\\\\main.vantra", "default": true}, {"path": ".\\\\lib.vantra"}]}' > "$sample/demo.vtproj"

for dpi in 96 144; do
  for light in 1 0; do
    wineserver -k 2>/dev/null; wineserver -w
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' /v AppsUseLightTheme /t REG_DWORD /d $light /f >/dev/null 2>&1
    wine reg delete 'HKCU\Software\Korrel\VantraStudio' /f >/dev/null 2>&1
    wineserver -k 2>/dev/null; wineserver -w
    wine explorer /desktop=Shots,1280x800 "$build/bin/VantraStudio.exe" &
    program=$!
    sleep 5
    # File > Open Project..., the sample's path, Enter; then select the first file in the tree.
    xdotool key alt+f; sleep 0.5; xdotool key o; sleep 2
    xdotool type --delay 20 'C:\sample\demo.vtproj'; xdotool key Return; sleep 2
    name=$([ $light = 1 ] && echo light || echo dark)
    import -window root "$out/frame-$name-$dpi.png"
    echo "$out/frame-$name-$dpi.png"
    wineserver -k 2>/dev/null; wait $program
  done
done

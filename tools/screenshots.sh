#!/usr/bin/env bash
# Takes screenshots of VantraStudio's start page (a recent project and a missing one listed) and
# with a sample project open (an error typed, the completion list, the signature tip, its
# Problems, Find in Files and References panes), in the light and dark theme at 96 and 144 DPI:
# tools/screenshots.sh [build-dir] [out-dir]. Needs a build (./run.sh or ./test.sh).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${2:-$build/screenshots}"
mkdir -p "$out"
. "$root/tools/wine-env.sh"
vt_screenshot_env "$build"

sample="$WINEPREFIX/drive_c/sample"
mkdir -p "$sample"
printf '\xEF\xBB\xBF{"target": "vrx", "files": [{"path": ".\\\\main.vantra", "default": true}, {"path": ".\\\\lib.vantra"}, {"path": ".\\\\strings.vantra"}, {"path": ".\\\\config.vantra"}]}' > "$sample/demo.vtproj"
# Scripts with keywords, built-in functions, JSON built-ins, strings and comments to colour.
printf '%b\r\n' '// Entry point of the sample' 'function main(args)' '{' \
  '\tvar names = split("alpha,beta,gamma", ",");' '\tfor (var i = 0; i < len(names); i++)' '\t{' \
  '\t\tif (names[i] == "beta") continue; // skip one' '\t\tprintln(ucase(names[i]));' '\t}' \
  '\tvar settings = JSONParse("{\\"debug\\": true}");' '\treturn JSONGetValue(settings, "debug") ? 0 : 1;' '}' \
  > "$sample/main.vantra"
printf '%b\r\n' 'class CCounter' '{' '\tint count;' '\tfunction increment() { this.count = this.count + 1; }' '}' > "$sample/lib.vantra"
printf '%b\r\n' 'var s = "a \\"quoted\\" word // not a comment";' 'print(trim(s)); // a comment' > "$sample/strings.vantra"
printf '%b\r\n' 'var config = JSONCreateObject();' 'JSONSetValue(config, "port", 8080);' > "$sample/config.vantra"

for dpi in 96 144; do
  for light in 1 0; do
    wineserver -k 2>/dev/null; wineserver -w
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' /v AppsUseLightTheme /t REG_DWORD /d $light /f >/dev/null 2>&1
    wine reg delete 'HKCU\Software\Korrel\VantraStudio' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Korrel\VantraStudio' /v RecentProjects /t REG_MULTI_SZ \
      /d 'C:\sample\demo.vtproj\0C:\old work\gone.vtproj' /f >/dev/null 2>&1
    wineserver -k 2>/dev/null; wineserver -w
    wine explorer /desktop=Shots,1280x800 "$build/bin/VantraStudio.exe" &
    program=$!
    # A loaded machine needs longer before the window shows: VT_SHOT_WAIT seconds.
    sleep "${VT_SHOT_WAIT:-10}"
    name=$([ $light = 1 ] && echo light || echo dark)
    import -window root "$out/start-$name-$dpi.png"
    echo "$out/start-$name-$dpi.png"
    # File > Open Project..., the sample's path, Enter; then select the first file in the tree.
    xdotool key alt+f; sleep 0.5; xdotool key o; sleep 2
    xdotool type --delay 20 'C:\sample\demo.vtproj'; xdotool key Return; sleep 2
    # Open every file in a tab: double-click the tree items, last to first, so that main.vantra
    # (the first item) ends up the active tab at the front.
    # The frame opens centred in the 1280 x 800 desktop (two thirds of it at 96 DPI, its smallest
    # size at 144): the first file's item and the item height.
    if [ $dpi = 96 ]; then x=301; y=199; step=16; else x=310; y=152; step=24; fi
    for k in 3 2 1 0; do
      xdotool mousemove $x $((y + k * step)) click --repeat 2 --delay 80 1; sleep 1
    done
    import -window root "$out/frame-$name-$dpi.png"
    echo "$out/frame-$name-$dpi.png"
    # An error typed at the end of main.vantra: after the check, its squiggle and the Problems pane.
    if [ $dpi = 96 ]; then xdotool mousemove 400 250 click 1; else xdotool mousemove 560 350 click 1; fi; sleep 0.5
    xdotool key ctrl+End Return; xdotool type --delay 20 'var broken = ;'; sleep 2.5
    import -window root "$out/problems-$name-$dpi.png"
    echo "$out/problems-$name-$dpi.png"
    # Completion after "p." on a class typed below the error, then the tip of the method's call.
    xdotool key Return; xdotool type --delay 20 'class CPoint { var x; var y; function moveBy(dx, dy) { } }'
    xdotool key Return; xdotool type --delay 20 'var p = new CPoint();'
    xdotool key Return; xdotool type --delay 20 'p.'; sleep 1.5
    import -window root "$out/completion-$name-$dpi.png"
    echo "$out/completion-$name-$dpi.png"
    xdotool type --delay 20 'mo'; xdotool key Tab; xdotool type --delay 20 '(1, '; sleep 1.5
    import -window root "$out/signature-$name-$dpi.png"
    echo "$out/signature-$name-$dpi.png"
    # Find in Files for "names": its dialog, then the "Find Results" tab.
    xdotool key ctrl+shift+f; sleep 1; xdotool type --delay 20 'names'; sleep 0.5
    import -window root "$out/find-dialog-$name-$dpi.png"
    echo "$out/find-dialog-$name-$dpi.png"
    xdotool key Return; sleep 2.5
    import -window root "$out/find-results-$name-$dpi.png"
    echo "$out/find-results-$name-$dpi.png"
    # The first result opens with the caret on "names"; Shift+F12 lists its references.
    xdotool key Down Return; sleep 1; xdotool key shift+F12; sleep 2
    import -window root "$out/references-$name-$dpi.png"
    echo "$out/references-$name-$dpi.png"
    wineserver -k 2>/dev/null; wait $program
  done
done

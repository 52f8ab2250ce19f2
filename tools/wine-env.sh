# Sourced by the runners: the Wine environment of one build folder, and a virtual X display.
# vt_wine_env <build-dir> [tests]: exports WINEPREFIX (inside the build), a quiet WINEDEBUG, and
# overrides that keep Wine's debugger from waiting on a crash and skip the browser/runtime
# installers. With "tests" the prefix is the tests' own (see vt_ensure_prefix).
vt_wine_env() {
  local name=wineprefix
  [ "${2:-}" = tests ] && name=wineprefix-tests
  export WINEPREFIX="${VT_WINEPREFIX:-$(cd "$1" && pwd)/$name}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=;mshtml="
  export WINEARCH=win64
  VT_PREFIX_KIND="${2:-}"
}

# vt_start_display: starts Xvfb on a free display when DISPLAY is empty; sets VT_XVFB_PID.
vt_start_display() {
  VT_XVFB_PID=""
  [ -n "${DISPLAY:-}" ] && return 0
  # Xvfb picks a free display itself and writes its number to the descriptor, so that runners
  # started together never race for the same one.
  local numfile
  numfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
  VT_XVFB_PID=$!
  local i=0
  while [ ! -s "$numfile" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  export DISPLAY=":$(head -n 1 "$numfile" | tr -d '[:space:]')"
  rm -f "$numfile"
}

vt_stop_display() {
  if [ -n "${VT_XVFB_PID:-}" ]; then
    kill "$VT_XVFB_PID" 2>/dev/null
    wait "$VT_XVFB_PID" 2>/dev/null
    VT_XVFB_PID=""
  fi
}

# vt_ensure_prefix: creates the Wine prefix on first use (about ten seconds), once even when
# several runners start together.
# The tests' prefix leaves windows unmanaged: on a virtual display no window manager runs, and a
# managed window that is hidden (a dialog ending, a message box closing, a frame destroyed) makes
# Wine's X11 driver wait 2 s for a window manager to confirm it; the tests met hundreds of those
# waits. A prefix that a person looks at stays managed, so its windows get a frame and a taskbar
# entry from the desktop's window manager.
vt_ensure_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wine wineboot -i >/dev/null 2>&1
      wineserver -w
    fi
    if [ "${VT_PREFIX_KIND:-}" = tests ] && [ ! -f "$WINEPREFIX/unmanaged.stamp" ]; then
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 &&
        touch "$WINEPREFIX/unmanaged.stamp"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# vt_screenshot_env <build-dir>: the screenshot scripts' Wine: a prefix of their own (so that the
# DPI and theme they change never reach the tests' prefix), on a virtual display of their own,
# both ended when the script exits.
vt_screenshot_env() {
  vt_wine_env "$1"
  export WINEPREFIX="$1/wineprefix-shots"
  unset DISPLAY
  vt_start_display
  trap 'wineserver -k 2>/dev/null; vt_stop_display' EXIT
  vt_ensure_prefix
}

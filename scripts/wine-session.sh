# Sourced by scripts that run Windows programs on a display: start_wine TARGET
# starts the prefix's Wine server and services afresh on the current DISPLAY;
# stop_wine TARGET ends that prefix's server (no other prefix is touched).
wine_session_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

start_wine() {
  local prefix=$wine_session_root/build/wine/$1
  [ -d "$prefix" ] || return 0
  # A server left from an earlier run (setup's, or one without a display)
  # keeps its display for good: start afresh so every window lands on ours.
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  # Started detached so it never holds a caller's output pipe.
  WINEPREFIX=$prefix WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1 || true
  # Wine's services start once here, on this display.
  "$wine_session_root/scripts/wine-run" "$1" hostname </dev/null >/dev/null 2>&1 || true
  return 0
}

stop_wine() {
  local prefix=$wine_session_root/build/wine/$1
  [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  return 0
}

# Sourced by scripts that need an X display for Wine windows: start_xvfb
# starts a private Xvfb on a free display number and exports DISPLAY;
# stop_xvfb ends it by its pid.
xvfb_pid=

start_xvfb() {
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    # -noreset: by default the server resets when its last client leaves and
    # refuses a client that connects meanwhile (the next test of a binary
    # whose last test just closed its connections).
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      # Ours only when the lock names our server: two scripts starting at
      # once may both try this number, and the one that lost would otherwise
      # take the winner's socket for its own and lose its display when the
      # winner ends.
      [ -e "/tmp/.X11-unix/X$n" ] && xvfb_owns ":$n" && { export DISPLAY=":$n"; return 0; }
      sleep 0.1
    done
    # Already gone when the number was taken (by a server whose lock files we
    # cannot see): move on to the next one, also under set -e.
    kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=
  done
  echo "could not start Xvfb" >&2
  return 1
}

xvfb_owns() { # :N -- the lock file of display N holds our server's pid
  local owner
  read -r owner 2>/dev/null <"/tmp/.X${1#:}-lock" && [ "$owner" = "$xvfb_pid" ]
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  fi
  return 0
}

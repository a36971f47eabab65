# Shared helpers for tests that run the real program in a real X window.
# Every process started here is ended by its pid on exit.

E2E_PIDS=()
e2e_cleanup() {
  local p
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${E2E_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a free display and openbox on it; exports DISPLAY.
e2e_start_x() {
  local fifo fd disp
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  read -r disp <"$fifo"
  rm -f "$fifo"
  export DISPLAY=:$disp
  openbox >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local i
  for i in $(seq 50); do xdotool getactivewindow >/dev/null 2>&1 && break; xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 0.5
}

# Starts a private dbus-daemon; exports DBUS_SYSTEM_BUS_ADDRESS.
e2e_start_bus() {
  local out
  out=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  export DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$out")
  E2E_PIDS+=("$(sed -n 2p <<<"$out")")
}

# Waits for the orvane window; prints its id.
e2e_wait_window() {
  local i win
  for i in $(seq 100); do
    win=$(xdotool search --name '^orvane$' 2>/dev/null | head -n1)
    [ -n "$win" ] && { echo "$win"; return 0; }
    sleep 0.1
  done
  return 1
}

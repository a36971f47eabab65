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
  for i in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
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

# --- the simulator and the program -------------------------------------

# e2e_start_sim BUILD_DIR WORK_DIR: orvane-sim on the private bus, reading
# commands from WORK_DIR/sim.in, writing to WORK_DIR/sim.out.
e2e_start_sim() {
  local build=$1 work=$2
  mkdir -p "$work"
  export ORVANE_SIM_DISKS=$work/sim-disks
  : >"$ORVANE_SIM_DISKS"
  rm -f "$work/sim.in"
  mkfifo "$work/sim.in"
  "$build/sim/orvane-sim" --media-dir "$work/media" --disks "$ORVANE_SIM_DISKS" \
    ${E2E_PRINT_SECONDS:+--print-seconds $E2E_PRINT_SECONDS} \
    <"$work/sim.in" >"$work/sim.out" 2>"$work/sim.err" &
  E2E_PIDS+=($!)
  # Hold the fifo open for writing for the whole run.
  exec {E2E_SIM_FD}>"$work/sim.in"
  E2E_WORK=$work
  local i
  for i in $(seq 100); do grep -q '^ready$' "$work/sim.out" && return 0; sleep 0.1; done
  cat "$work/sim.err" >&2
  return 1
}

# Sends one command line to the simulator.
sim() { echo "$*" >&"$E2E_SIM_FD"; sleep 0.2; }

# sim_calls MEMBER: the calls the simulator received of MEMBER.
sim_calls() {
  local before
  before=$(wc -l <"$E2E_WORK/sim.out")
  sim "calls $1"
  sleep 0.2
  tail -n +"$((before + 1))" "$E2E_WORK/sim.out" | grep '^call ' || true
}

# e2e_start_orvane BUILD_DIR: the real program with the disk shim; its
# standard output goes to $E2E_WORK/orvane.out, its log to orvane.err.
e2e_start_orvane() {
  local build=$1
  ORVANE_DATA_DIR=$build/share/orvane ECORE_NO_SYSTEM_MODULES=1 EINA_LOG_BACKTRACE=0 \
    LD_PRELOAD=$build/sim/liborvane_disk_shim.so${LD_PRELOAD:+:$LD_PRELOAD} \
    "$build/orvane" -v >"$E2E_WORK/orvane.out" 2>"$E2E_WORK/orvane.err" &
  E2E_APP=$!
  E2E_PIDS+=($E2E_APP)
  E2E_WIN=$(e2e_wait_window) || return 1
  xdotool windowactivate --sync "$E2E_WIN" >/dev/null 2>&1 || true
  xdotool windowfocus --sync "$E2E_WIN" >/dev/null 2>&1 || true
  sleep 1
}

# The knob: wheel steps over the window; the click is the Return key.
knob_next() { local n=${1:-1} i; for i in $(seq "$n"); do xdotool mousemove --window "$E2E_WIN" 64 32 click 5; sleep 0.15; done; }
knob_prev() { local n=${1:-1} i; for i in $(seq "$n"); do xdotool mousemove --window "$E2E_WIN" 64 32 click 4; sleep 0.15; done; }
press() { xdotool key --window "$E2E_WIN" Return; sleep "${1:-0.8}"; }

# shot NAME: a screenshot of the window, 1:1 and upscaled four times.
shot() {
  local dir=${E2E_SHOTS:-$E2E_WORK/shots}
  mkdir -p "$dir"
  import -window "$E2E_WIN" "$dir/$1.png" 2>/dev/null || return 0
  convert "$dir/$1.png" -filter point -resize 400% "$dir/$1-x4.png" 2>/dev/null || true
}

# Waits until the program's standard output or log holds TEXT.
wait_out() { local i; for i in $(seq 100); do grep -qF -- "$1" "$E2E_WORK/orvane.out" && return 0; sleep 0.1; done; return 1; }
wait_log() { local i; for i in $(seq 100); do grep -qF -- "$1" "$E2E_WORK/orvane.err" && return 0; sleep 0.1; done; return 1; }

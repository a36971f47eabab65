# Shared helpers for tests that run the real program in a real X window.
# Every process started here is a child of the script, ended on exit.

E2E_PIDS=()
E2E_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Only children still running are ended: a pid whose process has ended may
# already belong to another test's process (pids wrap quickly on a machine
# running many tests at once).
e2e_cleanup() {
  local p running
  running=" $(jobs -rp | tr '\n' ' ') "
  for p in "${E2E_PIDS[@]}"; do
    # One that ends meanwhile is no failure of the test.
    if [[ $running == *" $p "* ]]; then kill "$p" 2>/dev/null || true; fi
  done
  for p in "${E2E_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
}
# e2e_running PID: whether PID is a child of this script still running
# (kill -0 would also be true of another process that has its pid since).
e2e_running() { [[ " $(jobs -rp | tr '\n' ' ') " == *" $1 "* ]]; }
# e2e_end PID: ends the child PID if it still runs, and reaps it.
e2e_end() {
  if e2e_running "$1"; then kill "$1" 2>/dev/null || true; fi
  wait "$1" 2>/dev/null || true
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${E2E_WORK:-}" ]; then
    local f
    for f in orvane.out orvane.err sim.out sim.err; do
      [ -s "$E2E_WORK/$f" ] || continue
      echo "--- last lines of $E2E_WORK/$f" >&2
      grep -v '^$' "$E2E_WORK/$f" | tail -n 25 >&2
    done
  fi
  exit 1
}

# Starts Xvfb on a free display and openbox on it; exports DISPLAY.
# -noreset: the server keeps running when its last client goes. Under load
# a window manager has been seen to end at once, unable to open the display
# it had just been given: the manager is started once the server answers,
# and the server and manager are started again (three tries in all) when
# the manager is not up within 20 s.
e2e_start_x() {
  local try why=
  for try in 1 2 3; do
    _e2e_try_x && return 0
    why+=" try $try: $E2E_X_WHY;"
  done
  fail "no window manager after three tries:$why"
}

# One try: Xvfb and openbox; true once the manager is up, else both are
# ended and E2E_X_WHY says what they printed.
_e2e_try_x() {
  local fifo disp x_log wm_log x wm i
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  x_log=$(mktemp /tmp/orvane-xvfb-XXXXXX.log)
  wm_log=$(mktemp /tmp/orvane-openbox-XXXXXX.log)
  Xvfb -displayfd 3 -noreset -screen 0 640x480x24 -nolisten tcp 3>"$fifo" >/dev/null 2>"$x_log" &
  x=$!
  E2E_PIDS+=($x)
  read -r disp <"$fifo"
  rm -f "$fifo"
  if [ -n "$disp" ]; then
    export DISPLAY=:$disp
    for i in $(seq 200); do
      xprop -root >/dev/null 2>&1 && break
      e2e_running "$x" || break
      sleep 0.1
    done
    openbox >"$wm_log" 2>&1 &
    wm=$!
    E2E_PIDS+=($wm)
    for i in $(seq 200); do
      if e2e_wm_up; then
        rm -f "$wm_log" "$x_log"
        return 0
      fi
      e2e_running "$wm" || break
      sleep 0.1
    done
  fi
  E2E_X_WHY="display :${disp:-?}, openbox $( [ -n "${wm:-}" ] && e2e_running "$wm" && echo "runs" || echo "ended"): $(tr '\n' ' ' <"$wm_log")"
  E2E_X_WHY+=" Xvfb $(e2e_running "$x" && echo "runs" || echo "ended"): $(tr '\n' ' ' <"$x_log")"
  rm -f "$wm_log" "$x_log"
  for i in ${wm:-} $x; do e2e_end "$i"; done
  return 1
}

e2e_wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Why no window was found, for the failure message: no window of that name,
# or one the window manager has not taken on.
e2e_no_window_why() {
  local win
  win=$(xdotool search --name '^orvane$' 2>/dev/null | head -n1)
  if [ -z "$win" ]; then
    echo "no window named orvane on $DISPLAY"
  elif ! e2e_wm_up; then
    echo "window $win is there, the window manager is gone"
  else
    echo "window $win is there, the window manager has not taken it on"
  fi
}

# e2e_run_bus CONF [ARGS...]: starts a dbus-daemon with CONF as a child of
# this script; sets E2E_BUS_PID and E2E_BUS_ADDRESS (empty, and false, when
# it did not start).
e2e_run_bus() {
  local conf=$1 fifo
  shift
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  dbus-daemon --config-file="$conf" --nofork --nopidfile --print-address=3 "$@" 3>"$fifo" &
  E2E_BUS_PID=$!
  E2E_PIDS+=($E2E_BUS_PID)
  E2E_BUS_ADDRESS=
  read -r E2E_BUS_ADDRESS <"$fifo"
  rm -f "$fifo"
  [ -n "$E2E_BUS_ADDRESS" ]
}

# Starts a private dbus-daemon; exports DBUS_SYSTEM_BUS_ADDRESS.
e2e_start_bus() {
  e2e_run_bus "$E2E_LIB/../dbus-test.conf" || fail "the private dbus-daemon did not start"
  export DBUS_SYSTEM_BUS_ADDRESS=$E2E_BUS_ADDRESS
}

# e2e_close_window WIN: asks the window manager to close WIN, as its close
# button does (the manager then sends the program WM_DELETE_WINDOW). Unlike
# a key press this needs neither focus nor an active window.
e2e_close_window() { wmctrl -i -c "$1" 2>/dev/null || true; }

# Waits for the orvane window and for the window manager to take it on (to
# list it among its clients); prints its id. A window the manager has not
# taken on yet ignores requests to close or activate it. The limit is
# generous: on two busy cores the first window of a program has taken over
# 20 s.
e2e_wait_window() {
  local i win=
  for i in $(seq 600); do
    [ -n "$win" ] || win=$(xdotool search --name '^orvane$' 2>/dev/null | head -n1)
    if [ -n "$win" ] && xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qi "$(printf '0x%x' "$win")\b"; then
      echo "$win"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# e2e_window_state WIN: whether WIN is still on the screen, for failure
# messages (a close that never arrived versus a slow exit).
e2e_window_state() {
  if xdotool getwindowname "$1" >/dev/null 2>&1; then echo "the window is still there"; else echo "the window is gone"; fi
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

# The simulator reads its commands one line at a time and writes each
# command's whole reply before it reads the next line. A line it does not
# know is answered with one fixed line: sent after a command, that answer
# tells that the command has been carried out and its reply written.
E2E_SIM_FENCE="unknown command (try help)"
sim_fenced() {
  local before i
  before=$(grep -cxF -- "$E2E_SIM_FENCE" "$E2E_WORK/sim.out" || true)
  printf '%s\nfence\n' "$*" >&"$E2E_SIM_FD"
  for i in $(seq 200); do
    [ "$(grep -cxF -- "$E2E_SIM_FENCE" "$E2E_WORK/sim.out" || true)" -gt "$before" ] && return 0
    sleep 0.02
  done
  fail "the simulator did not answer '$*' within 4 s"
}

# Sends one command line to the simulator; returns once it has been
# carried out.
sim() { sim_fenced "$@"; }

# sim_calls MEMBER: the calls the simulator received of MEMBER.
sim_calls() {
  local before
  before=$(wc -l <"$E2E_WORK/sim.out")
  sim_fenced "calls ${1:-}"
  tail -n +"$((before + 1))" "$E2E_WORK/sim.out" | grep '^call ' || true
}

# e2e_start_orvane BUILD_DIR: the real program with the disk shim; its
# standard output goes to $E2E_WORK/orvane.out, its log to orvane.err.
# ORVANE_DATA_DIR names the build's data folder unless E2E_NO_DATA_DIR=1,
# which leaves the program to find it by itself.
e2e_start_orvane() {
  local build=$1 preload asan data_env
  preload=$build/sim/liborvane_disk_shim.so
  # A sanitized program wants its runtime first among the preloaded
  # libraries; the shim itself is built without it.
  asan=$(ldd "$build/orvane" | awk '/libasan/ { print $3 }')
  [ -n "$asan" ] && preload=$asan:$preload
  data_env=(ORVANE_DATA_DIR="$build/share/orvane")
  [ "${E2E_NO_DATA_DIR:-}" = 1 ] && data_env=(-u ORVANE_DATA_DIR)
  # Each test keeps its user settings (the file order) in its own folder.
  # The drawing engine the service's environment file chooses (the build's
  # copy of it; E2E_ACCEL, when set, instead: empty for none, so that the
  # program's own choice stands), and no backtraces in the log.
  local accel
  accel=${E2E_ACCEL-$(sed -n 's/^ELM_ACCEL=//p' "$build/packaging/orvane.env" 2>/dev/null)}
  if [ -n "$accel" ]; then data_env+=(ELM_ACCEL="$accel"); else data_env=(-u ELM_ACCEL "${data_env[@]}"); fi
  env "${data_env[@]}" XDG_DATA_HOME="$E2E_WORK/data" ECORE_NO_SYSTEM_MODULES=1 EINA_LOG_BACKTRACE=-1 \
    LD_PRELOAD=$preload${LD_PRELOAD:+:$LD_PRELOAD} \
    "$build/orvane" -v >"$E2E_WORK/orvane.out" 2>"$E2E_WORK/orvane.err" &
  E2E_APP=$!
  E2E_PIDS+=($E2E_APP)
  E2E_WIN=$(e2e_wait_window) || return 1
  timeout 10 xdotool windowactivate --sync "$E2E_WIN" >/dev/null 2>&1 || true
  xdotool windowfocus --sync "$E2E_WIN" >/dev/null 2>&1 || true
  # The first page drawn and at rest.
  e2e_still 5
}

# Closes the window as the window manager does and checks that the program
# ended with status 0 and without a sanitizer report.
e2e_stop_orvane() {
  local i rc
  e2e_close_window "$E2E_WIN"
  for i in $(seq 200); do e2e_running "$E2E_APP" || break; sleep 0.1; done
  e2e_running "$E2E_APP" && fail "orvane still runs 20 s after it was asked to close its window ($(e2e_window_state "$E2E_WIN"))"
  wait "$E2E_APP" && rc=0 || rc=$?
  [ "$rc" -eq 0 ] || fail "orvane ended with status $rc"
  if grep -E -q 'ERROR: AddressSanitizer|runtime error:' "$E2E_WORK/orvane.err"; then
    fail "sanitizer report in $E2E_WORK/orvane.err"
  fi
  # The leak checker's report at exit: only leaks of the program's own code
  # count.
  if grep -q 'ERROR: LeakSanitizer' "$E2E_WORK/orvane.err"; then
    awk -v src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)" -f "$(dirname "${BASH_SOURCE[0]}")/../leak_filter.awk" \
      "$E2E_WORK/orvane.err" || fail "orvane leaked (report in $E2E_WORK/orvane.err)"
  fi
}

# e2e_setup NAME: the start of every end-to-end test of the program. Checks
# that the build lists its own storage folder as internal storage, fills
# that folder with a fixed set of print files, and starts X, the bus, the
# simulator and orvane. Work files go to $ORVANE_BUILD_DIR/e2e/NAME,
# screenshots to $ORVANE_BUILD_DIR/e2e-shots/NAME.
e2e_setup() {
  local name=$1 build=${ORVANE_BUILD_DIR:?ORVANE_BUILD_DIR is not set} cached
  E2E_BUILD=$build
  E2E_STORAGE=$build/storage
  cached=$(sed -n 's/^ORVANE_INTERNAL_STORAGE:[A-Z]*=//p' "$build/CMakeCache.txt")
  [ "$cached" = "$E2E_STORAGE" ] ||
    fail "this build lists '$cached' as internal storage; configure it with -DORVANE_INTERNAL_STORAGE=$E2E_STORAGE"
  e2e_fill_storage "$E2E_STORAGE"
  unset ELM_ENGINE
  local work=$build/e2e/$name
  rm -rf "$work"
  export E2E_SHOTS=$build/e2e-shots/$name
  rm -rf "$E2E_SHOTS"
  mkdir -p "$work" "$E2E_SHOTS"
  E2E_WORK=$work
  e2e_start_x
  e2e_start_bus
  e2e_start_sim "$build" "$work" || fail "orvane-sim did not start"
  e2e_start_orvane "$build" || fail "no orvane window: $(e2e_no_window_why)"
}

# The internal storage of the tests, listed as: Return, models/,
# e2e_cube.gcode, e2e_stand.gcode (notes.txt and hidden entries are not
# shown). Tests run side by side and all make the same set: files are
# replaced in one step, and only entries of no test are removed.
E2E_STORAGE_FILES=(e2e_cube.gcode e2e_stand.gcode notes.txt .hidden.gcode)
e2e_fill_storage() {
  local dir=$1 f keep e
  mkdir -p "$dir/models" "$dir/.cache"
  for e in "$dir"/* "$dir"/.[!.]*; do
    [ -e "$e" ] || continue
    keep=no
    for f in models .cache "${E2E_STORAGE_FILES[@]}"; do
      case ${e##*/} in "$f" | "$f".[0-9]*) keep=yes ;; esac
    done
    [ $keep = yes ] || rm -rf "$e"
  done
  for f in "${E2E_STORAGE_FILES[@]}" models/vase.gcode; do
    printf '; print file of the end-to-end tests\nG28\n' >"$dir/$f.$$"
    mv -f "$dir/$f.$$" "$dir/$f"
  done
}

# The knob: wheel steps over the window; the click is the Return key.
knob_next() { local n=${1:-1} i; for i in $(seq "$n"); do xdotool mousemove --window "$E2E_WIN" 64 32 click 5; sleep 0.15; done; }
knob_prev() { local n=${1:-1} i; for i in $(seq "$n"); do xdotool mousemove --window "$E2E_WIN" 64 32 click 4; sleep 0.15; done; }
# press [LIMIT]: the click; returns once what it brought has been drawn
# and has been still for 0.3 s, or after LIMIT seconds (3 unless told)
# when the window does not change (a click on a disabled button) or does
# not come to rest (a page with live figures).
press() {
  /usr/bin/python3 "$E2E_LIB/still.py" --after "xdotool key --window $E2E_WIN Return" "$E2E_WIN" 0.3 "${1:-3}" || true
}

# click: the knob's click alone, where a wait on what it brings follows.
click() { xdotool key --window "$E2E_WIN" Return; }

# settle [REGION...]: until the window has looked the same, beyond the
# REGIONs (live figures: x0,y0,x1,y1), for 0.5 s; after 10 s the shot is
# taken as it is.
settle() { /usr/bin/python3 "$E2E_LIB/still.py" "$E2E_WIN" 0.5 10 "$@" || true; }

# e2e_still [LIMIT]: returns once the window has been still for 0.3 s, or
# after LIMIT seconds (3 unless told).
e2e_still() { /usr/bin/python3 "$E2E_LIB/still.py" "$E2E_WIN" 0.3 "${1:-3}" || true; }

# shot NAME: a screenshot of the window, 1:1 and upscaled four times.
shot() {
  local dir=${E2E_SHOTS:-$E2E_WORK/shots}
  mkdir -p "$dir"
  import -window "$E2E_WIN" "$dir/$1.png" 2>/dev/null || return 0
  echo "$1 $(identify -format '%wx%h' "$dir/$1.png")" >>"$dir/sizes.txt"
  convert "$dir/$1.png" -filter point -resize 400% "$dir/$1-x4.png" 2>/dev/null || true
}

# wait_out/wait_log TEXT [SECONDS]: waits (10 s unless told) until the
# program's standard output / log holds TEXT.
wait_out() { local i; for i in $(seq $((${2:-10} * 10))); do grep -qF -- "$1" "$E2E_WORK/orvane.out" && return 0; sleep 0.1; done; return 1; }
wait_log() { local i; for i in $(seq $((${2:-10} * 10))); do grep -qF -- "$1" "$E2E_WORK/orvane.err" && return 0; sleep 0.1; done; return 1; }

# sim_count MEMBER [TEXT]: how many calls of MEMBER the simulator received
# (whose body holds TEXT).
sim_count() { sim_calls "$1" | grep -cF -- "${2:-}" || true; }

# wait_sim_count MEMBER N [TEXT] [SECONDS]: waits (10 s unless told) until
# the simulator has received N calls of MEMBER (whose body holds TEXT).
wait_sim_count() {
  local i
  for i in $(seq $((${4:-10} * 10))); do
    [ "$(sim_count "$1" "${3:-}")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# expect_asks N SECONDS MEMBER TEXT WHAT: N more calls of MEMBER holding
# TEXT come within SECONDS (counted from the first look; the wait ends as
# soon as they have come).
expect_asks() {
  local n=$1 limit_us m0 t0 t m
  limit_us=$(awk -v s="$2" 'BEGIN { printf "%d", s * 1000000 }')
  t0=${EPOCHREALTIME/./}
  m0=$(sim_count "$3" "$4")
  while :; do
    t=${EPOCHREALTIME/./}
    m=$(sim_count "$3" "$4")
    [ $((m - m0)) -ge "$n" ] && [ $((t - t0)) -le "$limit_us" ] && return 0
    [ $((t - t0)) -le "$limit_us" ] || fail "$3 was called $((m - m0)) times in $2 s $5"
    sleep 0.05
  done
}

# count_out/count_log TEXT: lines of standard output / the log holding TEXT.
count_out() { grep -cF -- "$1" "$E2E_WORK/orvane.out" || true; }
count_log() { grep -cF -- "$1" "$E2E_WORK/orvane.err" || true; }

# expect_eq WHAT WANTED GOT
expect_eq() { [ "$2" = "$3" ] || fail "$1: wanted '$2', got '$3'"; }

# wait_log_n TEXT N [SECONDS]: waits until the log holds TEXT N times.
wait_log_n() { local i; for i in $(seq $((${3:-10} * 10))); do [ "$(count_log "$1")" -ge "$2" ] && return 0; sleep 0.1; done; return 1; }

# expect_display_size WHAT: the window still has the size of the printer's
# display, 128 x 64.
expect_display_size() {
  local geom
  geom=$(xdotool getwindowgeometry "$E2E_WIN" | sed -n 's/.*Geometry: //p')
  [ "$geom" = "128x64" ] || fail "$1: the window is $geom, the display is 128x64"
}

# --- walks that several tests share --------------------------------------

# e2e_print_from_storage: from the wizard at start-up, skips it and prints
# e2e_stand.gcode from internal storage; returns once the printer reports
# the print started and printing.
e2e_print_from_storage() {
  press                                 # "Skip Wiz."
  press                                 # PRINT: the internal storage list
  knob_next 3                           # e2e_stand.gcode
  press 1
  wait_log "Print has been successfully started" || fail "the print was not started"
  wait_log "Key 'PRINT' step 'PRINTING'" || fail "no printing step"
}

# e2e_print_again_from_menu [SECONDS]: on the main menu, prints
# e2e_stand.gcode from internal storage again: the second pre-print step
# of the run must come.
e2e_print_again_from_menu() {
  press                                 # PRINT
  knob_next 3                           # e2e_stand.gcode
  press 1
  wait_log_n "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'" 2 "${1:-10}" || fail "no print after the main menu"
}

# e2e_open_wifi_list: from the wizard at start-up (once the program has
# read whether Wi-Fi is on), opens SYSTEM, SETTINGS, NETWORK, Manage WiFi.
e2e_open_wifi_list() {
  wait_log "isWifiPowered is now 1" || fail "the start-up state of Wi-Fi was not read"
  press                                 # leave the wizard
  knob_next 2
  press                                 # SYSTEM
  press                                 # SETTINGS holds the focus
  wait_out "But system settings settings" || fail "SETTINGS did not open"
  knob_next 2                           # Return, Language, Network
  press
  wait_out "But settings network settings" || fail "NETWORK did not open"
  knob_next 2                           # Return, Network info, Manage WiFi
  press
}

# e2e_expect_metadata_refresh WHAT: the progress page still asks for the
# print's metadata (at least twice in 1.5 s); returns once it has.
e2e_expect_metadata_refresh() {
  local m1 m2 end
  m1=$(sim_count getProcedureMetaData '"PRINT"')
  end=$(($(date +%s%N) + 1500000000))
  while :; do
    m2=$(sim_count getProcedureMetaData '"PRINT"')
    [ "$((m2 - m1))" -ge 2 ] && return 0
    [ "$(date +%s%N)" -lt "$end" ] || break
    sleep 0.05
  done
  fail "the progress page asked $((m2 - m1)) times for metadata in 1.5 s $1"
}

# e2e_expect_no_metadata_refresh WHAT: nothing asks for the print's
# metadata any more (none in 1.5 s). No event tells that a refresh will
# not come: the window is a few of the progress page's refresh periods.
e2e_expect_no_metadata_refresh() {
  local m1
  m1=$(sim_count getProcedureMetaData '"PRINT"')
  sleep 1.5
  expect_eq "$1" "$m1" "$(sim_count getProcedureMetaData '"PRINT"')"
}

# e2e_abort_and_clean: on the progress page, ABORT and Yes (ABORT must be
# sent), then "Print removed" on the clean-up prompt; returns once the
# print has ended. Shots 03-abort-confirm and 04-clean-bed.
e2e_abort_and_clean() {
  knob_next 1                           # TUNE holds the focus first; ABORT
  press
  shot 03-abort-confirm
  knob_prev 1                           # Yes
  press 1
  sim_calls messageProcedure | tail -n 1 | grep -qF 'call messageProcedure s:"PRINT" s:"ABORT"' ||
    fail "no ABORT sent: $(sim_calls messageProcedure | tail -n 1)"
  wait_log "Key 'PRINT' step 'WAIT_FOR_CLEANUP'" 15 || fail "no clean-up step after the abort"
  e2e_still
  shot 04-clean-bed
  press 1                               # "Print removed"
  wait_log "finshed Key 'PRINT'" || fail "the print did not end after the prompt"
}

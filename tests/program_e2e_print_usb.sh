#!/usr/bin/env bash
# The road of a print from a USB stick, in the real program against
# orvane-sim: the simulated stick is listed through the disk shim, PRINT
# offers LOCAL | USB, LOCAL opens internal storage and its Return row comes
# back to the choice, USB lists the stick, a file on it prints through
# pre-print, progress and the clean-bed prompt, and the stick's list is back.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
# Waits of this test, each on what it waits for.
# settle [REGION...]: until the window has looked the same, beyond the
# REGIONs (live figures: x0,y0,x1,y1), for 0.5 s; after 10 s the shot is
# taken as it is.
settle() { /usr/bin/python3 "$(dirname "$0")/e2e/still.py" "$E2E_WIN" 0.5 10 "$@" || true; }
# click: the knob's click alone, where a wait on what it brings follows.
click() { xdotool key --window "$E2E_WIN" Return; }
# press_drawn: the click, then until the window has changed and is still.
press_drawn() {
  /usr/bin/python3 "$(dirname "$0")/e2e/still.py" --after "xdotool key --window $E2E_WIN Return" "$E2E_WIN" 0.3 5 || true
}
# wait_sim N MEMBER [TEXT]: until the simulator has received N calls of
# MEMBER (holding TEXT); 10 s at most.
wait_sim() {
  local end=$((${EPOCHREALTIME/./} + 10000000))
  until [ "$(sim_count "$2" "${3:-}")" -ge "$1" ]; do
    [ "${EPOCHREALTIME/./}" -lt "$end" ] || return 1
    sleep 0.05
  done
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
export E2E_PRINT_SECONDS=6
e2e_setup print_usb
usb=$E2E_WORK/media/usb

press                                   # leave the wizard
sim usb insert
wait_log "Medium mounted at $usb of type" || fail "the stick was not mounted"
shot 01-main-menu-with-stick
press                                   # PRINT: the storage choice
shot 02-storage-choice
expect_display_size "the storage choice"
press                                   # LOCAL holds the focus
shot 03-local
press                                   # its Return row: back to the choice
shot 04-choice-again
knob_next 1                             # USB
shot 05-usb-focused
press
shot 06-usb-storage
# Return, models/, usb_calibration_cube.gcode, usb_gear_set.gcode, ...
knob_next 3
shot 07-file-focused
expect_eq "start requests before the file is chosen" 0 "$(sim_count startProcedure)"
click
wait_log "Print has been successfully started" || fail "the print was not started"
expect_eq "start request" \
  "call startProcedure s:\"PRINT\" a{sv}:{\"name\":v:s:\"usb_gear_set\",\"url\":v:s:\"file://$usb/usb_gear_set.gcode\"}" \
  "$(sim_calls startProcedure)"

wait_log "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'" || fail "no pre-print step"
shot 08-pre-print
wait_log "Key 'PRINT' step 'PRINTING'" || fail "no printing step"
wait_sim 1 getProcedureMetaData '"PRINT"' || fail "the progress page asked for no metadata"
settle 0,9,127,16 0,33,127,40           # beyond time left and progress
shot 09-printing
expect_asks 2 1.5 getProcedureMetaData '"PRINT"' "while the progress page is shown"

# The simulator jumps the print to its end.
sim print finish
wait_log "Key 'PRINT' step 'WAIT_FOR_CLEANUP'" 10 || fail "no clean-up step"
settle
shot 10-clean-bed-prompt
expect_eq "PRINTER_CLEANED before the click" 0 "$(sim_count messageProcedure)"
click
wait_log "finshed Key 'PRINT'" || fail "the print did not finish after the prompt"
expect_eq "message of the prompt" 'call messageProcedure s:"PRINT" s:"PRINTER_CLEANED"' \
  "$(sim_calls messageProcedure)"
# The printer is idle: the job is offered again, "No" holds the focus.
wait_log "Print again shown" || fail "print again was not shown"
settle
press_drawn
shot 11-back-to-usb-list

# Back on the stick's list: the next file prints from the stick.
knob_next 1
click
wait_log_n "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'" 2 || fail "no second print"
expect_eq "start requests" 2 "$(sim_count startProcedure)"
sim_calls startProcedure | tail -n 1 | grep -qF "\"url\":v:s:\"file://$usb/usb_phone_stand.gcode\"" ||
  fail "the second print is not the stick's next file: $(sim_calls startProcedure | tail -n 1)"
shot 12-second-print
[ "$(sim_calls startProcedure | grep -c "$E2E_STORAGE")" -eq 0 ] || fail "a print was started from internal storage"

e2e_stop_orvane
echo "program_e2e_print_usb: ok"

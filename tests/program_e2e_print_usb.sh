#!/usr/bin/env bash
# The road of a print from a USB stick, in the real program against
# orvane-sim: the simulated stick is listed through the disk shim, PRINT
# offers LOCAL | USB, LOCAL opens internal storage and its Return row comes
# back to the choice, USB lists the stick, a file on it prints through
# pre-print, progress and the clean-bed prompt, and the stick's list is back.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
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
wait_sim_count getProcedureMetaData 1 '"PRINT"' || fail "the progress page asked for no metadata"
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
press 5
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

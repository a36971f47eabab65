#!/usr/bin/env bash
# The road of a print from internal storage, in the real program against
# orvane-sim: PRINT with no medium opens the internal storage list at once,
# the knob walks to a file, the click starts the print, the pre-print and
# progress pages follow the simulated printer, the clean-bed prompt waits
# for the user and sends PRINTER_CLEANED, and the file list is back; a
# second print is aborted and ends the same way.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
export E2E_PRINT_SECONDS=6
e2e_setup print_local
storage=$E2E_STORAGE

shot 01-wizard
press                                   # "Skip Wiz." holds the focus first
shot 02-main-menu
press                                   # PRINT: no medium, the file list itself
shot 03-internal-storage
expect_display_size "the internal storage list"
# Return, models/, e2e_cube.gcode, e2e_stand.gcode
knob_next 3
shot 04-file-focused
expect_eq "calls before the file is chosen" 0 "$(sim_count startProcedure)"
click
wait_log "Print has been successfully started" || fail "the print was not started"
calls=$(sim_calls startProcedure)
expect_eq "start request" \
  "call startProcedure s:\"PRINT\" a{sv}:{\"name\":v:s:\"e2e_stand\",\"url\":v:s:\"file://$storage/e2e_stand.gcode\"}" \
  "$calls"

wait_log "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'" || fail "no pre-print step"
shot 05-pre-print
wait_log "Key 'PRINT' step 'PRINTING'" || fail "no printing step"
wait_sim_count getProcedureMetaData 1 '"PRINT"' || fail "the progress page asked for no metadata"
settle 0,9,127,16 0,33,127,40           # beyond time left and progress
shot 06-printing
expect_display_size "the print progress page"
# The progress page asks for the print's metadata (progress, time left)
# twice a second while it is shown.
expect_asks 3 2 getProcedureMetaData '"PRINT"' "while the progress page is shown"
shot 07-printing-later

wait_log "Key 'PRINT' step 'WAIT_FOR_CLEANUP'" 15 || fail "no clean-up step"
settle
shot 08-clean-bed-prompt
expect_display_size "the clean-bed prompt"
# The prompt waits for the user.
expect_eq "PRINTER_CLEANED before the click" 0 "$(sim_count messageProcedure)"
click
wait_log "finshed Key 'PRINT'" || fail "the print did not finish after the prompt"
expect_eq "message of the prompt" 'call messageProcedure s:"PRINT" s:"PRINTER_CLEANED"' \
  "$(sim_calls messageProcedure)"
wait_log "Page on stack invalid, skipping" || fail "the print pages were not passed over"
# The printer is idle: the job is offered again, "No" holds the focus.
wait_log "Print again shown" || fail "print again was not shown"
settle
press 5
shot 09-back-to-file-list
# The progress refresh ended with its page. A refresh that no longer runs
# sends nothing to wait for: three of its half-second periods must pass
# without a request.
m3=$(sim_count getProcedureMetaData '"PRINT"')
sleep 1.5
m4=$(sim_count getProcedureMetaData '"PRINT"')
expect_eq "metadata requests after the print pages were left" "$m3" "$m4"

# Back on the file list: one step up is the other file, and it prints.
knob_prev 1
shot 10-other-file
click
wait_log_n "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'" 2 || fail "no second print"
expect_eq "start requests" 2 "$(sim_count startProcedure)"
sim_calls startProcedure | tail -n 1 | grep -qF "\"url\":v:s:\"file://$storage/e2e_cube.gcode\"" ||
  fail "the second print is not e2e_cube.gcode: $(sim_calls startProcedure | tail -n 1)"
shot 11-second-print

# The second print is aborted from its progress page. The confirmation
# opens on "No"; one step back is "Yes". The simulated printer stops and
# asks for the plate to be cleared, as after a finished print, and the
# file list is back and usable after "Print removed".
wait_log_n "Key 'PRINT' step 'PRINTING'" 2 15 || fail "the second print is not printing"
settle 0,9,127,16 0,33,127,40           # the progress page, beyond its live figures
knob_next 1                             # TUNE holds the focus first; ABORT
press
shot 12-abort-confirm
knob_prev 1                             # Yes
click
wait_sim_count messageProcedure 2 || fail "nothing sent after Yes"
sim_calls messageProcedure | tail -n 1 | grep -qF 'call messageProcedure s:"PRINT" s:"ABORT"' ||
  fail "no ABORT sent: $(sim_calls messageProcedure | tail -n 1)"
wait_log_n "Key 'PRINT' step 'WAIT_FOR_CLEANUP'" 2 15 || fail "no clean-up step after the abort"
settle
shot 13-clean-bed-after-abort
expect_display_size "the clean-bed prompt after the abort"
click
wait_log_n "finshed Key 'PRINT'" 2 || fail "the aborted print did not end after the prompt"
wait_log_n "Print again shown" 2 || fail "print again was not shown after the abort"
settle
press 5                             # No
shot 14-file-list-after-abort
click                                   # the file still focused prints again
wait_log_n "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'" 3 || fail "no print from the file list after the abort"
expect_eq "start requests" 3 "$(sim_count startProcedure)"

e2e_stop_orvane
echo "program_e2e_print_local: ok"

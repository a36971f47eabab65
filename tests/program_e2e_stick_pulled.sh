#!/usr/bin/env bash
# The stick pulled while a print from it runs, in the real program against
# orvane-sim: the stick's file pages go from under the print, whose
# progress page stays with its refresh and its ABORT; after the abort and
# the clean-up the user lands on the main menu (no medium is left), where
# PRINT opens internal storage.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
export E2E_PRINT_SECONDS=300
e2e_setup stick_pulled
usb=$E2E_WORK/media/usb

press                                   # leave the wizard
sim usb insert
wait_log "Medium mounted at $usb of type" || fail "the stick was not mounted"
press                                   # PRINT: the storage choice
knob_next 1                             # USB
press
knob_next 3                             # usb_gear_set.gcode
press 1
wait_log "Key 'PRINT' step 'PRINTING'" 15 || fail "no printing step"
expect_eq "start request" \
  "call startProcedure s:\"PRINT\" a{sv}:{\"name\":v:s:\"usb_gear_set\",\"url\":v:s:\"file://$usb/usb_gear_set.gcode\"}" \
  "$(sim_calls startProcedure)"
sleep 1
shot 01-printing

sim usb remove
wait_log "Medium remove request (media-usb.mount)" || fail "the stick was not removed"
sleep 1
shot 02-stick-pulled
expect_display_size "the progress page after the stick was pulled"
m1=$(sim_count getProcedureMetaData '"PRINT"')
sleep 1.5
m2=$(sim_count getProcedureMetaData '"PRINT"')
[ "$((m2 - m1))" -ge 2 ] || fail "the progress page asked $((m2 - m1)) times for metadata in 1.5 s after the pull"
grep -qF "Medium $usb went away under other pages, closing its pages beneath them" "$E2E_WORK/orvane.err" ||
  fail "the stick's pages were not closed beneath the print"

# ABORT is still there and aborts the print.
knob_next 1                             # TUNE holds the focus first; ABORT
press
shot 03-abort-confirm
knob_prev 1                             # Yes
press 1
sim_calls messageProcedure | tail -n 1 | grep -qF 'call messageProcedure s:"PRINT" s:"ABORT"' ||
  fail "no ABORT sent: $(sim_calls messageProcedure | tail -n 1)"
wait_log "Key 'PRINT' step 'WAIT_FOR_CLEANUP'" 15 || fail "no clean-up step after the abort"
sleep 1
shot 04-clean-bed
press 1                                 # "Print removed"
wait_log "finshed Key 'PRINT'" || fail "the print did not end after the prompt"
# The stick's file is gone: Print again says so and leaves "No".
wait_log "Print again offered" || fail "print again was not offered"
press 1                                 # No
shot 05-main-menu
expect_eq "messages sent" 'call messageProcedure s:"PRINT" s:"ABORT"
call messageProcedure s:"PRINT" s:"PRINTER_CLEANED"' "$(sim_calls messageProcedure)"
m3=$(sim_count getProcedureMetaData '"PRINT"')
sleep 1.5
expect_eq "print metadata requests after the print" "$m3" "$(sim_count getProcedureMetaData '"PRINT"')"

# The main menu: PRINT opens internal storage at once, and its file prints.
press                                   # PRINT
knob_next 3                             # e2e_stand.gcode
press 1
wait_log_n "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'" 2 15 || fail "no print from internal storage"
sim_calls startProcedure | tail -n 1 | grep -qF "\"url\":v:s:\"file://$E2E_STORAGE/e2e_stand.gcode\"" ||
  fail "the second print is not from internal storage: $(sim_calls startProcedure | tail -n 1)"

e2e_stop_orvane
echo "program_e2e_stick_pulled: ok"

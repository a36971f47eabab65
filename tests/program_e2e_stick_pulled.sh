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
click
wait_log "Key 'PRINT' step 'PRINTING'" 15 || fail "no printing step"
expect_eq "start request" \
  "call startProcedure s:\"PRINT\" a{sv}:{\"name\":v:s:\"usb_gear_set\",\"url\":v:s:\"file://$usb/usb_gear_set.gcode\"}" \
  "$(sim_calls startProcedure)"
settle 0,9,127,16 0,33,127,40           # the progress page, beyond time left and progress
shot 01-printing

sim usb remove
wait_log "Medium remove request (media-usb.mount)" || fail "the stick was not removed"
wait_log "Medium $usb went away under other pages" || fail "the stick's pages were not closed beneath the print"
settle 0,9,127,16 0,33,127,40
shot 02-stick-pulled
expect_display_size "the progress page after the stick was pulled"
e2e_expect_metadata_refresh "after the pull"
grep -qF "Medium $usb went away under other pages, closing its pages beneath them" "$E2E_WORK/orvane.err" ||
  fail "the stick's pages were not closed beneath the print"

# ABORT is still there and aborts the print.
e2e_abort_and_clean
# The stick's file is gone: Print again says so and leaves "No".
wait_log "Print again offered" || fail "print again was not offered"
settle
press 5                             # No
shot 05-main-menu
expect_eq "messages sent" 'call messageProcedure s:"PRINT" s:"ABORT"
call messageProcedure s:"PRINT" s:"PRINTER_CLEANED"' "$(sim_calls messageProcedure)"
e2e_expect_no_metadata_refresh "print metadata requests after the print"

# The main menu: PRINT opens internal storage at once, and its file prints.
e2e_print_again_from_menu 15
sim_calls startProcedure | tail -n 1 | grep -qF "\"url\":v:s:\"file://$E2E_STORAGE/e2e_stand.gcode\"" ||
  fail "the second print is not from internal storage: $(sim_calls startProcedure | tail -n 1)"

e2e_stop_orvane
echo "program_e2e_stick_pulled: ok"

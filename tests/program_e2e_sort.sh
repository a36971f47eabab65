#!/usr/bin/env bash
# The sort row of a file page, in the real program against orvane-sim: the
# stick's files (each of another day) list A-Z, the last row switches the
# page to newest first, the choice lands in the settings file under the
# user's data folder, and the next run of the program lists newest first
# from the start. Which file a row holds is told by the print it starts.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup sort
usb=$E2E_WORK/media/usb
settings=$E2E_WORK/data/orvane/settings

last_start() { sim_calls startProcedure | tail -n 1 | sed -n 's/.*"url":v:s:"file:\/\/\([^"]*\)".*/\1/p'; }

# To the stick's list, from the main menu.
open_stick() {
  press                                 # PRINT: the storage choice
  knob_next 1                           # USB
  press
}

press                                   # leave the wizard
sim usb insert
wait_log "Medium mounted at $usb of type" || fail "the stick was not mounted"
open_stick
wait_log "No settings file $settings yet: file pages sorted by name" || fail "no line about the missing settings file"
shot 01-a-z
# Return, models/, usb_calibration_cube, usb_gear_set, usb_phone_stand, Sort: A-Z
knob_next 5
shot 02-sort-row
press 5
shot 03-newest-first
wait_log "File pages sorted by newest (kept in $settings)" || fail "the switch was not logged"
[ -f "$settings" ] || fail "no settings file at $settings"
expect_eq "the settings file" "file_order=newest" "$(cat "$settings")"
# Return, models/, usb_phone_stand (a day old), usb_calibration_cube, usb_gear_set, Sort
knob_prev 3
shot 04-newest-file
click
wait_log "Print has been successfully started" || fail "the print was not started"
expect_eq "the first file newest first" "$usb/usb_phone_stand.gcode" "$(last_start)"
# The simulated printer takes the job on its next tick, after its reply:
# its first step tells that there is a print to end.
wait_log "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'" || fail "no pre-print step"
sim print abort
wait_log "finshed Key 'PRINT'" || fail "the aborted print did not end"
e2e_stop_orvane

# The next run lists newest first at once.
e2e_start_orvane "$E2E_BUILD" || fail "no orvane window the second time"
press                                   # leave the wizard
wait_log "Medium mounted at $usb of type" || fail "the stick was not listed at the second start"
open_stick
shot 05-second-run
knob_next 4                             # the third file row: the oldest
click
wait_log "Print has been successfully started" || fail "the second print was not started"
expect_eq "the last file newest first" "$usb/usb_gear_set.gcode" "$(last_start)"
expect_eq "starts" 2 "$(sim_count startProcedure)"
e2e_stop_orvane
echo "program_e2e_sort: ok"

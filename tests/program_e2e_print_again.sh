#!/usr/bin/env bash
# Print again, in the real program against orvane-sim: a print from
# internal storage runs to the clean-bed prompt; once "Print removed" has
# been pressed and the printer is idle, a page names the job and where its
# file lies; "Print" starts the same file again, "No" goes back. A file
# gone from the stick by then is said to be gone.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
export E2E_PRINT_SECONDS=4
e2e_setup print_again
usb=$E2E_WORK/media/usb

# "print finish" ends a print that is printing; the simulated printer
# first runs its pre-print step, so each finish waits for the printing one.
url() { sim_calls startProcedure | sed -n "${1}p" | sed -n 's/.*"url":v:s:"\([^"]*\)".*/\1/p'; }

press                                   # leave the wizard
press                                   # PRINT: internal storage
# Return, models/, e2e_cube.gcode, e2e_stand.gcode, Sort
knob_next 2
press 1
wait_log "Print has been successfully started" || fail "the print was not started"
expect_eq "the first print" "file://$E2E_STORAGE/e2e_cube.gcode" "$(url 1)"
wait_log "Key 'PRINT' step 'PRINTING'" || fail "the first print did not start printing"
sim print finish
wait_log "Key 'PRINT' step 'WAIT_FOR_CLEANUP'" 20 || fail "no clean-up step"
e2e_still 1
shot 01-clean-bed
press 1                                 # Print removed
wait_log "finshed Key 'PRINT'" || fail "the printer did not go idle"
wait_log "Print again shown" || fail "print again was not shown"
shot 02-print-again
expect_display_size "the print again page"
# "No" holds the focus; one step on is "Print".
knob_next 1
press 1
wait_log_n "Print has been successfully started" 2 || fail "print again started nothing"
expect_eq "the second print" "file://$E2E_STORAGE/e2e_cube.gcode" "$(url 2)"
shot 03-printing-again

# Again to the end: the page comes again; "No" goes back to the list.
wait_log_n "Key 'PRINT' step 'PRINTING'" 2 || fail "print 2 did not start printing"
sim print finish
wait_log_n "Key 'PRINT' step 'WAIT_FOR_CLEANUP'" 2 20 || fail "no second clean-up step"
e2e_still 1
press 1
wait_log_n "finshed Key 'PRINT'" 2 || fail "the printer did not go idle the second time"
wait_log_n "Print again shown" 2 || fail "print again was not shown the second time"
shot 04-print-again-again
press 1                                 # No
expect_eq "starts after No" 2 "$(sim_count startProcedure)"
shot 05-list-again

# From the stick (a folder of this test's own): the file goes while the
# print waits for the clean-up, and the page says so.
knob_prev 5                             # up to Return
press                                   # the main menu
sim usb insert
wait_log "Medium mounted at $usb of type" || fail "the stick was not mounted"
press                                   # PRINT: the storage choice
knob_next 1                             # USB
press
# Return, models/, usb_calibration_cube, usb_gear_set, ...
knob_next 3
press 1
wait_log_n "Print has been successfully started" 3 || fail "the print from the stick was not started"
expect_eq "the stick's print" "file://$usb/usb_gear_set.gcode" "$(url 3)"
wait_log_n "Key 'PRINT' step 'PRINTING'" 3 || fail "print 3 did not start printing"
sim print finish
wait_log_n "Key 'PRINT' step 'WAIT_FOR_CLEANUP'" 3 20 || fail "no third clean-up step"
e2e_still 1
rm "$usb/usb_gear_set.gcode"
press 1
wait_log_n "finshed Key 'PRINT'" 3 || fail "the printer did not go idle the third time"
wait_log_n "Print again shown" 3 || fail "print again was not shown the third time"
shot 06-file-gone
knob_next 1                             # "Print" is gone: nothing to choose there
# The disabled button changes nothing, so no event can follow the click:
# the press waits its second, then the log is watched for two more.
press 1
wait_log "Print again: the file is gone" 2 && fail "the disabled Print button was pressed"
expect_eq "starts" 3 "$(sim_count startProcedure)"
shot 07-back
e2e_stop_orvane
echo "program_e2e_print_again: ok"

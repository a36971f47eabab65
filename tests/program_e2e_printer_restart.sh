#!/usr/bin/env bash
# The printer service restarts mid-print, in the real program against
# orvane-sim, driven by the knob (wheel) and Return alone: the simulator's
# "printer restart" drops the service's name and a fresh instance, running
# nothing, takes it. The progress page gives way to "Print ended" with the
# reason, nothing more is asked for the print or sent to it, OK leads to the
# main menu, and PRINT works again on the new instance.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
export E2E_PRINT_SECONDS=120
e2e_setup printer_restart

e2e_print_from_storage
e2e_still 1
shot 01-printing

sim printer restart
wait_log "Service nl.quorvel.printer left the bus" || fail "the restart was not seen"
wait_log "Procedure PRINT is no longer running" || fail "the new instance's list did not end the print"
wait_log "Print ended without clean-up (ended)" || fail "no page told that the print ended"
e2e_still 1
shot 02-print-ended
expect_display_size "the print-ended page"
# Nothing refreshes for the print that is gone, nothing is sent to it.
e2e_expect_no_metadata_refresh "metadata requests after the print ended"
expect_eq "messages sent to the new instance" 0 "$(sim_count messageProcedure)"
expect_eq "active lists asked of the new instance" 1 "$(sim_count getActiveProcedures)"

press                                   # OK
shot 03-main-menu
e2e_print_again_from_menu
expect_eq "start requests to the new instance" 1 "$(sim_count startProcedure)"

e2e_stop_orvane
echo "program_e2e_printer_restart: ok"

#!/usr/bin/env bash
# A print the printer ends by itself, in the real program against
# orvane-sim: the simulator's "print abort" stops a running print without a
# clean-up step, as the printer does on a failure. The print pages go, their
# metadata refresh stops, a page says "Print aborted", and its OK leads back
# to the main menu, from where PRINT works again.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
export E2E_PRINT_SECONDS=120
e2e_setup print_ended

e2e_print_from_storage
e2e_still 1.5
shot 01-printing
m1=$(sim_count getProcedureMetaData '"PRINT"')
wait_sim_count getProcedureMetaData $((m1 + 1)) '"PRINT"' 1 || fail "the progress page asked for no metadata"

sim print abort
wait_log "finshed Key 'PRINT'" || fail "the simulated printer did not end the print"
wait_log "Print ended without clean-up (aborted)" || fail "no page told that the print ended"
e2e_still 1
shot 02-print-aborted
expect_display_size "the print-aborted page"
# The refresh ended with the print.
e2e_expect_no_metadata_refresh "metadata requests after the print ended"
expect_eq "messages sent" 0 "$(sim_count messageProcedure)"

press                                   # OK
shot 03-main-menu
# The main menu: its PRINT opens the file list again, and the same file
# prints.
e2e_print_again_from_menu
expect_eq "start requests" 2 "$(sim_count startProcedure)"

e2e_stop_orvane
echo "program_e2e_print_ended: ok"

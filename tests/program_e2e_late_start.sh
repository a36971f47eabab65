#!/usr/bin/env bash
# A print whose start the printer answers only after the bus has given up
# waiting, in the real program against orvane-sim: the printer signals
# RUN_PRE_PRINT_SETUP and PRINTING at once, the start's reply comes 30 s
# late. The timed-out start only logs; the progress page stays with its
# refresh and its ABORT, which still aborts the print; "Print removed" and
# "No" on Print again lead back to the file page.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
export E2E_PRINT_SECONDS=300
e2e_setup late_start

press                                   # "Skip Wiz."
press                                   # PRINT: the internal storage list
knob_next 3                             # e2e_stand.gcode
sim start delay 30
press 1
wait_log "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'" || fail "no pre-print step"
wait_log "Key 'PRINT' step 'PRINTING'" 15 || fail "no printing step"
shot 01-printing
# The bus gives up on the start after its default time-out (25 s).
wait_log "org.freedesktop.DBus.Error.NoReply" 40 || fail "the start did not time out"
e2e_still 1
shot 02-after-the-time-out
expect_display_size "the progress page after the time-out"
# The progress page still refreshes.
e2e_expect_metadata_refresh "after the time-out"

# ABORT on the progress page still aborts the print.
e2e_abort_and_clean
grep -qF "Print start not answered, but the printer reports the print running: its pages stay" \
  "$E2E_WORK/orvane.err" || fail "the timed-out start was not logged as set aside"
wait_log "Print again shown" || fail "print again was not shown"
press 1                                 # No
shot 05-file-page
expect_eq "messages sent" 'call messageProcedure s:"PRINT" s:"ABORT"
call messageProcedure s:"PRINT" s:"PRINTER_CLEANED"' "$(sim_calls messageProcedure)"
expect_eq "start requests" 1 "$(sim_count startProcedure)"
# Nothing of the print runs any more.
e2e_expect_no_metadata_refresh "print metadata requests after the print"
# The file page is back: its focused file prints (answered at once now).
sim start delay 0
press 1
wait_log "Print has been successfully started" || fail "the file page was not back"
expect_eq "start requests" 2 "$(sim_count startProcedure)"

e2e_stop_orvane
echo "program_e2e_late_start: ok"

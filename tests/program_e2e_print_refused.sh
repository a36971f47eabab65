#!/usr/bin/env bash
# A print the printer refuses, in the real program against orvane-sim: the
# simulator answers false to the start request. A page says "Could not
# start the print"; its OK leads back to the file page the print was chosen
# from, where the same file, once the printer takes starts again, prints.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup print_refused

press                                   # "Skip Wiz."
press                                   # PRINT: the internal storage list
knob_next 3                             # e2e_stand.gcode
shot 01-file-focused
sim start refuse
click
wait_log "Unable to start print" || fail "the start was not refused"
settle
shot 02-not-started
expect_display_size "the could-not-start page"
expect_eq "start requests" 1 "$(sim_count startProcedure)"
expect_eq "messages sent" 0 "$(sim_count messageProcedure)"
# Nothing of the print runs: no progress metadata asked for. A refresh
# that never started sends nothing to wait for: three of its half-second
# periods must pass without a request.
m1=$(sim_count getProcedureMetaData '"PRINT"')
sleep 1.5
expect_eq "print metadata requests" "$m1" "$(sim_count getProcedureMetaData '"PRINT"')"

press                                   # OK
shot 03-file-page
sim start accept
click                                   # the file still focused
wait_log "Print has been successfully started" || fail "the file page was not back"
expect_eq "start requests" 2 "$(sim_count startProcedure)"
sim_calls startProcedure | tail -n 1 | grep -qF "e2e_stand.gcode" ||
  fail "another file was started: $(sim_calls startProcedure | tail -n 1)"

e2e_stop_orvane
echo "program_e2e_print_refused: ok"

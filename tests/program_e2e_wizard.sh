#!/usr/bin/env bash
# The start-up removal wizard, in the real program against orvane-sim:
# choosing the right nozzle starts REMOVE_MATERIAL for hot end 1; the
# heating page follows the procedure's steps (heating, then moving the
# material) and shows the progress its metadata carries; when the
# procedure finishes the asking stops and the wizard moves to its last
# page, whose Continue leads to the main menu.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup wizard

shot 01-wizard
knob_next                               # "Continue"
press
shot 02-nozzle
knob_next                               # "Right"
press
wait_log "Key 'REMOVE_MATERIAL' step 'HEATING'" || fail "the procedure did not start"
starts=$(sim_calls startProcedure)
grep -qF '"REMOVE_MATERIAL" a{sv}:{"hotend":v:i:1}' <<<"$starts" ||
  fail "the start did not name hot end 1: $starts"
wait_log "Procedure REMOVE_MATERIAL: heating page shows step HEATING" || fail "the page did not follow the heating step"
wait_log "Procedure REMOVE_MATERIAL: progress known" || fail "the page showed no progress"
settle 0,42,127,49                       # beyond the heating's progress
shot 03-heating
expect_display_size "the heating page"
wait_log "Procedure REMOVE_MATERIAL: heating page shows step SWITCHING" || fail "the page did not follow the second step"
wait_log_n "Procedure REMOVE_MATERIAL: progress known" 2 || fail "the second step showed no progress"
settle 0,42,127,49
shot 04-removing
m1=$(sim_count getProcedureMetaData '"REMOVE_MATERIAL"')
[ "$m1" -ge 3 ] || fail "the procedure's progress was asked for $m1 times"

wait_log "finshed Key 'REMOVE_MATERIAL'" 10 || fail "the procedure did not finish"
wait_log "Wizard Remove Material: procedure done" || fail "the wizard did not move on"
settle
shot 05-removed
# A refresh that no longer runs sends nothing to wait for: three of its
# half-second periods must pass without a request.
m2=$(sim_count getProcedureMetaData '"REMOVE_MATERIAL"')
sleep 1.5
m3=$(sim_count getProcedureMetaData '"REMOVE_MATERIAL"')
expect_eq "metadata requests after the procedure finished" "$m2" "$m3"

press                                   # "Continue"
shot 06-main-menu
# Back on the main menu: PRINT opens the file list.
press
knob_next 3
click
wait_log "Print has been successfully started" || fail "the main menu was not back"

e2e_stop_orvane
echo "program_e2e_wizard: ok"

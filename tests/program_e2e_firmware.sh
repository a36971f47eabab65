#!/usr/bin/env bash
# A firmware update, in the real program against orvane-sim: the
# simulator's "firmware" command runs checking, writing (with progress) and
# verifying. One progress page follows the writing; when the update
# finishes its polling stops and the page gives way to the outcome, whose
# OK leads back to the main menu the user was on.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup firmware

press                                   # "Skip Wiz.": the main menu
shot 01-main-menu
sim firmware
wait_log "Key 'FIRMWARE_UPDATE' step 'FIRMWARE_UPDATE_WRITING'" || fail "no writing step"
e2e_still 1
shot 02-writing
expect_display_size "the firmware progress page"
m1=$(sim_count getProcedureMetaData '"FIRMWARE_UPDATE"')
[ "$m1" -ge 1 ] || fail "the update's progress was not asked for"

wait_log "finshed Key 'FIRMWARE_UPDATE'" 20 || fail "the update did not finish"
wait_log "Firmware update finished (verified)" || fail "no outcome shown"
e2e_still 1
shot 03-outcome
expect_display_size "the firmware outcome page"
m2=$(sim_count getProcedureMetaData '"FIRMWARE_UPDATE"')
# No event tells that a refresh will not come: a window of a few of the
# progress page's refresh periods.
sleep 1.5
m3=$(sim_count getProcedureMetaData '"FIRMWARE_UPDATE"')
expect_eq "metadata requests after the update finished" "$m2" "$m3"

press                                   # OK
shot 04-back
# Back on the main menu: PRINT opens the file list.
press
knob_next 3
press 1
wait_log "Print has been successfully started" || fail "the main menu was not back"

e2e_stop_orvane
echo "program_e2e_firmware: ok"

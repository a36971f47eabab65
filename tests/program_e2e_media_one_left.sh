#!/usr/bin/env bash
# Two media, and the newest goes while its file page is open, in the real
# program against orvane-sim: with a USB stick and an SD card inserted,
# PRINT offers LOCAL and the card; the card's file page is open when the
# card is removed. That page closes, the storage choice stays (a medium is
# left), and its medium button now opens the stick, whose file prints from
# the stick's path.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup media_one_left
usb=$E2E_WORK/media/usb
sd=$E2E_WORK/media/sd

press                                   # leave the wizard
sim usb insert
wait_log "Medium mounted at $usb of type" || fail "the stick was not mounted"
sim sd insert
wait_log "Medium mounted at $sd of type" || fail "the card was not mounted"
press                                   # PRINT: the storage choice
shot 01-storage-choice
knob_next 1                             # the newest medium: the card
press
shot 02-sd-storage
expect_eq "the card's page before the card goes" 0 "$(count_log "went away, closing its pages")"

sim sd remove
wait_log "went away, closing its pages" || fail "the card's file page stayed open"
sleep 1
shot 03-choice-again
expect_display_size "the storage choice after the card went"
# The choice is shown again with LOCAL focused.
knob_next 1                             # the medium button
press
shot 04-usb-storage
# Return, models/, usb_calibration_cube.gcode, usb_gear_set.gcode, ...
knob_next 3
press 1
wait_log "Print has been successfully started" || fail "no print was started from the stick"
starts=$(sim_calls startProcedure)
grep -qF "\"url\":v:s:\"file://$usb/" <<<"$starts" || fail "the print was not of the stick: $starts"
grep -qF "file://$sd/" <<<"$starts" && fail "a path of the removed card was sent: $starts"

e2e_stop_orvane
echo "program_e2e_media_one_left: ok"

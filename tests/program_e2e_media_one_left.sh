#!/usr/bin/env bash
# Two media, and the newest goes while its file page is open, in the real
# program against orvane-sim: with a USB stick inserted, PRINT offers LOCAL
# and the stick; an SD card inserted while the choice is shown turns its
# medium button into the card's. The card's file page is open when the card
# is removed: that page closes, the storage choice stays (a medium is left)
# with its medium button focused, named for the stick again and opening it,
# and the stick's file prints from the stick's path.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup media_one_left
usb=$E2E_WORK/media/usb
sd=$E2E_WORK/media/sd
# Whether two screenshots differ in any pixel.
differ() { [ "$(compare -metric AE "$E2E_SHOTS/$1.png" "$E2E_SHOTS/$2.png" null: 2>&1)" != 0 ]; }

press                                   # leave the wizard
sim usb insert
wait_log "Medium mounted at $usb of type" || fail "the stick was not mounted"
press                                   # PRINT: the storage choice
knob_next 1                             # its medium button: the stick's
e2e_still 1
shot 01-choice-usb
sim sd insert
wait_log "Medium mounted at $sd of type" || fail "the card was not mounted"
wait_log "Storage choice: SD is the newest medium" || fail "the storage choice did not take the card"
e2e_still 1
shot 02-choice-sd
differ 01-choice-usb 02-choice-sd || fail "the medium button looks the same for the card as for the stick"
press                                   # the newest medium: the card
shot 03-sd-storage
expect_eq "the card's page before the card goes" 0 "$(count_log "went away, closing its pages")"

sim sd remove
wait_log "went away, closing its pages" || fail "the card's file page stayed open"
wait_log "Storage choice: USB is the newest medium" || fail "the storage choice still offers the card"
e2e_still 1
shot 04-choice-again
expect_display_size "the storage choice after the card went"
# The choice is shown again as it was with the stick alone: USB, focused.
differ 01-choice-usb 04-choice-again &&
  fail "the storage choice after the card went does not show the stick's button focused (see $E2E_SHOTS)"
press                                   # the medium button, still focused
shot 05-usb-storage
# Return, models/, usb_calibration_cube.gcode, usb_gear_set.gcode, ...
knob_next 3
press 1
wait_log "Print has been successfully started" || fail "no print was started from the stick"
starts=$(sim_calls startProcedure)
grep -qF "\"url\":v:s:\"file://$usb/" <<<"$starts" || fail "the print was not of the stick: $starts"
grep -qF "file://$sd/" <<<"$starts" && fail "a path of the removed card was sent: $starts"

e2e_stop_orvane
echo "program_e2e_media_one_left: ok"

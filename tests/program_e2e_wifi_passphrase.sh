#!/usr/bin/env bash
# Typing a passphrase with the knob in the real program against
# orvane-sim: "attic" is secured and not saved, so choosing it brings the
# passphrase page; "rafters-77" is typed on the ring (groups, the commands
# around the character taken last), OK sends it, and the page says the
# network is joined. The detents are a slow turn's (0.15 s apart), so each
# moves one key.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup wifi_passphrase

turn() { if [ "$1" -gt 0 ]; then knob_next "$1"; elif [ "$1" -lt 0 ]; then knob_prev "${1#-}"; fi; }
# take: the click on the key the cursor rests on, until the window shows
# the character taken (the passphrase field has changed).
take() {
  /usr/bin/python3 "$(dirname "$0")/e2e/still.py" --after "xdotool key --window $E2E_WIN Return" "$E2E_WIN" 0 5 ||
    fail "the key was not taken (turn $1)"
}

e2e_open_wifi_list
knob_next 4                             # Return, workshop, guest, studio, attic
press
wait_out "Wifi password for a secured network" || fail "the passphrase page did not come"
shot 01-passphrase-page
expect_display_size "the passphrase page"

# "rafters-77": each number is the turn to the next key, from where the
# cursor rests (the character taken last); a group switch is a key of its
# own (to "#+=" before "-", to "123" before "7").
for t in -13 14 8 -16 16 16 4 -2 16 -2 -7 0; do
  turn "$t"
  take "$t"
done
shot 02-typed
expect_eq "connect requests before OK" 0 "$(sim_count connectWifiNetwork)"
turn 1                                  # OK, one detent after the "7" taken last
press
wait_log "Wifi connect succeeded" || fail "the network was not joined"
shot 03-joined
expect_eq "connect requests" \
  'call connectWifiNetwork o:"/net/connman/service/wifi_0011223344_6174746963_managed_psk" s:"rafters-77"' \
  "$(sim_calls connectWifiNetwork)"
expect_eq "passphrase in the log" 0 "$(count_log rafters)"
expect_eq "passphrase on standard output" 0 "$(count_out rafters)"
e2e_stop_orvane
echo "program_e2e_wifi_passphrase: ok"

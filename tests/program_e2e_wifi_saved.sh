#!/usr/bin/env bash
# Joining a saved secured network from the Wi-Fi list of the real program
# against orvane-sim: "studio" is kept by the service with its passphrase,
# so choosing it sends the connect request at once with an empty
# passphrase, no passphrase page comes, and the page says it is joined once
# the service has joined it (shot 04: the row's footer says so too).
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup wifi_saved

e2e_open_wifi_list
shot 01-wifi-list
knob_next 3                             # Return, workshop, guest, studio
shot 02-studio-focused
expect_eq "connect requests before the click" 0 "$(sim_count connectWifiNetwork)"

press
wait_log "Wifi connect succeeded" || fail "the saved network was not joined"
shot 03-studio-joined
expect_eq "connect requests" \
  'call connectWifiNetwork o:"/net/connman/service/wifi_0011223344_73747564696f_managed_psk" s:""' \
  "$(sim_calls connectWifiNetwork)"
expect_eq "passphrase pages" 0 "$(count_out "Wifi password for a secured network")"
expect_display_size "the connect page"

press                                   # Ok: back to the list, on studio
shot 04-back-on-the-list
e2e_stop_orvane
echo "program_e2e_wifi_saved: ok"

#!/usr/bin/env bash
# Switching Wi-Fi off and on from the NETWORK menu of the real program
# against orvane-sim: each click on the WiFi row sends setWifiPower with the
# new state, the service's WifiPowerChanged is followed, and a change made
# by the service itself is what the next click starts from.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup wifi

powers() { sim_calls setWifiPower | sed 's/^call setWifiPower //' | tr '\n' ' ' | sed 's/ $//'; }

wait_log "isWifiPowered is now 1" || fail "the start-up state of Wi-Fi was not read"
press                                   # leave the wizard
knob_next 2
press                                   # SYSTEM
press                                   # SETTINGS holds the focus
wait_out "But system settings settings" || fail "SETTINGS did not open"
shot 01-settings
knob_next 2                             # Return, Language, Network
press
wait_out "But settings network settings" || fail "NETWORK did not open"
shot 02-network
expect_display_size "the NETWORK menu"
knob_next 4                             # Return, Network info, Manage WiFi, Ethernet, WiFi
shot 03-wifi-row
expect_eq "power requests before the click" "" "$(powers)"

press
wait_log "WifiPowerChanged is now 0" || fail "Wi-Fi did not go off"
shot 04-wifi-off
expect_eq "power requests" "b:false" "$(powers)"

press
wait_log "WifiPowerChanged is now 1" || fail "Wi-Fi did not come back on"
shot 05-wifi-on
expect_eq "power requests" "b:false b:true" "$(powers)"

# The service switches Wi-Fi off by itself; the row follows, and the next
# click switches it on again.
sim wifi off
wait_log_n "WifiPowerChanged is now 0" 2 || fail "the service's change was not seen"
shot 06-off-by-service
press
wait_log_n "WifiPowerChanged is now 1" 2 || fail "Wi-Fi did not come on after the service's change"
shot 07-on-again
expect_eq "power requests" "b:false b:true b:true" "$(powers)"

expect_eq "Ethernet requests" 0 "$(sim_count setEthernetPower)"
expect_eq "hotspot requests" 0 "$(sim_count setHotspotEnabled)"
e2e_stop_orvane
echo "program_e2e_wifi: ok"

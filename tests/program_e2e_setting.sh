#!/usr/bin/env bash
# The road of a setting, in the real program against orvane-sim: SYSTEM,
# MAINTENANCE, the build plate temperature dial; the page fits the 128 x 64
# display, every knob step sends the new target, the page shows the
# printer's current value as it moves towards the target, and "Click when
# done" goes back to MAINTENANCE.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup setting

# The targets the simulator received for KEY, repeats folded.
targets() {
  sim_calls startProcedure | grep -F "s:\"$1\"" |
    sed -n 's/.*"target":v:d:\([-0-9.]*\).*/\1/p' | uniq | tr '\n' ' ' | sed 's/ $//'
}
# Whether two screenshots of the window differ in any pixel.
differ() { [ "$(compare -metric AE "$E2E_SHOTS/$1.png" "$E2E_SHOTS/$2.png" null: 2>&1)" != 0 ]; }
# The same for the rows above the trace of the last minute (title, slider,
# value texts, legend): the trace moves on at every sample by design.
differ_above_trace() {
  [ "$(compare -metric AE "$E2E_SHOTS/$1.png[128x30+0+0]" "$E2E_SHOTS/$2.png[128x30+0+0]" null: 2>&1)" != 0 ]
}

still() { /usr/bin/python3 "$(dirname "$0")/e2e/still.py" "$E2E_WIN" "$@"; }
# The dial's live figures: value | what the printer reports, and the trace.
live=(0,16,127,23 0,32,127,49)
# settle: until the dial page, beyond its live figures, has looked the same
# for 0.5 s; after 10 s the shot is taken as it is.
settle() { still 0.5 10 "${live[@]}" || true; }
# wait_targets TARGETS: until the simulator has received these targets;
# 10 s at most.
wait_targets() {
  local end=$((${EPOCHREALTIME/./} + 10000000))
  until [ "$(targets HEATUP_BED)" = "$1" ]; do
    [ "${EPOCHREALTIME/./}" -lt "$end" ] || return 1
    sleep 0.05
  done
}

press                                   # leave the wizard
knob_next 2                             # PRINT, MATERIAL/HOT END, SYSTEM
press
wait_out "Button system pressed" || fail "SYSTEM did not open"
shot 01-system
knob_next 1                             # SETTINGS, MAINTENANCE
press
wait_out "But sys maint" || fail "MAINTENANCE did not open"
shot 02-maintenance
knob_next 4                             # Return, network wizard, Speed, Auto level, Heatup buildplate
shot 03-heatup-row
press
wait_out "Button bed temperature pressed" || fail "the build plate dial did not open"
wait_log "Dial ready at" || fail "the build plate dial did not get the printer's target"
shot 04-dial
settle
# Checked at the end, so that a page too wide for the display does not hide
# what the rest of the road does.
dial_geometry=$(xdotool getwindowgeometry "$E2E_WIN" | sed -n 's/.*Geometry: //p')
expect_eq "start requests before the knob turns" 0 "$(sim_count startProcedure)"

# Five steps up from the printer's 21 °C, one request each.
knob_next 5
shot 05-turned-up
# The current value climbs by 1.5 °C a second in the simulator: the page
# follows it while nothing else changes, within 1.2 s.
t0=${EPOCHREALTIME/./}
while :; do
  t=${EPOCHREALTIME/./}
  shot 06-heating
  differ 05-turned-up 06-heating && break
  [ $((t - t0)) -lt 1200000 ] ||
    fail "the dial page did not change while the printer heated (is the current value outside the window?)"
done
wait_targets "22 23 24 25 26" || true
expect_eq "targets sent" "22 23 24 25 26" "$(targets HEATUP_BED)"
# At the target the rows above the trace rest. The value shown moves at
# least once a second while it climbs: 1.6 s alike means it has arrived.
still 1.6 10 0,30,127,63 || fail "the dial page did not come to rest at the target"
shot 07-at-target
# Nothing happens now, so there is no event to wait for: the page must
# stay the same above the trace for a while.
sleep 1.2
shot 08-still
differ_above_trace 07-at-target 08-still && fail "the dial page changed while nothing happened"
m1=$(sim_count getProcedureMetaData '"HEATUP_BED"')
[ "$m1" -ge 8 ] || fail "the dial asked only $m1 times for the printer's values in 6 s"

# Two steps down.
knob_prev 2
wait_targets "22 23 24 25 26 25 24" || true
settle
shot 09-turned-down
expect_eq "targets sent" "22 23 24 25 26 25 24" "$(targets HEATUP_BED)"
sends=$(sim_count startProcedure '"HEATUP_BED"')
# One debug line a send, in the log (the program runs with -v).
expect_eq "debug lines of the sends" "$sends" "$(count_log "Prockey: HEATUP_BED")"
[ "$(count_out "Prockey")" -eq 0 ] || fail "a send wrote to standard output"
[ "$(sim_calls startProcedure | grep -vc HEATUP_BED)" -eq 0 ] || fail "another procedure was started"
wait_log "Procedure Buildplate temperature has been successfully started" ||
  fail "no reply to the target was logged"

# "Click when done" holds the focus: back to MAINTENANCE, the refresh ends.
press
shot 10-maintenance-again
# A refresh that no longer runs sends nothing to wait for: three of its
# half-second periods must pass without a request.
m2=$(sim_count getProcedureMetaData '"HEATUP_BED"')
sleep 1.5
m3=$(sim_count getProcedureMetaData '"HEATUP_BED"')
expect_eq "metadata requests after the dial was left" "$m2" "$m3"
# The knob moves the list again and sends nothing. A send that does not
# happen has no event to wait for: a short window for one to arrive.
knob_next 1
sleep 0.7
expect_eq "start requests after the dial was left" "$sends" "$(sim_count startProcedure)"
# The list comes back with the focus on its first row; the same row as
# before opens the dial again at the last target.
knob_next 3
press
expect_eq "dial pages opened" 2 "$(count_out "Button bed temperature pressed")"
knob_next 1
wait_targets "22 23 24 25 26 25 24 25" || true
settle
shot 11-dial-again
expect_eq "targets sent" "22 23 24 25 26 25 24 25" "$(targets HEATUP_BED)"

[ "$dial_geometry" = 128x64 ] ||
  fail "the build plate dial page: the window is $dial_geometry, the display is 128x64"
e2e_stop_orvane
echo "program_e2e_setting: ok"

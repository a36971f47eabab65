# The demo's tour of the main screens, shared by scripts/demo (without a
# display) and the test program_e2e_demo_tour. Needs xlib.sh's helpers, a
# running orvane (started with the text shim writing to $ORVANE_TEXT_LOG)
# and orvane-sim; $E2E_SHOTS receives one screenshot per page, named after
# the page. Each step waits until the program shows what that page shows
# (a text set on a widget, a line of its log or of its standard output);
# a step that does not get there ends the tour with "FAIL: tour: ...".
#
# The internal storage it expects: demo_fill_storage.

# demo_fill_storage DIR [SAMPLES]: the sample print files of the demo, and
# nothing else. Listed as: Return, calibration/, benchy, cable_clip,
# gear_set, phone_stand, Sort. SAMPLES, the build's sample files, gives them
# the slicers' thumbnails, estimates and filament.
demo_fill_storage() {
  local dir=$1 samples=${2:-} f
  rm -rf "$dir"
  mkdir -p "$dir/calibration" "$dir/.cache"
  for f in benchy.gcode phone_stand.gcode gear_set.gcode cable_clip.gcode readme.txt; do
    printf '; sample print file\nG28\n' >"$dir/$f"
    [ -n "$samples" ] && [ -f "$samples/$f" ] && cp "$samples/$f" "$dir/$f"
  done
  printf 'G28\n' >"$dir/calibration/first_layer.gcode"
}

# tour_mark: remembers where the logs end, so that a step looks only at
# what came after it.
tour_mark() {
  TOUR_TEXTS_AT=$(wc -l <"$ORVANE_TEXT_LOG")
  TOUR_OUT_AT=$(wc -l <"$E2E_WORK/orvane.out")
  TOUR_ERR_AT=$(wc -l <"$E2E_WORK/orvane.err")
}
# tour_since texts|out|err: what that log received since tour_mark.
tour_since() {
  case $1 in
    texts) tail -n +"$((TOUR_TEXTS_AT + 1))" "$ORVANE_TEXT_LOG" ;;
    out) tail -n +"$((TOUR_OUT_AT + 1))" "$E2E_WORK/orvane.out" ;;
    err) tail -n +"$((TOUR_ERR_AT + 1))" "$E2E_WORK/orvane.err" ;;
  esac
}
# tour_expect WHAT LOG TEXT [SECONDS]: waits (10 s unless told) until LOG
# (texts, out or err) holds TEXT since tour_mark; fails the tour otherwise.
tour_expect() {
  local what=$1 log=$2 text=$3 i
  for i in $(seq $((${4:-10} * 10))); do
    tour_since "$log" | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "tour: $what did not open (no \"$text\")"
}
# tour_expect_shot WHAT SAME|OTHER SHOT: waits until the window shows the
# same pixels as the screenshot SHOT taken before (a page come back as it
# was left), or other pixels (a page gone); fails the tour otherwise.
tour_expect_shot() {
  local what=$1 want=$2 ref=$E2E_SHOTS/$3.png probe=$E2E_SHOTS/.probe.png i same
  for i in $(seq 40); do
    if import -window "$E2E_WIN" "$probe" 2>/dev/null; then
      same=no
      [ "$(compare -metric AE "$ref" "$probe" null: 2>&1)" = 0 ] && same=yes
      rm -f "$probe"
      [ "$want" = SAME ] && [ $same = yes ] && return 0
      [ "$want" = OTHER ] && [ $same = no ] && return 0
    fi
    sleep 0.25
  done
  fail "tour: $what (the window $([ "$want" = SAME ] && echo "is not the page of $3" || echo "still shows $3"))"
}
# tour_settle: waits until the window stays the same over a quarter of a
# second (a list's scroll to the focused row has ended).
TOUR_STILL=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/still.py
tour_settle() {
  /usr/bin/python3 "$TOUR_STILL" "$E2E_WIN" 0.25 10 || fail "tour: the window did not come to rest"
}
# tour_click: the click alone, where a wait on what it brings follows.
tour_click() { xdotool key --window "$E2E_WIN" Return; }
# tour_shot NAME: the screenshot of the page the last step reached.
tour_shot() {
  shot "$1"
  [ -s "$E2E_SHOTS/$1.png" ] || fail "tour: no screenshot $1"
}

# The knob is the mouse wheel over the window, the click is Return.
demo_tour() {
  TOUR_TEXTS_AT=0 TOUR_OUT_AT=0 TOUR_ERR_AT=0
  tour_expect "the material wizard" texts "Skip Wiz."
  tour_shot 01-material-wizard
  tour_mark
  press                                 # "Skip Wiz." holds the focus
  tour_expect_shot "the material wizard did not close" OTHER 01-material-wizard
  tour_shot 02-main-menu                # PRINT | MATERIAL/HOT END | SYSTEM
  tour_mark
  press                                 # PRINT: no medium, internal storage
  tour_expect "the internal storage list" texts "benchy"
  knob_next 2                           # past "Return" and the folder
  tour_shot 03-file-list
  tour_mark
  tour_click
  tour_expect "the pre-print page" err "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'"
  tour_shot 04-pre-print
  tour_expect "the progress page" err "Key 'PRINT' step 'PRINTING'"
  tour_expect "the progress page" texts "Time left: "
  tour_shot 05-printing
  tour_mark
  sim error 0 42 Nozzle temperature too low
  tour_expect "the printer error page" err "Printer Error 42"
  tour_expect "the printer error page" texts "Nozzle temperature too low"
  tour_shot 06-printer-error
  tour_mark
  press                                 # IGNORE: back to the progress page
  sim print finish
  tour_expect "the clean-bed prompt" err "Key 'PRINT' step 'WAIT_FOR_CLEANUP'" 20
  tour_expect "the clean-bed prompt" texts "Print removed"
  tour_settle
  tour_shot 07-clean-bed-prompt
  tour_mark
  tour_click                            # "Print removed"
  tour_expect "the print again page" err "Print again shown"
  tour_shot 08-print-again
  tour_mark
  press                                 # "No" holds the focus: the list
  tour_expect_shot "\"No\" did not go back to the list" SAME 03-file-list
  tour_shot 09-back-to-file-list
  knob_prev 6                           # up to "Return"
  tour_mark
  press                                 # the main menu
  tour_expect_shot "the list's Return did not go to the main menu" SAME 02-main-menu
  tour_mark
  sim usb insert
  tour_expect "the stick" err "Medium mounted at"
  tour_mark
  press                                 # PRINT with a stick: LOCAL | USB
  tour_expect "the storage choice" texts "USB"
  tour_shot 10-storage-choice
  tour_mark
  knob_next 1
  press
  tour_expect "the stick's list" texts "usb_gear_set"
  tour_shot 11-usb-files
  tour_mark
  press                                 # "Return": the choice again
  tour_expect_shot "the stick's Return did not go to the storage choice" SAME 10-storage-choice
  knob_next 2                           # LOCAL, USB, RETURN
  press                                 # the main menu
  tour_expect_shot "the choice's RETURN did not go to the main menu" SAME 02-main-menu
  knob_next 2                           # PRINT, MATERIAL/HOT END, SYSTEM
  tour_mark
  press
  tour_expect "SYSTEM" out "Button system pressed"
  tour_shot 12-system
  knob_next 1
  tour_mark
  press                                 # MAINTENANCE
  tour_expect "MAINTENANCE" out "But sys maint"
  knob_next 4                           # "Heatup buildplate"
  tour_shot 13-maintenance
  tour_mark
  press
  tour_expect "the build plate dial" out "Button bed temperature pressed"
  tour_expect "the build plate dial" err "Dial ready at"
  tour_mark
  knob_next 10                          # ten degrees up, one request each
  tour_expect "the dial's current value" texts " | 24 °C" 15
  tour_shot 14-temperature-dial         # target | current value
  tour_mark
  press                                 # "Click when done"
  press                                 # "Return" of MAINTENANCE
  press                                 # SETTINGS
  knob_next 2
  press                                 # "Network"
  tour_expect "NETWORK" out "But settings network settings"
  knob_next 4                           # "WiFi"
  tour_settle                           # the list's scroll to the focused row
  tour_shot 15-network
  # The tour started one print, from the list; nothing else started one.
  local prints
  prints=$(sim_count startProcedure '"PRINT"')
  [ "$prints" -eq 1 ] || fail "tour: $prints prints were started, the tour started one"
}

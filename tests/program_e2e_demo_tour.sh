#!/usr/bin/env bash
# The demo's tour, as scripts/demo takes it without a display, in the real
# program against orvane-sim: every step reaches its page (print again
# answered "No", then the stick, SYSTEM, MAINTENANCE, the build plate dial,
# NETWORK), every page is saved under its own name, and the tour starts the
# one print it means. Its internal storage is a folder of its own, named
# through ORVANE_INTERNAL_STORAGE, so that the other tests' files stay as
# they are.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tests/e2e/xlib.sh"
source "$src/tests/e2e/demo_tour.sh"
build=${ORVANE_BUILD_DIR:?ORVANE_BUILD_DIR is not set}
unset ELM_ENGINE
work=$build/e2e/demo_tour
export E2E_SHOTS=$build/e2e-shots/demo_tour
rm -rf "$work" "$E2E_SHOTS"
mkdir -p "$work" "$E2E_SHOTS"
E2E_WORK=$work
export E2E_PRINT_SECONDS=20
export ORVANE_INTERNAL_STORAGE=$work/storage
demo_fill_storage "$ORVANE_INTERNAL_STORAGE"
export ORVANE_TEXT_LOG=$work/texts
: >"$ORVANE_TEXT_LOG"

e2e_start_x
e2e_start_bus
e2e_start_sim "$build" "$work" || fail "orvane-sim did not start"
LD_PRELOAD=$build/tests/liborvane_text_shim.so e2e_start_orvane "$build" || fail "no orvane window"
demo_tour

# One screenshot of each page, of the display's size, and nothing else.
want="01-material-wizard 02-main-menu 03-file-list 04-pre-print 05-printing 06-printer-error
07-clean-bed-prompt 08-print-again 09-back-to-file-list 10-storage-choice 11-usb-files
12-system 13-maintenance 14-temperature-dial 15-network"
expect_eq "screenshots" "$(tr ' ' '\n' <<<"$want" | grep . | sort)" \
  "$(cd "$E2E_SHOTS" && ls -- *.png | grep -v -- '-x4.png$' | sed 's/\.png$//' | sort)"
awk '$2 != "128x64" { print; bad = 1 } END { exit bad }' "$E2E_SHOTS/sizes.txt" || fail "a screenshot is not 128x64"
e2e_stop_orvane
echo "program_e2e_demo_tour: ok"

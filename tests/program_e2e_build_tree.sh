#!/usr/bin/env bash
# The program run from the build tree finds its theme and its catalogues by
# itself, beside its executable: without ORVANE_DATA_DIR, LANGUAGE=nl
# build/orvane comes up in the project's theme (the window keeps the
# display's 128 x 64; the stock theme widens it to 294 x 69) and in Dutch.
# Its first page is read back from the window's pixels: it is the page the
# same run with ORVANE_DATA_DIR shows, and not the English one.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
build=${ORVANE_BUILD_DIR:?ORVANE_BUILD_DIR is not set}
unset ELM_ENGINE
work=$build/e2e/build_tree
export E2E_SHOTS=$build/e2e-shots/build_tree
rm -rf "$work" "$E2E_SHOTS"
mkdir -p "$work" "$E2E_SHOTS"
E2E_WORK=$work
e2e_start_x
e2e_start_bus
e2e_start_sim "$build" "$work" || fail "orvane-sim did not start"

# run NAME LANGUAGE NO_DATA_DIR: one start of the program, its first page
# kept as NAME, its log as NAME.err.
run() {
  local name=$1
  LANGUAGE=$2 E2E_NO_DATA_DIR=$3 e2e_start_orvane "$build" || fail "$name: no orvane window"
  expect_display_size "$name"
  e2e_still 1
  shot "$name"
  e2e_stop_orvane
  cp "$E2E_WORK/orvane.err" "$E2E_WORK/$name.err"
}
differ() { [ "$(compare -metric AE "$E2E_SHOTS/$1.png" "$E2E_SHOTS/$2.png" null: 2>&1)" != 0 ]; }

run dutch-named-data nl 0
run dutch nl 1
run english en 1

for name in dutch english; do
  grep -qF "app data dir: $build/share/orvane/themes/default.edj" "$E2E_WORK/$name.err" ||
    fail "$name: the theme was not taken from the build tree ($(grep -o 'app data dir: .*' "$E2E_WORK/$name.err" || echo 'no data dir logged'))"
  grep -qF "locale dir: $build/share/locale" "$E2E_WORK/$name.err" ||
    fail "$name: the catalogues were not taken from the build tree"
done
differ dutch-named-data dutch && fail "without ORVANE_DATA_DIR the first page differs from the one with it"
differ dutch english || fail "LANGUAGE=nl shows the same page as LANGUAGE=en: no Dutch caption"
echo "program_e2e_build_tree: ok"

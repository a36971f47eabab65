#!/usr/bin/env bash
# The committed gallery against the program as it is now: scripts/gallery
# --check takes every page again in a real window and fails on a page that
# differs from docs/gallery beyond its live figures. The second argument
# picks the language walked ("en" or "nl"; both, one after the other, when
# none is given), a third the part of the pages (1 to 5; all when none is
# given): the test run walks each language's parts side by side, a test
# each.
# The walk runs the program of this build; its print files lie in a
# storage folder of the walk's own (the end-to-end tests' storage holds
# others).
set -euo pipefail
build=${ORVANE_BUILD_DIR:?ORVANE_BUILD_DIR is not set}
src=${ORVANE_SOURCE_DIR:?ORVANE_SOURCE_DIR is not set}
# The pages are the same in the sanitized build: the normal build checks them.
if grep -q '^ORVANE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "gallery check: left to the normal build"
  exit 77
fi
export ORVANE_GALLERY_BUILD_DIR=$build ORVANE_GALLERY_PREBUILT=1
part=${3:-}
walk() {
  local language=(-u LANGUAGE)
  [ "$1" = nl ] && language=(LANGUAGE=nl)
  env -u ELM_ENGINE -u ORVANE_GALLERY_OUT -u ORVANE_GALLERY_REF "${language[@]}" \
    ORVANE_GALLERY_PART="$part" bash "$src/scripts/gallery" --check
}
status=0
case "${2:-}" in
  en | nl) walk "$2" || status=1 ;;
  "") walk en || status=1; walk nl || status=1 ;;
  *) echo "gallery check: no language '$2'" >&2; exit 2 ;;
esac
exit $status

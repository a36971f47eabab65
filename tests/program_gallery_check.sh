#!/usr/bin/env bash
# The committed gallery against the program as it is now: scripts/gallery
# --check takes every page again in a real window, in English and in Dutch,
# and fails on a page that differs from docs/gallery beyond its live
# figures. It builds the program into a tree of its own under this build,
# whose internal storage holds the gallery's print files (the end-to-end
# tests' storage holds others).
set -euo pipefail
build=${ORVANE_BUILD_DIR:?ORVANE_BUILD_DIR is not set}
src=${ORVANE_SOURCE_DIR:?ORVANE_SOURCE_DIR is not set}
# The pages are the same in the sanitized build: the normal build checks them.
if grep -q '^ORVANE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "gallery check: left to the normal build"
  exit 77
fi
export ORVANE_GALLERY_BUILD_DIR=$build/gallery-tree
status=0
env -u ELM_ENGINE -u LANGUAGE -u ORVANE_GALLERY_OUT -u ORVANE_GALLERY_REF \
  bash "$src/scripts/gallery" --check || status=1
env -u ELM_ENGINE -u ORVANE_GALLERY_OUT -u ORVANE_GALLERY_REF LANGUAGE=nl \
  bash "$src/scripts/gallery" --check || status=1
exit $status

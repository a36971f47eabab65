#!/usr/bin/env bash
# The drawing engine in the real window: started with the service's
# environment file (as the end-to-end tests and the demo start it), the
# program draws with the software engine and loads no OpenGL; without the
# file's ELM_ACCEL, its own preference for acceleration stands and the
# OpenGL engine is loaded.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"

[ "$(sed -n 's/^ELM_ACCEL=//p' "$ORVANE_BUILD_DIR/packaging/orvane.env")" = none ] ||
  fail "the service's environment file does not choose the software engine"
e2e_setup engine

# The evas engine modules and GL libraries mapped into the program.
engines() { grep -oE 'evas/modules/engines/[a-z0-9_]+|lib(GL|EGL|GLX)[A-Za-z_]*\.so' "/proc/$E2E_APP/maps" | sort -u | tr '\n' ' '; }

maps=$(engines)
echo "with the environment file: $maps"
case $maps in *engines/software_x11*) ;; *) fail "the software X11 engine is not loaded: $maps" ;; esac
case $maps in *gl_x11* | *libGL* | *libEGL*) fail "OpenGL is loaded although the environment file chose none: $maps" ;; esac
shot 01-software
e2e_stop_orvane

E2E_ACCEL= e2e_start_orvane "$E2E_BUILD" || fail "no orvane window without ELM_ACCEL"
maps=$(engines)
echo "without ELM_ACCEL: $maps"
case $maps in *engines/gl_x11*) ;; *) fail "the program's preference for acceleration did not load the GL engine: $maps" ;; esac
shot 02-accel
e2e_stop_orvane
echo "program_e2e_engine: ok"

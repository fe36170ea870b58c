#!/usr/bin/env bash
# Runs a test program of GTK code on a virtual X display of its own:
#   tests/support/run-under-xvfb.sh PROGRAM [ARGS...]
# with the environment the window tests expect: the X11 back-end of GDK, no accessibility bus, the
# Adwaita theme (unless GTK_THEME names another, such as Adwaita:dark), settings kept in memory (the
# user's desktop settings never leak in) and a fresh runtime folder, removed afterwards. VANTREL_XVFB=1 tells the tests that they may open windows.
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_THEME=${GTK_THEME:-Adwaita} GSETTINGS_BACKEND=memory XDG_RUNTIME_DIR="$runtime"
export VANTREL_XVFB=1
unset WAYLAND_DISPLAY
xvfb-run -a -s "-screen 0 1280x1024x24" "$@"

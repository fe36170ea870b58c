#!/usr/bin/env bash
# The console program's main job on a sample home; filled in with the console program.
set -euo pipefail
build=${1:-build}
if [ -x "$build/console/vantrelcli" ]; then
    "$build/console/vantrelcli" --help
else
    echo "The console program is not built yet."
fi

#!/usr/bin/env bash
# The console program's whole job on a sample home under the build folder: list the caches, show
# one as JSON with its size, a dry run of a move, the move itself, the list again, and the restore.
# Usage: scripts/demo.sh <build folder>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cli="$build/console/vantrelcli"
demo="$build/demo"
home="$demo/home"
ram="$demo/ramdisk"

# A fresh sample home (see scripts/sample-home.sh).
"$(dirname "$0")/sample-home.sh" "$build"

echo "Sample home: $home"
echo "RAM disk:    $ram"

run() {
    echo
    echo "\$ vantrelcli $*"
    local code=0
    HOME="$home" "$cli" "$@" || code=$?
    [ "$code" -eq 0 ] || echo "(exit code $code)"
}

run list
run status chrome --size --json
run move chrome "$ram/Chrome"
run move chrome "$ram/Chrome" --yes
run list
run restore chrome --yes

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

# A fresh sample home: Google Chrome and Mozilla Firefox with plain cache folders, Telegram already
# redirected to a folder on the "RAM disk" beside the home.
rm -rf "$demo"
caches="$home/Library/Caches"
chrome="$caches/Google/Chrome"
mkdir -p "$chrome/Cache_Data" "$caches/Firefox/Profiles/abcd.default/cache2" "$ram/Telegram"
head -c 1536 /dev/zero >"$chrome/Cache_Data/data_0"
head -c 20480 /dev/zero >"$chrome/Cache_Data/data_1"
printf 'index\n' >"$chrome/index"
head -c 4096 /dev/zero >"$caches/Firefox/Profiles/abcd.default/cache2/entry"
printf 'media\n' >"$ram/Telegram/media_0"
mkdir -p "$home/Library/Application Support/Telegram Desktop/tdata"
ln -s "$ram/Telegram" "$home/Library/Application Support/Telegram Desktop/tdata/user_data"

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

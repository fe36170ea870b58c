#!/usr/bin/env bash
# Makes a fresh sample home under the build folder, for `make demo` and `make run`:
#   scripts/sample-home.sh <build folder>
# <build>/demo/home holds Google Chrome and Mozilla Firefox with plain cache folders and Telegram
# already redirected to a folder on the "RAM disk" <build>/demo/ramdisk beside the home. An earlier
# sample home is removed first.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
demo="$build/demo"
home="$demo/home"
ram="$demo/ramdisk"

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

#!/usr/bin/env bash
# demo-vobmend.sh BUILD_DIR: makes a short PAL DVD stream with ffmpeg, damages its navigation
# packs the way some muxers write them, and lets vobmend repair it, printing what it reports.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d "${TMPDIR:-/tmp}/vobmend-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "Making a 6-second PAL DVD stream with ffmpeg ..."
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 \
       -f lavfi -i sine=frequency=440:sample_rate=48000 -t 6 -target pal-dvd -y "$work/sample.mpg"
"$build/bin/vobfixture" -f mixed -s 120 "$work/sample.mpg" "$work/VTS_01_1.VOB" > /dev/null
echo "Damaged title files: $(cd "$work" && ls VTS_01_*.VOB | tr '\n' ' ')"
echo
echo "\$ vobmend $work/VTS_01_1.VOB > repaired.vob"
"$build/bin/vobmend" "$work/VTS_01_1.VOB" > "$work/repaired.vob"
echo
echo "Repaired stream: $(stat -c %s "$work/repaired.vob") bytes; checking it with dvdauthor ..."
if dvdauthor -o "$work/dvd" -t -f - < "$work/repaired.vob" > "$work/dvdauthor.log" 2>&1; then
  echo "dvdauthor accepted it: $(ls "$work/dvd/VIDEO_TS" | tr '\n' ' ')"
else
  echo "dvdauthor refused it:"; tail -n 5 "$work/dvdauthor.log"; exit 1
fi

#!/bin/sh
# The conversion inside "Create file structure" (ffmpeg into dvdauthor, then the table of
# contents) against plain "ffmpeg -target pal-dvd" of the same input to a file, in the same run.
# Prints both times and their ratio; the goal is at most 1.05.
set -eu
seconds=${1:-30}
work=${2:-$(mktemp -d)}
bin=$(dirname "$(readlink -f "$0")")
mkdir -p "$work/in"
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=25" -f lavfi -i sine=sample_rate=48000 \
    -t "$seconds" -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/in/clip.mp4"
now() { date +%s.%N; }
t0=$(now)
ffmpeg -loglevel error -nostdin -y -i "$work/in/clip.mp4" -target pal-dvd "$work/plain.mpg"
t1=$(now)
"$bin/burndeck-cli" --set WorkPath="$work" --set FolderName=Speed --set DevAddr=0,0,0 \
    --set Prepare="$bin/vobmend" --set TvStandard=PAL create "$work/in/clip.mp4" >"$work/create.log" 2>&1 ||
    { tail -20 "$work/create.log"; exit 1; }
t2=$(now)
grep "DECK: Converting" "$work/create.log" | sed 's/^ *[0-9.]*  //'
awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN {
    printf "ffmpeg -target pal-dvd %.2f s, create %.2f s: %.3f\n", b - a, c - b, (c - b) / (b - a) }'

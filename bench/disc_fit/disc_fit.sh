#!/bin/sh
# How full the disc is: hard-to-compress inputs (noise in motion; 16:9, 4:3 without audio, a
# portrait clip) longer than a small disc holds at the highest rate, made into a file structure
# by burndeck-cli and measured as the image mkisofs would write. Prints image size / capacity;
# the goal is 0.95 to 1.00, never above.
#   disc_fit [DISC_MIB (40)] [WORK_DIR] [TITLE_MENU (0)]   TITLE_MENU 1 also makes the title menu,
#   whose pages take their share of the disc.
set -eu
disc=${1:-40}
work=${2:-$(mktemp -d)}
menu=${3:-0}
bin=$(dirname "$(readlink -f "$0")")
mkdir -p "$work/in"
noise="noise=alls=40:allf=t+u"
make() { ffmpeg -loglevel error -y "$@"; }
make -f lavfi -i "testsrc2=size=1280x720:rate=30,$noise" -f lavfi -i sine=sample_rate=44100 -t 24 \
    -c:v libx264 -crf 18 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/in/wide.mp4"
make -f lavfi -i "testsrc2=size=640x480:rate=25,$noise" -t 20 -c:v libx264 -crf 18 -preset veryfast \
    -pix_fmt yuv420p "$work/in/silent-4x3.mkv"
make -f lavfi -i "testsrc2=size=720x1280:rate=30,$noise" -f lavfi -i sine -t 16 -c:v libx264 -crf 18 \
    -preset veryfast -pix_fmt yuv420p -c:a aac "$work/in/portrait.mp4"
start=$(date +%s.%N)
"$bin/burndeck-cli" --set WorkPath="$work" --set FolderName=Fit --set DevAddr=0,0,0 \
    --set Prepare="$bin/vobmend" --set TvStandard=PAL --set DiscSize="$disc" \
    --set TitleMenu="$menu" create "$work/in/wide.mp4" "$work/in/silent-4x3.mkv" "$work/in/portrait.mp4" >"$work/create.log" 2>&1 ||
    { tail -20 "$work/create.log"; exit 1; }
end=$(date +%s.%N)
blocks=$(mkisofs -quiet -dvd-video -print-size "$work/Fit" 2>/dev/null)
grep "DECK: Converting" "$work/create.log" | sed 's/^ *[0-9.]*  //'
awk -v b="$blocks" -v d="$disc" -v s="$start" -v e="$end" -v m="$menu" 'BEGIN {
    printf "title menu %s: image %d bytes, disc %d bytes: %.3f (create %.1f s)\n", m == "0" ? "off" : "on", b * 2048,
        d * 1048576, b * 2048 / (d * 1048576), e - s }'

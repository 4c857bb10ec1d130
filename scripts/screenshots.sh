#!/usr/bin/env bash
# Makes the README's screenshots from the real program under Xvfb (the xcb platform): the
# Tasks, Progress and Log pages after a "Create file structure" run of three small title sets
# made with ffmpeg (two DVD-ready, one phone clip that is converted), and the Configure dialog;
# a run whose authoring tool is missing, with the box naming its error (failed-run.png) and the
# Log page showing the error lines only (log-errors.png);
# then a first start without settings, where Configure opens by itself and Propose scans this
# computer's drives (configure-first-start.png, as the dialog stands after the scan), OK closes
# it and a "Create file structure" runs with the default tools and no device address.
#
#   scripts/screenshots.sh [BUILD_DIR]     (default: build; writes docs/screenshots/*.png)
#
# SCALE=2 renders them as on a screen of twice the usual density (QT_SCALE_FACTOR, on a
# screen twice as large); OUT=DIR writes them there instead. The Tasks page is rendered again in
# each language of SHOT_LANGUAGES (default: de ja) as tasks-LANG.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${OUT:-docs/screenshots}
scale=${SCALE:-1}

for tool in xvfb-run ffmpeg dvdauthor mkisofs; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is not installed" >&2; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" --target burndeck_screenshots vobmend vobfixture burndeck_translations
bin=$(cd "$build/bin" && pwd)

# A fixed folder, since its paths show in the pictures.
work=${TMPDIR:-/tmp}/burndeck-shots
rm -rf "$work"
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/config" "$out"

# Two short PAL title sets, a test picture and colour bars with a tone each, in the form a
# recorder's split streams take (vobfixture), which the stream preparation step repairs.
make_title() {   # PICTURE FREQUENCY SECONDS NAME
    ffmpeg -loglevel error -f lavfi -i "$1=size=720x576:rate=25" -f lavfi -i "sine=frequency=$2:sample_rate=48000" \
           -t "$3" -target pal-dvd -y "$work/$4.source.mpg"
    "$bin/vobfixture" "$work/$4.source.mpg" "$work/$4.mpg" >/dev/null
    rm -f "$work/$4.source.mpg"
}
make_title testsrc 440 12 holiday01
make_title smptebars 660 8 garden01
# A phone clip (H.264 in MP4, portrait), which the run converts to the disc's shape.
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=360x640:rate=30" -f lavfi -i "sine=frequency=550:sample_rate=44100" \
       -t 6 -c:v libx264 -pix_fmt yuv420p -c:a aac -y "$work/phone_clip.mp4"

# A configured program: work path, tools and a device address, so Configure does not open by itself.
cp "$bin/BURNDECK.HLP" "$work/program/"
ln -s "$bin/vobmend" "$work/program/vobmend"
cat > "$work/program/BURNDECK.INI" <<INI
[General]
WorkPath=$work/dvd
FolderName=Summer2026
Prepare=vobmend
Author=dvdauthor
Image=mkisofs
DevAddr=0,1,0
DrvLetter=D
INI
mkdir -p "$work/dvd"

XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
    xvfb-run -a -s "-screen 0 $((1024 * scale))x$((768 * scale))x24" \
    "$bin/burndeck_screenshots" "$work/program" "$work" "$work/holiday01.mpg" "$work/garden01.mpg" "$work/phone_clip.mp4"

# The first start: a program folder with nothing in it but the help.
mkdir -p "$work/first"
cp "$bin/BURNDECK.HLP" "$work/first/"
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
    xvfb-run -a -s "-screen 0 $((1024 * scale))x$((768 * scale))x24" \
    "$bin/burndeck_screenshots" --first-start "$work/first" "$work" "$work/holiday01.mpg"

# The same run in other languages, for their Tasks page.
for lang in ${SHOT_LANGUAGES-de ja}; do
    mkdir -p "$work/$lang"
    LANGUAGE=$lang XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
        xvfb-run -a -s "-screen 0 $((1024 * scale))x$((768 * scale))x24" \
        "$bin/burndeck_screenshots" "$work/program" "$work/$lang" "$work/holiday01.mpg" "$work/garden01.mpg" "$work/phone_clip.mp4"
    cp "$work/$lang/tasks.png" "$out/tasks-$lang.png"
done

for name in tasks progress log configure failed-run log-errors configure-first-start; do
    cp "$work/$name.png" "$out/$name.png"
done
ls -l "$out"

#!/usr/bin/env bash
# Makes docs/screenshots/title-menu.png: the first page of the title menu burndeck-cli creates
# for eight short title sets, with a background picture of its own (MenuBackground) and a heading
# (MenuTitle), as a television shows it (in square pixels), with the highlight on the button the
# player starts at. The buttons are read from the authored disc by the test player over libdvdnav.
#
#   scripts/menu-picture.sh [BUILD_DIR]     (default: build; OUT=DIR writes the picture there)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${OUT:-docs/screenshots}
for tool in ffmpeg dvdauthor spumux; do
    command -v "$tool" >/dev/null || { echo "menu-picture: $tool is not installed" >&2; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" --target burndeck-cli vobmend dvd_menu_buttons
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$out"

# Eight clips of five seconds with pictures that tell apart at thumbnail size.
i=0
clips=()
while IFS="|" read -r name source; do
    i=$((i + 1))
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "$source" -f lavfi -i "sine=frequency=$((300 + i * 60))" -t 5 \
        -c:v libx264 -pix_fmt yuv420p -c:a aac "$work/in/$name.mp4"
    clips+=("$work/in/$name.mp4")
done <<'CLIPS'
Harbour at dawn|mandelbrot=size=1280x720:rate=25:start_scale=2
Test pattern|testsrc2=size=1280x720:rate=25
Garden party|cellauto=size=1280x720:rate=25:rule=110
Colour bars|smptehdbars=size=1280x720:rate=25
Game of life|life=size=640x480:rate=25:mold=10:ratio=0.1:death_color=#203050:life_color=#f0c040
Birthday cake and the long afternoon|rgbtestsrc=size=720x480:rate=25
Grandma visits|yuvtestsrc=size=720x576:rate=25
Phone clip|testsrc=size=720x1280:rate=30
CLIPS

# The background: a picture of another shape than the menu's, which is scaled to cover it.
ffmpeg -nostdin -loglevel error -y -f lavfi \
    -i "gradients=size=1920x1080:c0=0x1d4e89:c1=0x7fb7be:c2=0xf2c14e:c3=0xd3f3ee:nb_colors=4:seed=7" \
    -frames:v 1 "$work/in/garden.jpg"

"$bin/burndeck-cli" --set WorkPath="$work" --set FolderName="Summer 2026" --set DevAddr=0,0,0 \
    --set Prepare="$bin/vobmend" --set TvStandard=PAL --set TitleMenu=1 \
    --set MenuTitle="Summer 2026 Garden Party" --set MenuBackground="$work/in/garden.jpg" \
    --label 3="Garden party 720p" create "${clips[@]}" >"$work/create.log" 2>&1 ||
    { tail -20 "$work/create.log" >&2; exit 1; }
disc="$work/Summer 2026"
read -r _ x0 y0 x1 y1 _ < <("$bin/dvd_menu_buttons" "$disc" | grep ' \*$')
# The frame is 720 pixels wide whatever its shape; the picture is drawn in square pixels,
# 768x576 for a 4:3 menu, 1024x576 for a 16:9 one.
dar=$(ffprobe -v error -select_streams v:0 -show_entries stream=display_aspect_ratio -of default=nw=1:nk=1 \
    "$disc/VIDEO_TS/VIDEO_TS.VOB")
width=$([ "$dar" = 16:9 ] && echo 1024 || echo 768)
sx() { echo $(( $1 * width / 720 )); }
ffmpeg -nostdin -loglevel error -y -i "$disc/VIDEO_TS/VIDEO_TS.VOB" -frames:v 1 \
    -vf "scale=$width:576,drawbox=x=$(sx "$x0"):y=$y0:w=$(( $(sx "$x1") - $(sx "$x0") + 1 )):h=$((y1 - y0 + 1)):color=0xFFD200:t=5" \
    "$out/title-menu.png"
echo "menu-picture: $out/title-menu.png"

#!/bin/sh
# How long "Preview menu" keeps the user waiting: burndeck-cli preview-menu of title sets that a
# create would convert (H.264 clips, probed as Add probes them), with a picture behind the menu.
# Nothing is converted, so the time follows the pages, not the length of the title sets.
# Alternating rounds of the given length and of a tenth of it, medians.
set -eu
sets=${1:-13}
seconds=${2:-120}
rounds=${3:-5}
work=${4:-$(mktemp -d)}
bin=$(dirname "$(readlink -f "$0")")
mkdir -p "$work/in"
ffmpeg -loglevel error -y -f lavfi -i "gradients=size=1920x1080:seed=3" -frames:v 1 "$work/in/background.jpg"
make() { # seconds, name
    ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=30" -f lavfi -i "sine=frequency=440" \
        -t "$1" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/in/$2.mp4"
}
make "$seconds" long
make "$(echo "$seconds / 10" | bc)" short
run() { # clip -> seconds
    list=""
    i=1
    while [ "$i" -le "$sets" ]; do list="$list|$work/in/$1.mp4"; i=$((i + 1)); done
    start=$(date +%s.%N)
    (IFS='|'; set -f; "$bin/burndeck-cli" --set WorkPath="$work" --set FolderName="Preview bench" \
        --set TvStandard=PAL --set MenuBackground="$work/in/background.jpg" preview-menu ${list#|}) >"$work/preview.out"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
long="" short=""
r=1
while [ "$r" -le "$rounds" ]; do
    long="$long $(run long)"
    short="$short $(run short)"
    r=$((r + 1))
done
pages=$(wc -l <"$work/preview.out")
median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
awk -v long="$(median $long)" -v short="$(median $short)" -v n="$sets" -v s="$seconds" -v r="$rounds" -v p="$pages" 'BEGIN {
    printf "%d title sets on %d pages, %d rounds: preview %.2f s of clips of %d s, %.2f s of clips of %d s\n", n, p, r, long, s, short, s / 10 }'

#!/bin/sh
# A disc of many short DVD-ready title sets, menu off: burndeck-cli create (which probes every
# title file with ffprobe at Add, then runs vobmend | dvdauthor for each) against a shell loop of
# the same vobmend | dvdauthor runs and the table of contents, messages read through a pipe on
# both sides. Alternating rounds, medians, and their ratio (goal: at most 2).
#
# The title sets are copies of one clip made by ffmpeg (-target pal-dvd), each a file of its
# own. BURNDECK_CLI names another burndeck-cli to measure (an older build, for a before/after).
set -eu
sets=${1:-99}
seconds=${2:-5}
rounds=${3:-5}
work=${4:-$(mktemp -d)}
bin=$(dirname "$(readlink -f "$0")")
cli=${BURNDECK_CLI:-$bin/burndeck-cli}
vobmend=$bin/vobmend
mkdir -p "$work/in"
if [ ! -s "$work/in/clip.mpg" ]; then
    ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=720x576:rate=25" -f lavfi -i "sine=frequency=440" \
        -t "$seconds" -target pal-dvd -aspect 4:3 "$work/in/clip.part.mpg"
    mv "$work/in/clip.part.mpg" "$work/in/clip.mpg"
fi
clips=""
i=1
while [ "$i" -le "$sets" ]; do
    [ -e "$work/in/title $i.mpg" ] || cp "$work/in/clip.mpg" "$work/in/title $i.mpg"
    clips="$clips|$work/in/title $i.mpg"
    i=$((i + 1))
done
now() { date +%s.%N; }
create() { # -> seconds
    rm -rf "$work/Engine"
    start=$(now)
    (IFS='|'; set -f; "$cli" --set WorkPath="$work" --set FolderName=Engine --set DevAddr=0,0,0 \
        --set Prepare="$vobmend" --set Author=dvdauthor --set Probe=ffprobe --set TvStandard=PAL --set TitleMenu=0 \
        create ${clips#|}) 2>&1 | cat >"$work/create.log"
    end=$(now)
    [ -s "$work/Engine/VIDEO_TS/VIDEO_TS.IFO" ] || { tail -20 "$work/create.log" >&2; exit 1; }
    echo "$end - $start" | bc
}
loop() { # -> seconds
    rm -rf "$work/Shell"
    mkdir -p "$work/Shell"
    start=$(now)
    (IFS='|'; set -f
     for clip in ${clips#|}; do
         "$vobmend" "$clip" | dvdauthor -o "$work/Shell" -t -f -
     done
     VIDEO_FORMAT=PAL dvdauthor -o "$work/Shell" -T) 2>&1 | cat >"$work/loop.log"
    end=$(now)
    [ -s "$work/Shell/VIDEO_TS/VIDEO_TS.IFO" ] || { tail -20 "$work/loop.log" >&2; exit 1; }
    echo "$end - $start" | bc
}
probes() { # the probes alone, one after another -> seconds
    start=$(now)
    (IFS='|'; set -f
     for clip in ${clips#|}; do
         ffprobe -v error -of default -show_entries format=format_name,duration:stream=codec_type "file:$clip"
     done) >/dev/null 2>&1
    end=$(now)
    echo "$end - $start" | bc
}
engine="" shell="" alone=""
r=1
while [ "$r" -le "$rounds" ]; do
    # Who goes first alternates, so neither side always finds the warmer cache.
    if [ $((r % 2)) -eq 1 ]; then
        engine="$engine $(create)"
        shell="$shell $(loop)"
    else
        shell="$shell $(loop)"
        engine="$engine $(create)"
    fi
    alone="$alone $(probes)"
    r=$((r + 1))
done
median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
awk -v e="$(median $engine)" -v s="$(median $shell)" -v p="$(median $alone)" -v n="$sets" -v sec="$seconds" \
    -v r="$rounds" -v cores="$(nproc)" 'BEGIN {
    printf "%d DVD-ready title sets of %d s, menu off, %d rounds, %d processors:\n", n, sec, r, cores
    printf "  create     %.2f s (median)\n  shell loop %.2f s (median)\n  ratio      %.2f (goal: at most 2)\n", e, s, e / s
    printf "  the %d probes one after another, alone: %.2f s\n", n, p }'

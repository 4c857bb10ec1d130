#!/bin/sh
# What the title menu costs the user: burndeck-cli create of DVD-ready title sets with the menu
# off, on, on with one page drawn after another (BURNDECK_MENU_PAGES=1), and on with a menu step
# that fails at once (the title sets authored as the menu wants them, nothing drawn). Alternating
# rounds, medians. Prints the menu step's time (on - off) with the pages drawn at once and one
# after another, and what authoring the title sets for a menu adds (failed menu - off; off also
# runs the table of contents, a few hundredths of a second).
set -eu
sets=${1:-13}
seconds=${2:-20}
rounds=${3:-5}
work=${4:-$(mktemp -d)}
bin=$(dirname "$(readlink -f "$0")")
mkdir -p "$work/in"
clips=""
i=1
while [ "$i" -le "$sets" ]; do
    ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=720x576:rate=25" -f lavfi -i "sine=frequency=$((200 + i * 40))" \
        -t "$seconds" -target pal-dvd -aspect 4:3 "$work/in/title $i.mpg"
    clips="$clips|$work/in/title $i.mpg"
    i=$((i + 1))
done
run() { # menu, convert tool[, pages at once] -> seconds
    start=$(date +%s.%N)
    (IFS='|'; set -f; BURNDECK_MENU_PAGES=${3:-} "$bin/burndeck-cli" --set WorkPath="$work" --set FolderName="Menu bench" --set DevAddr=0,0,0 \
        --set Prepare="$bin/vobmend" --set TvStandard=PAL --set TitleMenu="$1" --set Convert="$2" \
        create ${clips#|}) >"$work/create-$1.log" 2>&1 || [ "$2" = false ]
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
off="" on="" seq="" bare=""
r=1
while [ "$r" -le "$rounds" ]; do
    off="$off $(run 0 ffmpeg)"
    on="$on $(run 1 ffmpeg)"
    seq="$seq $(run 1 ffmpeg 1)"
    bare="$bare $(run 1 false)"
    r=$((r + 1))
done
grep -q "Making the title menu:" "$work/create-1.log" || { tail -20 "$work/create-1.log"; exit 1; }
median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
pages=$(sed -n 's/.*Making the title menu: .* on \([0-9]*\) page.*/\1/p' "$work/create-1.log" | head -1)
awk -v off="$(median $off)" -v on="$(median $on)" -v seq="$(median $seq)" -v pages="$pages" -v bare="$(median $bare)" -v n="$sets" -v s="$seconds" -v r="$rounds" 'BEGIN {
    printf "%d title sets of %d s, %d rounds: create %.2f s without the menu, %.2f s with it: menu step %.2f s\n", n, s, r, off, on, on - off
    printf "menu step of %d pages, drawn at once: %.2f s; one after another: %.2f s (%.2f s create); at once / one after another: %.3f\n", pages, on - off, seq - off, seq, (on - off) / (seq - off)
    printf "title sets authored for the menu (its step failing at once): %.2f s against %.2f s (%.3f)\n", bare, off, bare / off }'

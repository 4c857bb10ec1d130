#!/bin/bash
# Run by hand: convert_speed [SECONDS] [ROUNDS] [WORK_DIR] [CHANNELS]
#
# The conversion inside "Create file structure" against plain "ffmpeg -target pal-dvd" of the
# same input, single pass, like for like: the plain side gets the video bitrate the conversion
# chose to fill the disc and goes into the same dvdauthor run (same chapters, then the table of
# contents), with the tools' messages read through a pipe as the job engine reads them. The
# sides alternate on the same cached input, which of them goes first changing every round;
# medians of ROUNDS rounds. A second line compares the two ffmpeg runs alone (ours replayed
# with the arguments the create job passed), writing to a file the same way; a third the plain
# command at its own default bitrate, for reference. The goal is at most 1.05 on the first line.
#
# The input has stereo sound (CHANNELS 2), as the camera and phone clips the conversion is for
# have: the conversion encodes the sound as stereo AC-3, while -target keeps the source's
# channels, so a mono source would leave the plain side half the audio to encode (CHANNELS 1
# measures that).
set -eu
seconds=${1:-30}
rounds=${2:-5}
work=${3:-$(mktemp -d)}
channels=${4:-2}
bin=$(dirname "$(readlink -f "$0")")
in="$work/in/clip-${seconds}s-${channels}ch.mp4"
mkdir -p "$work/in"
[ -f "$in" ] || ffmpeg -loglevel error -nostdin -y -f lavfi -i "testsrc2=size=1280x720:rate=25" \
    -f lavfi -i sine=sample_rate=48000 -t "$seconds" -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac \
    -ac "$channels" "$in"

# The create job's arguments for ffmpeg, kept by a wrapper that then runs the real ffmpeg.
cat >"$work/ffmpeg-wrapper" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/convert-args"
exec ffmpeg "\$@"
EOF
chmod +x "$work/ffmpeg-wrapper"

create() {
    rm -rf "$work/Speed"
    "$bin/burndeck-cli" --set WorkPath="$work" --set FolderName=Speed --set DevAddr=0,0,0 \
        --set Prepare="$bin/vobmend" --set TvStandard=PAL --set Convert="${1:-ffmpeg}" create "$in" \
        >"$work/create.log" 2>&1 || { tail -20 "$work/create.log"; exit 1; }
}
create "$work/ffmpeg-wrapper"  # also warms the cache
grep "DECK: Converting" "$work/create.log" | sed 's/^ *[0-9.]*  //'
kbps=$(sed -n 's/.*DECK: Converting .* at \([0-9]*\) kb\/s.*/\1/p' "$work/create.log" | head -1)
mapfile -t convertArgs <"$work/convert-args"

chapters=0:00:00
for m in $(seq 10 10 390); do chapters="$chapters,$((m / 60)):$(printf %02d $((m % 60))):00"; done
plainAuthored() {
    rm -rf "$work/Plain"
    {
        ffmpeg -loglevel error -nostdin -i "file:$in" -target pal-dvd -b:v "${kbps}k" -maxrate:v "${kbps}k" \
            -f dvd pipe:1 | dvdauthor -o "$work/Plain" -t -c "$chapters" -f -
        VIDEO_FORMAT=PAL dvdauthor -o "$work/Plain" -T
    } 2>&1 | cat >/dev/null
}
oursAlone() { ffmpeg "${convertArgs[@]}" 2>&1 >"$work/ours.mpg" | cat >/dev/null; }
# Both into a file through standard output: ffmpeg writes a pipe (or a file given as one) a pack
# at a time, a file it opens itself in large blocks.
plainAlone() {
    ffmpeg -loglevel error -nostdin -i "file:$in" -target pal-dvd -b:v "${kbps}k" -maxrate:v "${kbps}k" \
        -f dvd pipe:1 2>&1 >"$work/plain.mpg" | cat >/dev/null
}
plainDefault() { ffmpeg -loglevel error -nostdin -y -i "file:$in" -target pal-dvd "$work/default.mpg"; }
# The probe burndeck-cli makes when it takes the title file, as Add does in the window program:
# the window program's Start runs the conversion on a title set probed long before.
probeAlone() {
    ffprobe -v error -of default -show_entries "format=format_name,duration:stream=codec_type,codec_name,width,height,r_frame_rate,sample_aspect_ratio,display_aspect_ratio,field_order,sample_rate,bit_rate:stream_disposition=attached_pic:stream_side_data=rotation:stream_tags=rotate" \
        -i "file:$in" >/dev/null 2>&1
}

now() { date +%s.%N; }
: >"$work/times"
# Other work on the machine moves every figure, so the run says how many processors were busy
# on average (/proc/stat) and how much processor time its own runs took a round (the shell's
# "times"), which grows when the processors are shared with work that /proc/stat does not show.
busyTime() { awk -v hz="$(getconf CLK_TCK)" '$1 == "cpu" { print ($2 + $3 + $4 + $7 + $8 + $9) / hz }' /proc/stat; }
# "times" of this shell, not of a subshell, which would have no children of its own yet.
ownTime() {
    times >"$work/own-times"
    awk 'NR == 2 { n = 0; for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] } print n }' "$work/own-times"
}
busyBefore=$(busyTime) startedAt=$(now)
ownTime >"$work/own-before"
timed() {
    local a b
    a=$(now)
    "$@"
    b=$(now)
    echo "$1 $(awk -v a="$a" -v b="$b" 'BEGIN { print b - a }')" >>"$work/times"
}
# Each pair swaps its order every round, so that neither side always runs right after the
# other's work (or after the short probe) while the load of the machine drifts.
for round in $(seq "$rounds"); do
    if ((round % 2)); then
        timed plainAuthored
        timed create
        timed plainAlone
        timed oursAlone
    else
        timed create
        timed plainAuthored
        timed oursAlone
        timed plainAlone
    fi
    timed plainDefault
    timed probeAlone
done
median() { awk -v n="$1" '$1 == n { print $2 }' "$work/times" | sort -g | awk '{ v[NR] = $1 } END {
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
c=$(median create) p=$(median plainAuthored) o=$(median oursAlone) q=$(median plainAlone) d=$(median plainDefault)
r=$(median probeAlone)
started=$(awk -v a="$c" -v b="$r" 'BEGIN { print a - b }')
printf "%s rounds, medians at %s kb/s, %s-channel source\n" "$rounds" "$kbps" "$channels"
printf "create %.2f s, ffmpeg -target pal-dvd into dvdauthor %.2f s: %s\n" "$c" "$p" "$(ratio "$c" "$p")"
printf "create less the probe at Add (%.2f s), as Start runs it in the window program, %.2f s: %s\n" "$r" "$started" "$(ratio "$started" "$p")"
printf "the conversion's ffmpeg alone %.2f s, ffmpeg -target pal-dvd %.2f s: %s\n" "$o" "$q" "$(ratio "$o" "$q")"
printf "create against ffmpeg -target pal-dvd at its default bitrate, to a file, %.2f s: %s\n" "$d" "$(ratio "$c" "$d")"
range() { awk -v n="$1" '$1 == n { print $2 }' "$work/times" | sort -g | awk 'NR == 1 { a = $1 } END { printf "%.2f-%.2f", a, $1 }'; }
ownTime >"$work/own-after"
busy=$(awk -v b="$(busyTime)" -v b0="$busyBefore" -v t="$(now)" -v t0="$startedAt" 'BEGIN { printf "%.1f", (b - b0) / (t - t0) }')
own=$(awk -v o="$(cat "$work/own-after")" -v o0="$(cat "$work/own-before")" -v n="$rounds" 'BEGIN { printf "%.0f", (o - o0) / n }')
printf "rounds from %s s (create) and %s s (into dvdauthor); processors busy on average %s of %s, these runs' processor time %s s a round\n" \
    "$(range create)" "$(range plainAuthored)" "$busy" "$(nproc)" "$own"

#!/bin/bash
# Run by hand: parallel_convert [SECONDS] [ROUNDS] [WORK_DIR] [CLIPS]
#
# CLIPS 1080p clips of SECONDS each, converted by "Create file structure" with the default
# ParallelJobs, against the same ffmpeg commands (the ones the create job ran, kept by a wrapper)
# started all at once, each into a dvdauthor of its own, then the table of contents over them:
# what the machine can do with those conversions side by side. A second line compares create
# with ParallelJobs=1 against the default for one clip. The sides alternate, the one that goes
# first changing every round; medians of ROUNDS rounds. Goals: at most 1.1 on the first line,
# at most 1.05 on the second.
set -eu
seconds=${1:-120}
rounds=${2:-3}
work=${3:-$(mktemp -d)}
clips=${4:-4}
jobs=${JOBS:-0}  # the ParallelJobs of the create side
bin=$(dirname "$(readlink -f "$0")")
mkdir -p "$work/in"
inputs=()
for n in $(seq 1 "$clips"); do
    in="$work/in/clip$n-${seconds}s.mp4"
    [ -f "$in" ] || ffmpeg -loglevel error -nostdin -y -f lavfi -i "testsrc2=size=1920x1080:rate=25" \
        -f lavfi -i "sine=sample_rate=48000:frequency=$((200 * n))" -t "$seconds" -c:v libx264 -preset veryfast \
        -pix_fmt yuv420p -c:a aac -ac 2 "$in"
    inputs+=("$in")
done

# Every ffmpeg command the create job runs, one file each.
cat >"$work/ffmpeg-wrapper" <<EOF
#!/bin/sh
args=\$(mktemp "$work/args-XXXXXX")
printf '%s\n' "\$@" >"\$args"
exec ffmpeg "\$@"
EOF
chmod +x "$work/ffmpeg-wrapper"

create() {  # create JOBS FILE...
    local parallel=$1
    shift
    rm -rf "$work/Speed"
    "$bin/burndeck-cli" --set WorkPath="$work" --set FolderName=Speed --set TvStandard=PAL --set TitleMenu=0 \
        --set ParallelJobs="$parallel" --set Convert="${convert:-ffmpeg}" create "$@" >"$work/create.log" 2>&1 ||
        { tail -20 "$work/create.log"; exit 1; }
}
rm -f "$work"/args-*
convert="$work/ffmpeg-wrapper" create "$jobs" "${inputs[@]}"  # also warms the cache
grep "DECK: Converting" "$work/create.log" | sed 's/^ *[0-9.]*  //'

chapters=0:00:00
for m in $(seq 10 10 390); do chapters="$chapters,$((m / 60)):$(printf %02d $((m % 60))):00"; done
plain() {
    rm -rf "$work/Plain"
    mkdir -p "$work/Plain"
    local n=0 pids=()
    for file in "$work"/args-*; do
        n=$((n + 1))
        mapfile -t args <"$file"
        (ffmpeg "${args[@]}" 2>&1 >&3 | cat >/dev/null) 3>&1 |
            dvdauthor -o "$work/Plain/ts$n" -t -c "$chapters" -f - >/dev/null 2>&1 &
        pids+=($!)
    done
    wait "${pids[@]}"
    mkdir -p "$work/Plain/VIDEO_TS"
    for t in $(seq 1 "$n"); do
        for f in "$work/Plain/ts$t/VIDEO_TS"/VTS_01_*; do
            mv "$f" "$work/Plain/VIDEO_TS/$(basename "$f" | sed "s/^VTS_01_/VTS_$(printf %02d "$t")_/")"
        done
    done
    VIDEO_FORMAT=PAL dvdauthor -o "$work/Plain" -T >/dev/null 2>&1
}

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
timed() {
    local t0
    t0=$(now)
    "$@"
    echo "$(now) - $t0" | bc -l
}
: >"$work/t-create"
: >"$work/t-plain"
: >"$work/t-one"
: >"$work/t-default"
for r in $(seq 1 "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then
        timed create "$jobs" "${inputs[@]}" >>"$work/t-create"
        timed plain >>"$work/t-plain"
        timed create 1 "${inputs[0]}" >>"$work/t-one"
        timed create "$jobs" "${inputs[0]}" >>"$work/t-default"
    else
        timed plain >>"$work/t-plain"
        timed create "$jobs" "${inputs[@]}" >>"$work/t-create"
        timed create "$jobs" "${inputs[0]}" >>"$work/t-default"
        timed create 1 "${inputs[0]}" >>"$work/t-one"
    fi
done
c=$(median <"$work/t-create")
p=$(median <"$work/t-plain")
o=$(median <"$work/t-one")
d=$(median <"$work/t-default")
printf '%s clips of %s s: create %.2f s, the same ffmpeg runs at once into dvdauthor %.2f s: %.3f\n' \
    "$clips" "$seconds" "$c" "$p" "$(echo "$c / $p" | bc -l)"
printf 'one clip: ParallelJobs=1 %.2f s, default %.2f s: %.3f\n' "$o" "$d" "$(echo "$d / $o" | bc -l)"

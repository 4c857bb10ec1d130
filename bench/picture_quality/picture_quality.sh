#!/bin/bash
# Run by hand: picture_quality [SECONDS] [JOBS] [KBPS] [WORK_DIR]
#
# How close converted pictures come to their source at equal size, and what that costs in
# time. Five 1080p sources made with ffmpeg's generators (film grain over slow gradients, a
# fractal zoom, a camera pan over a detailed still, a zoom with a pan, a scope film with hard
# cuts between different scenes) are each made into a file structure by burndeck-cli, with a
# DiscSize that makes the conversion take two passes at about KBPS kb/s (4500 unless given),
# once per candidate. A candidate is a set of settings (EncodeQuality=...) and, for encoder
# options no setting gives, ffmpeg options added after the conversion's own (a wrapper used as
# Convert puts them before the output, so they replace the conversion's values in both passes).
# A candidate may give its first pass options of its own (the analysing pass only logs each
# picture's type and cost for the second, which needs the same picture types but not the same
# effort). Each title set is then decoded and compared with its source scaled to the disc's frame:
# mean SSIM (all planes), PSNR from the mean squared error, the 1 %-low (mean SSIM of the
# worst 1 % of frames), the first frame's SSIM and how many frames are worse, the video rate
# the title set got, and the create's wall and processor time (what the user waits for).
#
# SECONDS is each source's length (60 unless given; 10 to 20 for a quick run); JOBS how many
# creates run at once (3 unless given: wall times are comparable only within one run, the
# processor times across runs). CANDIDATES (environment) names the candidates to run, from the
# table below (the measured choices and the candidates closest to them unless given), SOURCES the
# sources (all five unless given). ROUNDS (1 unless given) runs every source and candidate that
# many times, the candidates in a different order each round, and the times are the rounds'
# medians: candidates compared by time then ran side by side under the same load. The sources
# are kept in WORK_DIR/src.
set -eu
seconds=${1:-60}
jobs=${2:-3}
kbps=${3:-4500}
work=${4:-/tmp/picture_quality}
bin=$(dirname "$(readlink -f "$0")")
mkdir -p "$work/src" "$work/runs"

# candidate NAME SETTINGS OPTIONS [FIRST_PASS_OPTIONS]: settings as KEY=VALUE words, ffmpeg
# options put after the conversion's own (in the first pass FIRST_PASS_OPTIONS where given).
declare -A candidateSettings candidateOptions candidateFirst
candidate() { candidateSettings[$1]=$2; candidateOptions[$1]=$3; candidateFirst[$1]=${4-$3}; order+=("$1"); }
order=()
# The settings before EncodeQuality: I and P frames only, as -target leaves mpeg2video.
today="-bf 0 -intra_vlc 0 -mbd 0 -trellis 0 -cmp 0 -subcmp 0 -precmp 0 -dia_size 0 -last_pred 0 -b_strategy 0"
today="$today -bidir_refine 1 -alternate_scan 0 -non_linear_quant 0 -qmin 2 -qmax 31 -dc 0 -mpv_flags 0 -qcomp 0.5"
candidate today "" "$today"
candidate fast "EncodeQuality=fast" ""
candidate standard "EncodeQuality=standard" ""
candidate best "EncodeQuality=best" ""
candidate bf2 "" "$today -bf 2 -intra_vlc 1"
candidate bf2-mbd "" "$today -bf 2 -intra_vlc 1 -mbd rd"
candidate bf2-nlq "" "$today -bf 2 -intra_vlc 1 -non_linear_quant 1 -qmin 1 -qmax 28"
candidate bf2-mbd-trellis1 "" "$today -bf 2 -intra_vlc 1 -mbd rd -trellis 1"
candidate bf2-mbd-me "" "$today -bf 2 -intra_vlc 1 -mbd rd -dia_size 2 -last_pred 3"
candidate bf2-mbd-satd "" "$today -bf 2 -intra_vlc 1 -mbd rd -cmp 2 -subcmp 2"
candidate bf2-mbd-bs1 "" "$today -bf 2 -intra_vlc 1 -mbd rd -b_strategy 1"
candidate bf2-rd-set "" "$today -bf 2 -intra_vlc 1 -mbd rd -cmp 2 -subcmp 2 -precmp 2 -dia_size 2 -last_pred 3 -bidir_refine 4 -mpv_flags +mv0"
# The choices before the measurement that set today's standard and best.
candidate old-standard "" "$today -bf 2 -intra_vlc 1 -mbd rd -dia_size 2 -last_pred 3"
candidate old-best "" "$today -bf 2 -intra_vlc 1 -mbd rd -dia_size 2 -last_pred 3 -trellis 1 -cmp 2 -subcmp 2 -precmp 2 -bidir_refine 4 -mpv_flags +mv0"
# A wider motion search, rate-distortion quantization and a rate control that gives complex
# pictures more of the rate, alone and together.
candidate dia3-qc7 "" "$today -bf 2 -intra_vlc 1 -dia_size 3 -last_pred 3 -qcomp 0.7"
candidate rd-dia3-qc7 "" "$today -bf 2 -intra_vlc 1 -mbd rd -dia_size 3 -last_pred 3 -qcomp 0.7"
candidate dia3-trellis-qc7 "" "$today -bf 2 -intra_vlc 1 -dia_size 3 -last_pred 3 -trellis 1 -qcomp 0.7"
candidate best-dia3-qc7 "" "$today -bf 2 -intra_vlc 1 -mbd rd -dia_size 3 -last_pred 3 -trellis 1 -cmp 2 -subcmp 2 -precmp 2 -bidir_refine 4 -mpv_flags +mv0 -qcomp 0.7"
# The long option list of DVD encoding guides.
candidate guides "" "$today -bf 2 -intra_vlc 1 -mbd rd -trellis 2 -cmp 2 -subcmp 2 -precmp 2 -dia_size 2 -last_pred 3 -bidir_refine 4 -mpv_flags +mv0 -b_strategy 2 -alternate_scan 1 -non_linear_quant 1 -qmin 1 -qmax 28 -dc 10"
candidate guides-no-scan "" "$today -bf 2 -intra_vlc 1 -mbd rd -trellis 1 -cmp 2 -subcmp 2 -precmp 2 -dia_size 2 -last_pred 3 -bidir_refine 4 -mpv_flags +mv0 -non_linear_quant 1 -qmin 1 -qmax 28 -dc 10"
read -r -a wanted <<<"${CANDIDATES:-today fast standard best old-standard dia3-qc7 dia3-trellis-qc7}"
read -r -a sources <<<"${SOURCES:-grain fractal pan zoompan scope}"

# The sources, 1080p at 25 frames, kept as near-lossless H.264 (the comparison is against the
# decoded file, so what H.264 drops does not count).
still="$work/src/still.png"
[ -f "$still" ] || ffmpeg -loglevel error -nostdin -y -f lavfi -i "testsrc2=s=3840x2160" \
    -f lavfi -i "cellauto=s=3840x2160:rule=110:random_fill_ratio=0.5" -f lavfi -i \
    "mandelbrot=s=3840x2160:start_x=-0.743643887037151:start_y=0.13182590420533:start_scale=0.02:maxiter=512" \
    -filter_complex "[0][1]blend=all_mode=multiply[a];[a][2]blend=all_mode=average,noise=alls=24:allf=u" \
    -frames:v 1 "$still"
fractalStill="$work/src/fractal.png"
[ -f "$fractalStill" ] || ffmpeg -loglevel error -nostdin -y -f lavfi -i \
    "mandelbrot=s=3840x2160:start_x=-0.743643887037151:start_y=0.13182590420533:start_scale=0.05:maxiter=400" \
    -frames:v 1 "$fractalStill"
scene() {  # one shot of the scope film: kind $1, shot number $2
    local n=$2
    case $1 in
    0) echo "testsrc2=s=1920x804:r=25" ;;
    1) echo "mandelbrot=s=1920x804:r=25:start_scale=$((1 + n % 3)):end_scale=0.05:end_pts=30:maxiter=200" ;;
    2) echo "gradients=s=1920x804:r=25:speed=0.03:seed=$n,noise=alls=12:allf=t+u" ;;
    3) echo "cellauto=s=1920x804:r=25:rule=$((18 + 4 * n)):random_fill_ratio=0.4,boxblur=1" ;;
    4) echo "life=s=1920x804:r=25:mold=10:ratio=0.3:seed=$n,scale=1920:804" ;;
    esac
}
makeSource() {
    local name=$1 out="$work/src/$1-${seconds}s.mkv"
    [ -f "$out" ] && return
    local frames=$((seconds * 25)) input=() graph
    case $name in
    grain) input=(-f lavfi -i "gradients=s=1920x1080:r=25:speed=0.02:c0=0x604030:c1=0xa08060:c2=0x304050:c3=0xc0b090:nb_colors=4,format=yuv420p,noise=alls=14:allf=t,gblur=sigma=0.5") ;;
    fractal)
        # The generator computes every frame alone, deeper zooms ever slower: a zoom into one
        # large picture of the set instead.
        input=(-loop 1 -framerate 25 -i "$fractalStill" -vf "zoompan=z='pow(4,on/$frames)':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=1:s=1920x1080:fps=25")
        ;;
    pan) input=(-loop 1 -framerate 25 -i "$still" -vf "crop=1920:1080:x='min(n*2.6,1919)':y='540+200*sin(n/300)'") ;;
    zoompan) input=(-loop 1 -framerate 25 -i "$still" -vf "zoompan=z='1+0.5*on/$frames':x='iw/2-iw/zoom/2+400*sin(on/200)':y='ih/2-ih/zoom/2':d=1:s=1920x1080:fps=25") ;;
    scope)
        # A hard cut every 2.4 s between shots of five kinds, letterboxed to 2.39:1.
        local shots=$(((seconds * 10 + 23) / 24)) i
        graph=""
        for ((i = 0; i < shots; ++i)); do
            input+=(-f lavfi -t 2.4 -i "$(scene $((i % 5)) "$i")")
            graph="$graph[$i:v]setsar=1,format=yuv420p[s$i];"
        done
        for ((i = 0; i < shots; ++i)); do graph="$graph[s$i]"; done
        graph="${graph}concat=n=$shots:v=1:a=0,pad=1920:1080:0:138:black,noise=alls=6:allf=t"
        input+=(-filter_complex "$graph")
        ;;
    esac
    ffmpeg -loglevel error -nostdin -y "${input[@]}" -t "$seconds" -c:v libx264 -preset fast -crf 14 -pix_fmt yuv420p \
        -r 25 "$out.part.mkv"
    mv "$out.part.mkv" "$out"
}
for s in "${sources[@]}"; do [ -n "${REPORT_ONLY:-}" ] || makeSource "$s" & done
wait

# A DiscSize near KBPS kb/s for one title set of SECONDS with its audio, in whole MiB: the same
# for every run, so every candidate gets the same rate (the table's first line says which).
discFor() { awk -v k="$1" -v s="$seconds" 'BEGIN { printf "%d", (k + 192) * s * 1.03 / 8 / 1024 + 1 }'; }
disc=$(discFor "$kbps")

cat >"$work/ffmpeg-wrapper" <<'WRAP'
#!/bin/bash
# The candidate's options before the output (the last three arguments: -f FORMAT TARGET), its
# first pass's own in the first pass.
args=("$@")
options=${PQ_OPTIONS:-}
for ((i = 0; i + 1 < ${#args[@]}; ++i)); do
    [ "${args[i]}" = -pass ] && [ "${args[i + 1]}" = 1 ] && options=${PQ_FIRST_OPTIONS:-}
done
read -r -a extra <<<"$options"
n=${#args[@]}
exec ffmpeg "${args[@]:0:n-3}" "${extra[@]}" "${args[@]:n-3}"
WRAP
chmod +x "$work/ffmpeg-wrapper"

runOne() {  # source candidate round
    local src=$1 cand=$2 round=$3 dir="$work/runs/$1-${seconds}s-$2" settings=()
    if ((round > 1)); then
        # A later round only times the create again: the picture is the first round's.
        local again="$dir/round$round"
        rm -rf "$again" && mkdir -p "$again"
        for s in ${candidateSettings[$cand]}; do settings+=(--set "$s"); done
        PQ_OPTIONS="${candidateOptions[$cand]}" PQ_FIRST_OPTIONS="${candidateFirst[$cand]}" \
            /usr/bin/time -f "%e %U %S" -o "$again/time" "$bin/burndeck-cli" --set WorkPath="$again" \
            --set FolderName=Disc --set DevAddr=0,0,0 --set Prepare="$bin/vobmend" --set TvStandard=PAL \
            --set Convert="$work/ffmpeg-wrapper" --set DiscSize="$disc" "${settings[@]}" create \
            "$work/src/$src-${seconds}s.mkv" >"$again/create.log" 2>&1 || echo "$src $cand round $round: create failed" >&2
        cat "$again/time" >>"$dir/times" 2>/dev/null
        rm -rf "$again"
        return
    fi
    rm -rf "$dir" && mkdir -p "$dir"
    local s
    for s in ${candidateSettings[$cand]}; do settings+=(--set "$s"); done
    PQ_OPTIONS="${candidateOptions[$cand]}" PQ_FIRST_OPTIONS="${candidateFirst[$cand]}" /usr/bin/time -f "%e %U %S" -o "$dir/time" \
        "$bin/burndeck-cli" --set WorkPath="$dir" --set FolderName=Disc --set DevAddr=0,0,0 \
        --set Prepare="$bin/vobmend" --set TvStandard=PAL --set Convert="$work/ffmpeg-wrapper" \
        --set DiscSize="$disc" "${settings[@]}" create "$work/src/$src-${seconds}s.mkv" >"$dir/create.log" 2>&1 ||
        { echo "$src $cand: create failed" >&2; tail -5 "$dir/create.log" >&2; return 1; }
    cat "$dir/time" >"$dir/times"
    local vobs=("$dir"/Disc/VIDEO_TS/VTS_01_[1-9].VOB)
    local joined
    joined=$(printf '%s|' "${vobs[@]}")
    ffmpeg -loglevel error -nostdin -i "concat:${joined%|}" -i "$work/src/$src-${seconds}s.mkv" -filter_complex \
        "[0:v]setpts=PTS-STARTPTS,setsar=1,split[d1][d2];[1:v]scale=720:576,fps=25,setpts=PTS-STARTPTS,setsar=1,split[r1][r2];[d1][r1]ssim=stats_file=$dir/ssim.txt;[d2][r2]psnr=stats_file=$dir/psnr.txt" \
        -f null - 2>"$dir/compare.log"
    ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "concat:${joined%|}" |
        awk '{ n += $1 } END { print n }' >"$dir/video-bytes"
    grep -o 'at [0-9]* kb/s[^,]*' "$dir/create.log" | head -1 >"$dir/planned"
}
export -f runOne
# REPORT_ONLY=1 prints the table of the runs already made.
rounds=${ROUNDS:-1}
queue=()
# Round r starts the list of candidates at its r-th: each goes first, last and in between in turn.
[ -n "${REPORT_ONLY:-}" ] || for ((r = 1; r <= rounds; ++r)); do
    for ((k = 0; k < ${#wanted[@]}; ++k)); do
        c=${wanted[(k + r - 1) % ${#wanted[@]}]}
        for s in "${sources[@]}"; do queue+=("$s $c $r"); done
    done
done
# At most JOBS creates at a time. A round's first creates wait for the round before: the
# pictures of round 1 are compared before round 2 starts anything.
running=0
lastRound=1
for item in "${queue[@]}"; do
    read -r s c r <<<"$item"
    if ((r != lastRound)); then wait; running=0; lastRound=$r; fi
    runOne "$s" "$c" "$r" &
    running=$((running + 1))
    if ((running >= jobs)); then wait -n || true; running=$((running - 1)); fi
done
wait || true

summary() {  # source candidate
    local dir="$work/runs/$1-${seconds}s-$2"
    [ -s "$dir/ssim.txt" ] || { printf '%-8s %-18s failed\n' "$1" "$2"; return; }
    local low
    low=$(awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^All:/) print substr($i, 5) }' "$dir/ssim.txt" | sort -g |
        awk '{ v[NR] = $1 } END { k = int(NR / 100); if (k < 1) k = 1; for (i = 1; i <= k; ++i) s += v[i]; print s / k }')
    # The median wall and processor time of the rounds.
    local t
    median() { sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print NR % 2 ? v[m] : (v[m] + v[m + 1]) / 2 }'; }
    t="$(awk '{ print $1 }' "$dir/times" | median) $(awk '{ print $2 + $3 }' "$dir/times" | median) 0"
    awk -v src="$1" -v cand="$2" -v bytes="$(cat "$dir/video-bytes")" -v secs="$seconds" \
        -v t="$t" -v low="$low" '
        FILENAME ~ /ssim/ { for (i = 1; i <= NF; ++i) if ($i ~ /^All:/) { v = substr($i, 5); s[++n] = v; sum += v } }
        FILENAME ~ /psnr/ { for (i = 1; i <= NF; ++i) if ($i ~ /^mse_avg:/) { mse += substr($i, 9); m++ } }
        END {
            first = s[1]; worse = 0
            for (i = 2; i <= n; ++i) if (s[i] < first) worse++
            split(t, tt, " ")
            printf "%-8s %-18s %5d  %.4f  %6.2f  %.4f  %.4f %5d  %6.1f %7.1f  %s frames\n", src, cand,
                bytes * 8 / secs / 1000, sum / n, 10 * log(255 * 255 / (mse / m)) / log(10), low, first, worse,
                tt[1], tt[2] + tt[3], n
        }' "$dir/ssim.txt" "$dir/psnr.txt"
}
printf "%s s sources, DiscSize %s MiB (%s), %s creates at a time\n" "$seconds" "$disc" \
    "$(cat "$work/runs/${sources[0]}-${seconds}s-${wanted[0]}/planned" 2>/dev/null)" "$jobs"
printf "%-8s %-18s %5s  %-6s  %-6s  %-6s  %-6s %5s  %6s %7s\n" source candidate kb/s SSIM PSNR 1%low first worse wall cpu
for s in "${sources[@]}"; do for c in "${wanted[@]}"; do summary "$s" "$c"; done; done

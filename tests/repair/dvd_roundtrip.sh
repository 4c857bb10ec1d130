#!/usr/bin/env bash
# dvd_roundtrip.sh VOBMEND VOBFIXTURE WORKDIR
# A short PAL DVD stream from ffmpeg passes vobmend unchanged. The fixture maker then damages it
# in each of its forms; each is repaired by vobmend and fed to dvdauthor. The authoring tool must accept it, and ffmpeg must
# decode the same video frames as from the original. The same title split over a title file
# sequence must give the same output, and in place the file must keep its length.
set -euo pipefail
vobmend=$1 fixture=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
frames() { ffmpeg -hide_banner -loglevel error -i "$1" -map 0:v -f framemd5 - | grep -v '^#'; }

ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 \
       -f lavfi -i sine=frequency=440:sample_rate=48000 -t 6 -target pal-dvd -y sample.mpg
frames sample.mpg > sample.frames
[ -s sample.frames ] || fail "no frames in the sample"

# The stream as the encoder wrote it already has complete navigation packs: it passes
# unchanged (padding kept) and the authoring tool takes vobmend's output.
"$vobmend" -p sample.mpg > encoded.kept 2> encoded.log
cmp -s sample.mpg encoded.kept || fail "an already complete stream was changed: $(cat encoded.log)"
"$vobmend" sample.mpg > encoded.repaired 2> /dev/null
dvdauthor -o dvd-encoded -t -f - < encoded.repaired > dvd-encoded.log 2>&1 \
  || fail "dvdauthor refused the passed-through stream: $(tail -n 5 dvd-encoded.log)"
[ -s dvd-encoded/VIDEO_TS/VTS_01_1.VOB ] || fail "encoded: no VTS_01_1.VOB"
echo "ok: complete stream passes"

# The damaged stream on its own is refused by the authoring tool.
"$fixture" -f ps2 sample.mpg damaged.vob > /dev/null
if dvdauthor -o refused -t -f - < damaged.vob > refused.log 2>&1; then
  fail "dvdauthor accepted the unrepaired stream"
fi

for form in ps2 placeholder mixed; do
  navs=$("$fixture" -f "$form" sample.mpg "$form.vob")
  [ "$navs" -gt 1 ] || fail "$form: the sample has no navigation packs to damage"
  "$vobmend" "$form.vob" > "$form.repaired" 2> "$form.log"
  grep -qx "VOBMEND: $navs packs patched." "$form.log" || fail "$form: $(cat "$form.log")"
  frames "$form.repaired" > "$form.frames"
  cmp -s sample.frames "$form.frames" || fail "$form: decoded frames differ from the original"

  rm -rf "dvd-$form"
  dvdauthor -o "dvd-$form" -t -f - < "$form.repaired" > "dvd-$form.log" 2>&1 \
    || fail "$form: dvdauthor refused the repaired stream: $(tail -n 5 "dvd-$form.log")"
  [ -s "dvd-$form/VIDEO_TS/VTS_01_1.VOB" ] || fail "$form: no VTS_01_1.VOB"
  frames "dvd-$form/VIDEO_TS/VTS_01_1.VOB" | cut -d, -f6 > "dvd-$form.hashes"
  cut -d, -f6 sample.frames | cmp -s - "dvd-$form.hashes" || fail "$form: authored frames differ"
  echo "ok: $form ($navs navigation packs)"
done

# The same title split over VTS_01_1.VOB, VTS_01_2.VOB, ...: one continuous output.
mkdir -p split
"$fixture" -f mixed -s 100 sample.mpg split/VTS_01_1.VOB > /dev/null
[ -f split/VTS_01_2.VOB ] || fail "the fixture made no second file"
"$vobmend" split/VTS_01_1.VOB > split.repaired 2> split.log
cmp -s split.repaired mixed.repaired || fail "split title differs from the whole title"
processing=$(grep -c '^VOBMEND: Processing ' split.log)
[ "$processing" -eq "$(ls split | wc -l)" ] || fail "expected one Processing line per file"
echo "ok: split over $processing files"

# In place: the length never changes, and the result agrees with filter mode that keeps padding.
cp ps2.vob inplace.vob
"$vobmend" -o inplace.vob 2> inplace.log
[ "$(stat -c %s inplace.vob)" -eq "$(stat -c %s ps2.vob)" ] || fail "in place changed the length"
"$vobmend" -p ps2.vob > ps2.kept 2> /dev/null
cmp -s inplace.vob ps2.kept || fail "in place and filter mode disagree"
echo "ok: in place"

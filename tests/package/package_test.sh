#!/usr/bin/env bash
# package_test.sh BUILD_DIR: makes the .deb with cpack, unpacks it with dpkg-deb -x into a scratch
# root and checks what a user installing it gets: the dependencies, every installed file, valid
# desktop and AppStream data, readable manual pages, and the installed programs running.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack did not make the package"; }
deb=$(ls "$scratch"/out/burndeck_*.deb)
dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root/usr

depends=$(dpkg-deb -f "$deb" Depends)
for needed in dvdauthor genisoimage dvd+rw-tools cdrskin ffmpeg libqt6widgets6; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done

for file in bin/burndeck bin/burndeck-cli bin/vobmend bin/burndeck-dvddao bin/burndeck-cdrecord \
            share/burndeck/BURNDECK.HLP share/applications/burndeck.desktop \
            share/metainfo/org.burndeck.BurnDeck.metainfo.xml \
            share/man/man1/burndeck.1 share/man/man1/burndeck-cli.1 share/man/man1/vobmend.1; do
  [ -s "$root/$file" ] || fail "the package does not install $file"
done
for size in 16 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/burndeck.png
  [ -s "$icon" ] || fail "no ${size}x${size} icon"
  # A PNG's width and height stand at bytes 16 to 23 of its header.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/share/metainfo/org.burndeck.BurnDeck.metainfo.xml" \
    || fail "the AppStream metainfo does not validate"
else
  echo "appstreamcli is not installed: the metainfo is not validated"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/burndeck.desktop" || fail "the desktop entry does not validate"
fi
if command -v man >/dev/null; then
  for page in burndeck burndeck-cli vobmend; do
    warnings=$(MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man page $page.1: $warnings"
  done
fi

# vobmend from the package runs: with no file it prints its usage and ends with status 255.
set +e
"$root/bin/vobmend" >/dev/null 2>"$scratch/vobmend.err"
status=$?
set -e
[ "$status" -eq 255 ] || fail "installed vobmend without arguments ended with $status"
grep -q '^Usage: VOBMEND' "$scratch/vobmend.err" || fail "installed vobmend printed no usage"

# burndeck-cli from the package runs without a display: --help prints its usage on standard output.
env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/burndeck-cli" --help >"$scratch/cli.out" \
  || fail "installed burndeck-cli --help ended with $?"
grep -q '^Usage: burndeck-cli ' "$scratch/cli.out" || fail "installed burndeck-cli --help printed no usage"

# The installed window program starts to its main window on a real X server (a first start:
# it also opens its help and Configure, which must not keep the main window from showing).
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: xvfb-run or xdotool is not installed: the installed program is not started"
  exit 0
fi
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data
mkdir -p "$HOME"
cat >"$scratch/start.sh" <<'INNER'
#!/usr/bin/env bash
"$1" & program=$!
found=$(timeout 60 xdotool search --sync --onlyvisible --name '^BurnDeck$' | head -n1)
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
[ -n "$found" ]
INNER
chmod +x "$scratch/start.sh"
unset QT_QPA_PLATFORM
xvfb-run -a "$scratch/start.sh" "$root/bin/burndeck" || fail "the installed burndeck did not show its main window"
echo "package $(basename "$deb"): installs, validates and runs"

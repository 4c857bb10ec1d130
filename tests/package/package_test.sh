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
# The tools BurnDeck runs, and the libraries it links: Qt, and libcrypto and zlib for the bridges'
# read-back.
for needed in dvdauthor genisoimage dvd+rw-tools cdrskin ffmpeg libqt6widgets6 libssl3 zlib1g; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done

for file in bin/burndeck bin/burndeck-cli bin/vobmend bin/burndeck-dvddao bin/burndeck-cdrecord \
            share/burndeck/BURNDECK.HLP share/applications/burndeck.desktop \
            share/metainfo/org.burndeck.BurnDeck.metainfo.xml \
            share/man/man1/burndeck.1.gz share/man/man1/burndeck-cli.1.gz share/man/man1/vobmend.1.gz \
            share/doc/burndeck/copyright share/doc/burndeck/changelog.gz; do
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
    warnings=$(MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man page $page.1: $warnings"
  done
fi

# The desktop entry hands the files it is opened with to burndeck.
grep -qx 'Exec=burndeck %F' "$root/share/applications/burndeck.desktop" || fail "the desktop entry opens no files"
if command -v lintian >/dev/null; then
  # Warnings are for the maintainers to weigh; an error is a package Debian would refuse.
  lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log" >&2; fail "lintian reports errors"; }
else
  echo "lintian is not installed: the package is not checked against Debian's policy"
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

# The installed burndeck-cli, run in an empty folder without settings, makes ./NAME/VIDEO_TS there
# and writes nothing beside itself: its settings and log go to the user's data folder. As root
# (whose own folder /usr/bin is) and as another user alike.
installed_files() { (cd "$scratch/root" && find . | LC_ALL=C sort); }
installed_files >"$scratch/files.before"
sample=$scratch/clips/holiday.mpg
mkdir -p "$scratch/clips"
if command -v ffmpeg >/dev/null && command -v dvdauthor >/dev/null; then
  ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 1 -target pal-dvd -y "$sample"
  chmod 755 "$scratch" "$scratch/clips"
  chmod 644 "$sample"
  run_cli_as() {  # run_cli_as UID HOME FOLDER: burndeck-cli create in FOLDER as that user
    local user=$1 home=$2 folder=$3
    mkdir -p "$home" "$folder"
    local as=()
    if [ "$user" != "$(id -u)" ]; then
      chown "$user:$user" "$home" "$folder"
      as=(setpriv --reuid="$user" --regid="$user" --clear-groups)
    fi
    (cd "$folder" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "${as[@]}" \
       "$root/bin/burndeck-cli" --set DevAddr=0,0,0 create "$sample" >"$scratch/cli-$user.out" 2>"$scratch/cli-$user.err") \
      || { cat "$scratch/cli-$user.out" "$scratch/cli-$user.err" >&2; fail "installed burndeck-cli create as user $user failed"; }
    [ -s "$folder/holiday/VIDEO_TS/VIDEO_TS.IFO" ] || fail "burndeck-cli as user $user made no ./holiday/VIDEO_TS"
    [ -e "$home/.local/share/burndeck/BURNDECK.INI" ] || fail "burndeck-cli as user $user kept no settings in its data folder"
    [ -s "$home/.local/share/burndeck/BURNDECK.LOG" ] || fail "burndeck-cli as user $user logged nowhere in its data folder"
    [ ! -e "$folder/BURNDECK.LOG" ] || fail "burndeck-cli as user $user logged into the folder it ran in"
    tail -n1 "$scratch/cli-$user.out" | grep -q "DECK: DVD folder ready: $folder/holiday\$" \
      || fail "burndeck-cli as user $user did not end its log with the folder it made"
  }
  run_cli_as "$(id -u)" "$scratch/home-self" "$scratch/here-self"
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    chmod 755 "$scratch/root"
    run_cli_as 65534 "$scratch/home-user" "$scratch/here-user"
  else
    echo "not root: burndeck-cli is run as this user only"
  fi
  installed_files >"$scratch/files.after"
  diff "$scratch/files.before" "$scratch/files.after" >&2 || fail "burndeck-cli wrote beside the installed programs"
else
  echo "SKIP: ffmpeg or dvdauthor is not installed: the installed burndeck-cli makes no project"
fi

# The installed window program starts to its main window on a real X server (a first start:
# it also opens its help and Configure, which must not keep the main window from showing).
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: xvfb-run or xdotool is not installed: the installed program is not started"
  exit 0
fi
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data
unset XDG_CONFIG_HOME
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
installed_files >"$scratch/files.after"
diff "$scratch/files.before" "$scratch/files.after" >&2 || fail "burndeck wrote beside the installed programs"
[ -e "$XDG_DATA_HOME/burndeck/BURNDECK.INI" ] || fail "burndeck kept no settings in its data folder"
[ -d "$HOME/Videos/BurnDeck" ] || fail "burndeck did not make its work path in the videos folder"
echo "package $(basename "$deb"): installs, validates and runs"

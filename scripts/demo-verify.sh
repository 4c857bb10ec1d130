#!/bin/sh
# demo-verify.sh [BUILD_DIR] [corrupt]: a burn with verification on a pseudo-drive, through
# burndeck-cli, the cdrecord bridge and the real cdrskin: the drive node is a plain file in a
# fixture sysfs tree, and a wrapper turns it into cdrskin's emulated drive (as an unprivileged
# user when run as root). "corrupt" changes one byte on the "disc" after the burner ends, which the
# read-back must catch. Needs ffmpeg, dvdauthor, mkisofs, cdrskin and setpriv.
set -e
cd "$(dirname "$0")/.."
B=$(cd "${1:-build}/bin" && pwd)
mode=${2:-}
D=$(mktemp -d); chmod 755 "$D"
mkdir -p "$D/sys/bus/scsi/devices/1:0:2:0/block/sr0" "$D/dev" "$D/work"
echo 5 > "$D/sys/bus/scsi/devices/1:0:2:0/type"
: > "$D/dev/sr0"; chmod 666 "$D/dev/sr0"
cat > "$D/cdrskin.sh" <<'W'
#!/bin/sh
for a in "$@"; do
  [ "$a" = "$1" ] && [ -z "$started" ] && { set --; started=1; }
  case "$a" in dev=*) a="dev=stdio:${a#dev=}";; esac
  set -- "$@" "$a"
done
asuser=""
[ "$(id -u)" = 0 ] && asuser="setpriv --reuid=65534 --regid=65534 --clear-groups"
$asuser cdrskin --allow_emulated_drives "$@"; status=$?
[ -n "$CHANGE_BYTE" ] && printf X | dd of="$CHANGE_BYTE" bs=1 seek=32768 conv=notrunc 2>/dev/null
exit $status
W
chmod 755 "$D/cdrskin.sh"
ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -t 1 -target pal-dvd -y "$D/s.mpg"
VIDEO_FORMAT=PAL dvdauthor -o "$D/work/MyDvd" -t "$D/s.mpg" 2>/dev/null
VIDEO_FORMAT=PAL dvdauthor -o "$D/work/MyDvd" -T 2>/dev/null
export BURNDECK_SYSFS_ROOT="$D/sys" BURNDECK_DEV_ROOT="$D/dev" BURNDECK_CDRSKIN="$D/cdrskin.sh" PATH="$B:$PATH"
[ "$mode" = corrupt ] && export CHANGE_BYTE="$D/dev/sr0"
: > "$D/BURNDECK.INI"
status=0
"$B/burndeck-cli" --settings "$D/BURNDECK.INI" --set WorkPath="$D/work" --set DevAddr=1,2,0 --set UseDVDDAO=0 burn || status=$?
echo "exit status $status"
rm -rf "$D"

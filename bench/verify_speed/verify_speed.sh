#!/bin/sh
# What reading a burnt disc back costs: a track of MIB MiB written by a recorder bridge onto a
# pseudo-drive (a plain file in a fixture sysfs tree, written by the real cdrskin as an emulated
# drive, or by the real growisofs in a private mount namespace), with the read-back requested
# (BURNDECK_VERIFY=1) and without. The track comes from a cached file through a pipe, as the image
# builder's stream does in a burn. The sides alternate, the one that goes first changing every
# round; medians. Each side's time runs until the pseudo-drive's bytes are on its storage.
# Prints on / off per bridge (the goal is at most 1.5).
#   BRIDGES="cdrecord dvddao" the bridges measured; BIN=DIR takes them from another build.
# Needs cdrskin (and setpriv when run as root); growisofs and unshare -m for dvddao.
set -eu
mib=${1:-1024}
rounds=${2:-5}
work=${3:-$(mktemp -d)}
bin=${BIN:-$(dirname "$(readlink -f "$0")")}
bridges=${BRIDGES:-cdrecord dvddao}
mkdir -p "$work/sys/bus/scsi/devices/1:0:2:0/block/sr0" "$work/dev"
chmod 755 "$work" "$work/dev"
echo 5 >"$work/sys/bus/scsi/devices/1:0:2:0/type"
node="$work/dev/sr0"
track="$work/track-$mib.bin"
[ -s "$track" ] || head -c "$((mib * 1048576))" /dev/urandom >"$track"
blocks=$((mib * 512))
# cdrskin refuses a plain file as root: it runs as "nobody".
cat >"$work/cdrskin.sh" <<'W'
#!/bin/sh
for a in "$@"; do
  [ "$a" = "$1" ] && [ -z "$started" ] && { set --; started=1; }
  case "$a" in dev=*) a="dev=stdio:${a#dev=}";; esac
  set -- "$@" "$a"
done
asuser=""
[ "$(id -u)" = 0 ] && asuser="setpriv --reuid=65534 --regid=65534 --clear-groups"
exec $asuser cdrskin --allow_emulated_drives "$@"
W
# growisofs tries to unmount /proc for a file unless proc's source is no path.
cat >"$work/growisofs.sh" <<'W'
#!/bin/sh
exec unshare -m /bin/sh -c 'umount -l /proc && mount -t proc burndeck-proc /proc || exit 97
  exec growisofs "$@"' growisofs "$@"
W
# The drive check's report: a blank DVD+R, for the dvddao bridge's write.
cat >"$work/mediainfo.sh" <<'W'
#!/bin/sh
cat <<R
INQUIRY:                [BURNDECK][PSEUDO DRIVE    ][1.00]
GET [CURRENT] CONFIGURATION:
 Mounted Media:         1Bh, DVD+R
READ DISC INFORMATION:
 Disc status:           blank
 Number of Sessions:    1
 State of Last Session: empty
 "Next" Track:          1
 Number of Tracks:      1
READ TRACK INFORMATION[#1]:
 Track State:           blank
 Track Start Address:   0*2KB
 Next Writable Address: 0*2KB
 Free Blocks:           2295104*2KB
 Track Size:            2295104*2KB
READ CAPACITY:          0*2048=0
R
W
chmod 755 "$work/cdrskin.sh" "$work/growisofs.sh" "$work/mediainfo.sh"
export BURNDECK_SYSFS_ROOT="$work/sys" BURNDECK_DEV_ROOT="$work/dev" BURNDECK_CDRSKIN="$work/cdrskin.sh" \
    BURNDECK_GROWISOFS="$work/growisofs.sh" BURNDECK_DVDRW_MEDIAINFO="$work/mediainfo.sh"
run() { # bridge, verify (0/1) -> seconds
    : >"$node"
    chmod 666 "$node"
    case "$1" in
    cdrecord) set -- "$bin/burndeck-cdrecord" "$2" dev=1,2,0 fs=16m "tsize=${blocks}s" -dao - ;;
    dvddao) set -- "$bin/burndeck-dvddao" "$2" -d 1,2,0 -b 64 -S "${blocks}s" - ;;
    esac
    tool=$1 verify=$2
    shift 2
    start=$(date +%s.%N)
    cat "$track" | BURNDECK_VERIFY=$verify "$tool" "$@" >"$work/run.log" 2>&1 ||
        { tail -20 "$work/run.log" >&2; exit 1; }
    # A burn is over when the disc holds the data: the pseudo-drive's bytes reach its storage
    # (cdrskin syncs them itself, growisofs leaves them in the page cache).
    sync "$node"
    end=$(date +%s.%N)
    if [ "$verify" = 1 ]; then
        grep -q "disc verified, $blocks blocks match" "$work/run.log" || { tail -20 "$work/run.log" >&2; exit 1; }
    fi
    echo "$end - $start" | bc
}
median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for bridge in $bridges; do
    on="" off=""
    r=1
    while [ "$r" -le "$rounds" ]; do
        if [ $((r % 2)) = 1 ]; then
            on="$on $(run "$bridge" 1)"
            off="$off $(run "$bridge" 0)"
        else
            off="$off $(run "$bridge" 0)"
            on="$on $(run "$bridge" 1)"
        fi
        r=$((r + 1))
    done
    awk -v b="$bridge" -v on="$(median $on)" -v off="$(median $off)" -v m="$mib" -v r="$rounds" 'BEGIN {
        printf "%s, %d MiB, %d rounds: verify on %.2f s, off %.2f s (%.2f)\n", b, m, r, on, off, on / off }'
done
rm -f "$node"

#!/usr/bin/env bash
# layering_test.sh CHECK SOURCE_ROOT: the source tree passes the layering check, and a small tree
# with includes that break it is refused with each bad include named and the allowed ones not.
set -euo pipefail
check=$1
source_root=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

"$check" "$source_root" || fail "the source tree breaks its layering (lines above)"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{jobs,winlib,devices,ui,tools,repair}
printf '#include "winlib/window.h"\n#include "devices/disk_helpers.h"\n#include "devices/devtest.h"\n' >"$tree/jobs/engine.cpp"
printf '#include <QtWidgets/QWidget>\n#include "pm/pm.h"\n' >"$tree/winlib/window.cpp"
printf '#include "jobs/settings.h"\n' >"$tree/devices/drive.h"
printf '#include "pm/pmtest.h"\n#include "pm/pm.h"\n#include "winlib/dialog.h"\n' >"$tree/ui/page.cpp"
printf '#include "ui/main_window.h"\n#include "pm/pmtest.h"\n#include "devices/aspi_scripted.h"\n' >"$tree/tools/shot.cpp"
printf '#include <sys/stat.h>\n#include "pack_format.h"\n' >"$tree/repair/run.cpp"
mkdir -p "$tree/build-x/jobs" && printf '#include "ui/x.h"\n' >"$tree/build-x/jobs/generated.cpp"

set +e
out=$("$check" "$tree")
status=$?
set -e
echo "$out"
[ "$status" -eq 1 ] || fail "a tree with bad includes passed (status $status)"
for expected in "jobs/engine.cpp:1: includes winlib/window.h" "winlib/window.cpp:1: includes QtWidgets/QWidget" \
                "devices/drive.h:1: includes jobs/settings.h" "ui/page.cpp:1: includes pm/pmtest.h" \
                "jobs/engine.cpp:3: includes devices/devtest.h"; do
  grep -qF "$expected" <<<"$out" || fail "not reported: $expected"
done
[ "$(wc -l <<<"$out")" -eq 5 ] || fail "allowed includes were reported too"
echo "layering check: source tree clean, 5 bad includes of the fixture found"

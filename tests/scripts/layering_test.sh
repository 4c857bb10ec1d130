#!/usr/bin/env bash
# layering_test.sh CHECK SOURCE_ROOT: the source tree passes the layering check; then each case
# below plants a small tree and the check must print exactly the expected line and fail, or, for
# a case without an expected line, print nothing and pass.
set -euo pipefail
check=$1
source_root=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

"$check" "$source_root" || fail "the source tree breaks its layering (lines above)"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# file | its text (\n between lines) | the one line the check prints, empty when it must pass
cases='
jobs/engine.cpp|#include "winlib/window.h"|jobs/engine.cpp:1: includes winlib/window.h (winlib), which jobs/ may not use
jobs/engine.cpp|#include <pm/pm.h>|jobs/engine.cpp:1: includes pm/pm.h (pm), which jobs/ may not use
jobs/engine.cpp|#include <vector>\n  #  include   <pm/pmwin.h>|jobs/engine.cpp:2: includes pm/pmwin.h (pm), which jobs/ may not use
jobs/engine.cpp|#include <qwidget.h>|jobs/engine.cpp:1: includes qwidget.h (qt), which jobs/ may not use
jobs/engine.cpp|#include "devices/devtest.h"|jobs/engine.cpp:1: includes devices/devtest.h (devtest), which jobs/ may not use
cli/main.cpp|#include <devices/aspi_scripted.h>|cli/main.cpp:1: includes devices/aspi_scripted.h (devtest), which cli/ may not use
ui/page.cpp|#include <pm/pmtest.h>|ui/page.cpp:1: includes pm/pmtest.h (pmtest), which ui/ may not use
ui/page.cpp|#include "pm/pmtestctl.h"|ui/page.cpp:1: includes pm/pmtestctl.h (pmtest), which ui/ may not use
ui/page.cpp|#include <QString>|ui/page.cpp:1: includes QString (qt), which ui/ may not use
ui/page.cpp|#include "../platform/pm/test_include/pm/pmtest.h"|ui/page.cpp:1: includes ../platform/pm/test_include/pm/pmtest.h, which climbs out of its folder with ..
winlib/window.cpp|#include "pm/pm.h"\n#include <QtWidgets/QWidget>|winlib/window.cpp:2: includes QtWidgets/QWidget (qt), which winlib/ may not use
tests/ui/page_test.cpp|#include <gtest/gtest.h>\n#include <QtCore/QObject>|tests/ui/page_test.cpp:2: includes QtCore/QObject (qt), which tests/ may not use
devices/drive.h|#include "jobs/settings.h"|devices/drive.h:1: includes jobs/settings.h (jobs), which devices/ may not use
jobs/engine.cc|#include "ui/main_window.h"|jobs/engine.cc:1: includes ui/main_window.h (ui), which jobs/ may not use
jobs/engine.cxx|#include "ui/main_window.h"|jobs/engine.cxx:1: includes ui/main_window.h (ui), which jobs/ may not use
jobs/engine.c|#include "ui/main_window.h"|jobs/engine.c:1: includes ui/main_window.h (ui), which jobs/ may not use
jobs/engine.hpp|#include "ui/main_window.h"|jobs/engine.hpp:1: includes ui/main_window.h (ui), which jobs/ may not use
jobs/engine.hh|#include "ui/main_window.h"|jobs/engine.hh:1: includes ui/main_window.h (ui), which jobs/ may not use
jobs/engine.ipp|#include "ui/main_window.h"|jobs/engine.ipp:1: includes ui/main_window.h (ui), which jobs/ may not use
jobs/build_steps.cpp|#include "ui/main_window.h"|jobs/build_steps.cpp:1: includes ui/main_window.h (ui), which jobs/ may not use
newlib/codec.cpp|#include <vector>|newlib/codec.cpp: its folder has no row in the layering table
platform/audio/mixer.h|int mix();|platform/audio/mixer.h: its folder has no row in the layering table
main.cpp|int main() {}|main.cpp: its folder has no row in the layering table
repair/run.cpp|#include <sys/stat.h>\n#include "pack_format.h"\n#include "repair/run.h"|
ui/page.cpp|#include "pm/pm.h"\n#include <winlib/dialog.h>\n#include "jobs/settings.h"|
tools/shot.cpp|#include "ui/main_window.h"\n#include <pm/pmtest.h>\n#include "devices/aspi_scripted.h"|
platform/pm/src/core.cpp|#include <QtWidgets/QWidget>\n#include "pm/pmtest.h"|
bench/startup/minimal.cpp|#include <QtWidgets/QApplication>|
tests/support/dvd.cpp|#include <gtest/gtest.h>\n#include <dvdnav/dvdnav.h>\n#include "testsupport/temp_dir.h"\n#include "devices/devtest.h"|
build-asan/jobs/generated.cpp|#include "ui/main_window.h"|
.git/hooks/probe.c|#include "ui/main_window.h"|
'

while IFS='|' read -r file text expected; do
  [ -n "$file" ] || continue
  rm -rf "$tree" && mkdir -p "$tree/$(dirname "$file")"
  printf '%b\n' "$text" >"$tree/$file"
  set +e
  out=$("$check" "$tree" 2>&1)
  status=$?
  set -e
  if [ -z "$expected" ]; then
    [ "$status" -eq 0 ] && [ -z "$out" ] || fail "$file ($text) was refused (status $status): $out"
  else
    [ "$status" -eq 1 ] || fail "$file ($text) passed (status $status), expected: $expected"
    [ "$out" = "$expected" ] || fail "$file ($text): printed '$out', expected '$expected'"
  fi
done <<<"$cases"
echo "layering check: source tree clean, every planted tree judged as expected"

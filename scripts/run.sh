#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts the main program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
if [ -x build/bin/burndeck ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "burndeck is a windowed program and no display is available here."
    echo "Run it on a desktop, or in a virtual display:  xvfb-run -a build/bin/burndeck"
    exit 1
  fi
  exec build/bin/burndeck
fi
exec scripts/demo-vobmend.sh build

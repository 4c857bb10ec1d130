#!/usr/bin/env bash
# Installs what the suite needs, then builds and runs every test twice: once as shipped
# (warnings are errors) and once under AddressSanitizer and UndefinedBehaviorSanitizer.
# In between, every fuzz target runs for FUZZ_SECONDS (default 60) each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}

echo "== layering (what each folder may include)"
scripts/check-layering.sh

echo "== code style (.clang-format)"
scripts/format.sh --check

echo "== build (warnings as errors)"
cmake -S . -B build -G Ninja -DBURNDECK_WERROR=ON
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

echo "== fuzz (${fuzz_seconds}s per target)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DBURNDECK_FUZZ=ON -DBURNDECK_TESTS=OFF -DBURNDECK_WERROR=ON
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
scripts/run-fuzzers.sh build-fuzz "$fuzz_seconds"

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DBURNDECK_WERROR=ON -DBURNDECK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
echo "== tests under sanitizers"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900

#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR SECONDS: runs every fuzz target of BUILD_DIR for SECONDS each,
# starting from its seed corpus in fuzz/corpus/NAME. A crash fails the run and leaves the
# crashing input in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
build=$1 seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/fuzz-artifacts"
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$top/fuzz/corpus/$name" ] && seeds=("$top/fuzz/corpus/$name")
  echo "-- $name"
  "$target" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$build/fuzz-artifacts/" "$corpus" "${seeds[@]}" 2>"$build/$name.log" \
    || { tail -n 60 "$build/$name.log"; exit 1; }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$name.log" || true
done

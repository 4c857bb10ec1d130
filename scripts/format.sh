#!/usr/bin/env bash
# format.sh                 formats every C++ source of the tree in place (.clang-format)
# format.sh --check [REV]   changes nothing; lists the sources that are not formatted and exits 1
#                           if there is one: every source, or those changed since REV
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format.sh: clang-format is not installed" >&2; exit 2; }

check=false
base=""
if [ "${1:-}" = "--check" ]; then
    check=true
    base=${2:-}
fi
if [ -n "$base" ]; then
    mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
else
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
[ ${#files[@]} -gt 0 ] || exit 0

if ! $check; then
    clang-format -i "${files[@]}"
    exit 0
fi
bad=0
for file in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "not formatted: $file (scripts/format.sh formats it)"
        bad=1
    fi
done
exit $bad

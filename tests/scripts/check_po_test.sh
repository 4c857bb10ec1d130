#!/usr/bin/env bash
# check_po_test.sh CHECK: the catalog check passes a complete catalog and fails, naming the
# catalog and the count, one with an untranslated or a fuzzy message, one that lacks a message of
# the template, and one that does not compile.
set -euo pipefail
check=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

header='msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"
'
printf '%s\nmsgid "Add"\nmsgstr ""\n\nmsgid "Delete"\nmsgstr ""\n' "$header" > "$dir/t.pot"
printf '%s\nmsgid "Add"\nmsgstr "Hinzu"\n\nmsgid "Delete"\nmsgstr "Weg"\n' "$header" > "$dir/good.po"
printf '%s\nmsgid "Add"\nmsgstr "Hinzu"\n\nmsgid "Delete"\nmsgstr ""\n' "$header" > "$dir/blank.po"
printf '%s\n#, fuzzy\nmsgid "Add"\nmsgstr "Hinzu"\n\nmsgid "Delete"\nmsgstr "Weg"\n' "$header" > "$dir/fuzzy.po"
printf '%s\nmsgid "Add"\nmsgstr "Hinzu"\n' "$header" > "$dir/short.po"
printf '%s\n#, c-format\nmsgid "%%s of %%u"\nmsgstr "%%u"\n' "$header" > "$dir/broken.po"
printf '%s\nmsgid "%%s of %%u"\nmsgstr ""\n' "$header" > "$dir/broken.pot"

"$check" "$dir/t.pot" "$dir/good.po" > "$dir/out" || fail "a complete catalog fails: $(cat "$dir/out")"

# catalog | template | a line the check must print
cases='
blank.po|t.pot|blank.po: incomplete: 1 untranslated, 0 fuzzy
fuzzy.po|t.pot|fuzzy.po: incomplete: 0 untranslated, 1 fuzzy
short.po|t.pot|short.po: lacks 1 messages of the template
broken.po|broken.pot|broken.po: not a valid catalog:
'
while IFS='|' read -r po pot expected; do
    [ -n "$po" ] || continue
    if "$check" "$dir/$pot" "$dir/$po" > "$dir/out" 2>&1; then
        fail "$po passes the check"
    fi
    grep -qF "$expected" "$dir/out" || fail "$po: expected \"$expected\", got: $(cat "$dir/out")"
done <<< "$cases"

# Beside a failing catalog the complete one is not named, and the failure still counts.
if "$check" "$dir/t.pot" "$dir/blank.po" "$dir/good.po" > "$dir/out" 2>&1; then
    fail "a failing catalog before a complete one passes"
fi
if grep -q '^good.po' "$dir/out"; then fail "the complete catalog is named: $(cat "$dir/out")"; fi
echo "ok"

#!/usr/bin/env bash
# help_extract_test.sh EXTRACT_AWK: the help template extractor writes a template msgfmt accepts,
# with each title and paragraph as the help window joins it (lines by a blank, an indented line
# after a newline), quotes, backslashes and tabs escaped, the comment before the first panel and
# blank-line runs left out, a paragraph that comes twice in one panel as one message with both
# places, and the same text in another panel as a message of that panel.
set -euo pipefail
extract=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf '%s\n' '# a comment, not a message' \
    '.panel 7 Seven "quoted"' \
    'first line' \
    'flows on' \
    '    set apart' \
    '' '' \
    'path C:\dir and "words"' \
    '' \
    'first line' \
    'flows on' \
    '    set apart' \
    '.panel 0008 Eight' \
    'path C:\dir and "words"' > "$dir/lib.hlp"
printf '\tin a tab\n' >> "$dir/lib.hlp"

awk -v SOURCE=lib.hlp -v VERSION=9 -f "$extract" "$dir/lib.hlp" > "$dir/t.pot" || fail "the extractor failed"
msgfmt --check --output-file=/dev/null "$dir/t.pot" 2>"$dir/err" || fail "msgfmt refuses the template: $(cat "$dir/err")"
# One line a message: its context, then its msgid's pieces joined into one string.
awk '/^msgctxt/ { c = $0; next }
     /^msgid/ && c { id = substr($0, 8, length($0) - 8); inid = 1; next }
     inid && /^"/ { id = id substr($0, 2, length($0) - 2); next }
     inid { print c " msgid \"" id "\""; inid = 0 }' "$dir/t.pot" > "$dir/got"
cat > "$dir/want" <<'WANT'
msgctxt "panel 7" msgid "Seven \"quoted\""
msgctxt "panel 7" msgid "first line flows on\n    set apart"
msgctxt "panel 7" msgid "path C:\\dir and \"words\""
msgctxt "panel 8" msgid "Eight"
msgctxt "panel 8" msgid "path C:\\dir and \"words\"\n\tin a tab"
WANT
diff "$dir/want" "$dir/got" > "$dir/diff" || fail "the messages differ from the help window's texts: $(cat "$dir/diff")"
grep -q '^#: lib.hlp:3 lib.hlp:10$' "$dir/t.pot" || fail "the repeated paragraph does not name both places"
grep -q 'comment' "$dir/t.pot" && fail "the comment before the first panel became a message"
echo "ok"

#!/usr/bin/env bash
# check-po.sh TEMPLATE CATALOG...: every catalog must compile cleanly (msgfmt --check), translate
# every message (no untranslated and no fuzzy ones) and hold every message of the template
# (msgcmp). Prints one line per catalog that fails, naming it and what is missing, and exits 1 if
# there is one.
set -uo pipefail
pot=$1
shift
[ -f "$pot" ] || { echo "$pot: no message template" >&2; exit 1; }
bad=0
for po in "$@"; do
    name=$(basename "$po")
    if ! stats=$(LC_ALL=C msgfmt --check --statistics --output-file=/dev/null "$po" 2>&1); then
        echo "$name: not a valid catalog:"
        echo "$stats" | sed 's/^/  /'
        bad=1
        continue
    fi
    # "N translated messages, M fuzzy translations, K untranslated messages."
    fuzzy=$(echo "$stats" | sed -n 's/.* \([0-9][0-9]*\) fuzzy translation.*/\1/p' | tail -n 1)
    untranslated=$(echo "$stats" | sed -n 's/.* \([0-9][0-9]*\) untranslated message.*/\1/p' | tail -n 1)
    fuzzy=${fuzzy:-0}
    untranslated=${untranslated:-0}
    if [ "$fuzzy" -ne 0 ] || [ "$untranslated" -ne 0 ]; then
        echo "$name: incomplete: $untranslated untranslated, $fuzzy fuzzy"
        bad=1
    fi
    # msgcmp names each message of the template the catalog lacks.
    if ! missing=$(LC_ALL=C msgcmp --use-untranslated --use-fuzzy "$po" "$pot" 2>&1); then
        count=$(echo "$missing" | grep -c 'this message is used but not defined' || true)
        echo "$name: lacks $count messages of the template (run the update-po target):"
        echo "$missing" | grep -A1 'this message is used but not defined' | grep -v '^--$' | sed 's/^/  /' | head -n 20
        bad=1
    fi
done
exit $bad

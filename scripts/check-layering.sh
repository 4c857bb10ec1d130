#!/usr/bin/env bash
# check-layering.sh [ROOT]: checks every #include of the source tree against what its folder may
# use, so that dependencies keep pointing one way (ui -> winlib -> platform/pm; the core never sees
# Qt or the window system). Prints each include that breaks the table and exits 1 if there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# folder (longest prefix wins)   modules its files may include besides the system's headers
# Modules: a top folder's name; profile = platform/profile; pm = the window system's API headers;
# pmtest = its test seams; devtest = the device library's test seams (devices/devtest.h and
# the scripted driver); res = the resource headers; qt = Qt itself; test = GoogleTest and the
# shared test helpers. A name without a folder is a header beside the including file. The
# start-up benchmark's yardstick is a plain Qt program, measured against burndeck.
rules='
repair            repair
process           process
platform/profile  profile
platform/pm       pm pmtest qt
devices           devices devtest repair
bridges           bridges process devices repair
jobs              jobs process devices profile repair
cli               cli jobs process devices profile repair
winlib            winlib pm
resources         res pm
ui                ui winlib jobs process devices profile repair res pm
tools             tools ui winlib jobs process devices devtest bridges profile repair res pm pmtest
bench             bench ui winlib jobs process devices devtest bridges profile repair res pm pmtest
bench/startup     bench ui winlib jobs process devices devtest bridges profile repair res pm pmtest qt
fuzz              fuzz repair
tests             tests test cli ui winlib jobs process devices devtest bridges profile repair res pm pmtest
'

find . \( -name '.git' -o -name 'build*' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print \
  | sed 's|^\./||' | sort | xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' /dev/null \
  | awk -v rules="$rules" '
    BEGIN {
        n = split(rules, lines, "\n")
        for (i = 1; i <= n; i++) {
            if (split(lines[i], f, " ") < 1) continue
            folder[++count] = f[1]
            allowed[f[1]] = " " substr(lines[i], index(lines[i], f[2])) " "
        }
        bad = 0
    }
    {
        # grep -n output: path:line:text
        path = $0; sub(/:.*/, "", path)
        rest = substr($0, length(path) + 2)
        lineno = rest; sub(/:.*/, "", lineno)
        text = substr(rest, length(lineno) + 2)
        match(text, /[<"][^>"]+[>"]/)
        inc = substr(text, RSTART + 1, RLENGTH - 2)
        quoted = substr(text, RSTART, 1) == "\""

        rule = ""
        for (i = 1; i <= count; i++)
            if (index(path, folder[i] "/") == 1 && length(folder[i]) > length(rule)) rule = folder[i]
        if (rule == "") next

        module = ""
        if (inc ~ /^Q[A-Za-z]*(\/|$)/) module = "qt"
        else if (!quoted && inc ~ /^(gtest|gmock|benchmark)\//) module = "test"
        else if (quoted) {
            if (inc !~ /\//) next
            top = inc; sub(/\/.*/, "", top)
            if (top == "pm") module = (inc ~ /^pm\/pmtest/) ? "pmtest" : "pm"
            else if (top == "devices") module = (inc ~ /^devices\/(devtest|aspi_scripted)\.h$/) ? "devtest" : "devices"
            else if (top == "platform") { module = inc; sub(/^platform\//, "", module); sub(/\/.*/, "", module) }
            else if (top == "burndeck" || top == "demo" || top == "shared") module = "res"
            else if (top == "testsupport") module = "test"
            else module = top
        }
        if (module == "") next
        if (index(allowed[rule], " " module " ") == 0) {
            printf "%s:%s: includes %s (%s), which %s/ may not use\n", path, lineno, inc, module, rule
            bad = 1
        }
    }
    END { exit bad }'

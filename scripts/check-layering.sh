#!/usr/bin/env bash
# check-layering.sh [ROOT]: checks every #include of the source tree against what its folder may
# use, so that dependencies keep pointing one way (ui -> winlib -> platform/pm; the core never sees
# Qt or the window system). Prints each include that breaks the table, and each source file in a
# folder the table has no row for, and exits 1 if there is one.
#
# Every source file counts (.cpp .cc .cxx .c .h .hpp .hh .ipp) in every folder but .git and the
# build trees (build*/ at the top), and both include forms are read: <dir/x.h> is one of ours
# when dir is one of the tree's include roots below, otherwise a system header. Qt is recognised
# by name in either form (<QWidget>, <QtCore/QString>, <qwidget.h>, <qpa/...>). An include that
# climbs with ".." is refused everywhere: it would reach past the include paths the build gives
# a folder, which are what keep the test seams' headers out of the programs.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# folder (longest prefix wins)   modules its files may include besides the system's headers
# Modules: a top folder's name; profile = platform/profile; i18n = platform/i18n; pm = the window system's API headers;
# pmtest = its test seams (pm/pmtest*.h); devtest = the device library's test seams
# (devices/devtest.h and the scripted driver); res = the resource headers; qt = Qt itself;
# test = GoogleTest and the shared test helpers. A name without a folder is a header beside the
# including file. The start-up benchmark's yardstick is a plain Qt program, measured against
# burndeck. A new folder needs a row here before its files pass.
rules='
repair            repair
process           process
platform/profile  profile
platform/i18n     i18n
platform/pm       pm pmtest qt
devices           devices devtest repair
bridges           bridges process devices repair
jobs              jobs process devices profile i18n repair
cli               cli jobs process devices profile i18n repair
winlib            winlib pm
resources         res pm
ui                ui winlib jobs process devices profile i18n repair res pm
tools             tools ui winlib jobs process devices devtest bridges profile i18n repair res pm pmtest
bench             bench ui winlib jobs process devices devtest bridges profile i18n repair res pm pmtest
bench/startup     bench ui winlib jobs process devices devtest bridges profile i18n repair res pm pmtest qt
fuzz              fuzz repair
tests             tests test cli ui winlib jobs process devices devtest bridges profile i18n repair res pm pmtest
'

mapfile -d '' files < <(find . \( -name '.git' -o -type d -path './build*' \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \
       -o -name '*.hh' -o -name '*.ipp' \) -printf '%P\0' | sort -z)
[ "${#files[@]}" -gt 0 ] || exit 0

{
    # Every file first (so that one without includes is placed too), then its include lines.
    printf 'F\t%s\n' "${files[@]}"
    printf '%s\0' "${files[@]}" \
        | xargs -0 grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' /dev/null | sed 's/^/I\t/' || true
} | awk -v rules="$rules" '
    BEGIN {
        n = split(rules, lines, "\n")
        for (i = 1; i <= n; i++) {
            if (split(lines[i], f, " ") < 1) continue
            folder[++count] = f[1]
            allowed[f[1]] = " " substr(lines[i], index(lines[i], f[2])) " "
        }
        # Top folders of the include paths that are ours, so <jobs/x.h> is checked like "jobs/x.h".
        split("repair process platform pm devices bridges jobs cli winlib ui resources tools bench fuzz tests " \
              "burndeck demo shared testsupport gtest gmock benchmark", t, " ")
        for (i in t) ours[t[i]] = 1
        bad = 0
    }
    function rule_of(path,    i, r) {
        r = ""
        for (i = 1; i <= count; i++)
            if (index(path, folder[i] "/") == 1 && length(folder[i]) > length(r)) r = folder[i]
        return r
    }
    function qt_name(inc) {
        return inc ~ /^Q[A-Za-z0-9_]*(\/|$)/ || inc ~ /^qpa\// || (inc ~ /^q[a-z0-9_]*\.h$/ && inc != "quadmath.h")
    }
    /^F\t/ {
        path = substr($0, 3)
        rule[path] = rule_of(path)
        if (rule[path] == "") {
            printf "%s: its folder has no row in the layering table\n", path
            bad = 1
        }
        next
    }
    {
        # grep -n output: path:line:text
        path = substr($0, 3); sub(/:.*/, "", path)
        rest = substr($0, length(path) + 4)
        lineno = rest; sub(/:.*/, "", lineno)
        text = substr(rest, length(lineno) + 2)
        if (!match(text, /[<"][^>"]+[>"]/)) next
        inc = substr(text, RSTART + 1, RLENGTH - 2)
        quoted = substr(text, RSTART, 1) == "\""

        r = rule[path]
        if (r == "") next

        if (inc ~ /(^|\/)\.\.(\/|$)/) {
            printf "%s:%s: includes %s, which climbs out of its folder with ..\n", path, lineno, inc
            bad = 1
            next
        }

        module = ""
        top = inc; sub(/\/.*/, "", top)
        if (qt_name(inc)) module = "qt"
        else if (inc !~ /\//) next
        else if (!quoted && !(top in ours)) next
        else if (top == "gtest" || top == "gmock" || top == "benchmark" || top == "testsupport") module = "test"
        else if (top == "pm") module = (inc ~ /^pm\/pmtest/) ? "pmtest" : "pm"
        else if (top == "devices") module = (inc ~ /^devices\/(devtest|aspi_scripted)\.h$/) ? "devtest" : "devices"
        else if (top == "platform") { module = inc; sub(/^platform\//, "", module); sub(/\/.*/, "", module) }
        else if (top == "burndeck" || top == "demo" || top == "shared") module = "res"
        else module = top

        if (index(allowed[r], " " module " ") == 0) {
            printf "%s:%s: includes %s (%s), which %s/ may not use\n", path, lineno, inc, module, r
            bad = 1
        }
    }
    END { exit bad }'

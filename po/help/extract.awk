# awk -v SOURCE=NAME -v VERSION=X.Y -f extract.awk LIBRARY > burndeck-help.pot
#
# Writes the message template of a help library: one message per panel title and per paragraph,
# in the context "panel <id>", the texts as the help window looks them up. A paragraph's lines
# are joined by a blank, a line that begins with a blank or a tab follows a newline; blank lines
# end a paragraph. Each source line stays a line of the msgid, so translators see the library's
# own layout. Lines before the first panel that begin with '#' are comments. A text that comes
# twice in one panel is one message with both places.

# A text as a PO string's contents. Character by character: awks differ in how gsub treats
# backslashes in the replacement.
function quote(s,    out, i, c) {
    out = ""
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "\\" || c == "\"")
            out = out "\\" c
        else if (c == "\t")
            out = out "\\t"
        else
            out = out c
    }
    return out
}

# Adds a message: key is context and text, pieces its msgid lines as written out.
function add(line, text, pieces,    key) {
    key = context SUBSEP text
    if (key in where) {
        where[key] = where[key] " " SOURCE ":" line
        return
    }
    order[++count] = key
    where[key] = SOURCE ":" line
    ctx[key] = context
    body[key] = pieces
}

function flush() {
    if (plines > 0)
        add(pstart, ptext, ppieces)
    plines = 0
    ptext = ""
    ppieces = ""
}

BEGIN { inpanel = 0; count = 0; plines = 0 }

{ sub(/\r$/, "") }

/^\.panel[ \t]/ {
    flush()
    rest = $0
    sub(/^\.panel[ \t]+/, "", rest)
    id = rest
    sub(/[ \t].*$/, "", id)
    title = rest
    sub(/^[0-9]+[ \t]*/, "", title)
    context = "panel " (id + 0)
    inpanel = 1
    add(NR, title, "\"" quote(title))
    next
}

!inpanel { next }

$0 == "" { flush(); next }

{
    if (plines == 0) {
        pstart = NR
        ptext = $0
        ppieces = "\"" quote($0)
    } else if ($0 ~ /^[ \t]/) {
        ptext = ptext "\n" $0
        ppieces = ppieces "\\n\"\n\"" quote($0)
    } else {
        ptext = ptext " " $0
        ppieces = ppieces " \"\n\"" quote($0)
    }
    plines++
}

END {
    flush()
    print "# Message template of BurnDeck's help library: the panels' titles and paragraphs."
    print "# Keep the lines that begin with blanks (examples, settings) on lines of their own."
    print "#, fuzzy"
    print "msgid \"\""
    print "msgstr \"\""
    print "\"Project-Id-Version: BurnDeck " VERSION "\\n\""
    print "\"Report-Msgid-Bugs-To: \\n\""
    print "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\""
    print "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\""
    print "\"Language-Team: LANGUAGE <LL@li.org>\\n\""
    print "\"Language: \\n\""
    print "\"MIME-Version: 1.0\\n\""
    print "\"Content-Type: text/plain; charset=UTF-8\\n\""
    print "\"Content-Transfer-Encoding: 8bit\\n\""
    for (i = 1; i <= count; i++) {
        key = order[i]
        print ""
        print "#: " where[key]
        print "msgctxt \"" ctx[key] "\""
        if (index(body[key], "\n"))
            print "msgid \"\"\n" body[key] "\""
        else
            print "msgid " body[key] "\""
        print "msgstr \"\""
    }
}

#!/bin/sh
# Prints the README's part for users as plain text: every line up to the developers' part,
# which starts at the line "<!-- developers -->" or at the first second-level heading named
# for developers (building, testing, developing, contributing, internals), whichever comes
# first; the README as it stands is read, whatever its other headings. With "crlf" as the
# second argument the lines end in CR LF, as Windows editors expect.
# Usage: tools/readme-txt.sh README.md [crlf]
set -eu
awk -v crlf="${2-}" '
    { sub(/\r$/, "") }
    /^<!-- *developers *-->/ { exit }
    /^## / {
        heading = tolower($0)
        if (heading ~ /(^|[^a-z])(build|test|develop|contribut|internal)/) { exit }
    }
    { lines[++n] = $0 }
    END {
        while (n > 0 && lines[n] ~ /^[ \t]*$/) { n-- }
        for (i = 1; i <= n; i++) { printf "%s%s\n", lines[i], (crlf == "crlf" ? "\r" : "") }
    }
' "$1"

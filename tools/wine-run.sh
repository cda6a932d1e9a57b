#!/bin/sh
# Runs a Windows program under wine64 as the tests need it: in the wine prefix named first
# (made at the first start, about 10 s), without wine's debug chatter, no display needed.
# The program's output goes through a file, since wine's helper processes outlive the program
# and would hold the caller's pipe open. Status: the program's.
prefix=$1
shift
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
out=$(mktemp) || exit 1
WINEPREFIX=$prefix WINEDEBUG=-all DISPLAY= "$wine" "$@" >"$out" 2>&1
status=$?
cat "$out"
rm -f "$out"
exit $status

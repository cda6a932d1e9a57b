#!/bin/sh
# The man page as groff reads it with every warning on: not one warning may come.
# Usage: tests/docs/man-page.sh PAGE
set -eu
warnings=$(groff -ww -man -z "$1" 2>&1)
if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
fi

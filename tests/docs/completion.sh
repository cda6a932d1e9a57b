#!/bin/bash
# The bash completion offers, word by word, what the tool takes there: options after a dash,
# archives after the options that read one, any file after those that name a list or an
# output, folders and sources otherwise.
# Usage: tests/docs/completion.sh COMPLETION_FILE SCRATCH_FOLDER
set -u
. "$1"
rm -rf "$2"
mkdir -p "$2/AMERICAN" && cd "$2" && touch A.tev B.TEV a.txt x.bin || exit 1
failed=0
expect() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _tevtool
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
    if [ "$got" != "$want" ]; then
        echo "tevtool ${COMP_WORDS[*]:1}: offered '$got', expected '$want'"
        failed=1
    fi
}
expect "--decompile " tevtool --de
expect "--update --use-fuzzy --utf8 " tevtool AMERICAN/ --u
expect "A.tev AMERICAN B.TEV " tevtool --decompile ""
expect "A.tev AMERICAN B.TEV " tevtool --DECOMPILE ""
expect "A.tev AMERICAN B.TEV a.txt " tevtool --compare A.tev ""
expect "A.tev AMERICAN B.TEV " tevtool --ref ""
expect "A.tev AMERICAN B.TEV " tevtool --update ""
expect "A.tev AMERICAN B.TEV " tevtool --since ""
expect "A.tev AMERICAN B.TEV a.txt x.bin " tevtool --keys ""
expect "A.tev AMERICAN B.TEV a.txt x.bin " tevtool --out ""
expect "AMERICAN a.txt " tevtool ""
expect "AMERICAN a.txt " tevtool --tabl ""
expect "AMERICAN " tevtool AM
exit $failed

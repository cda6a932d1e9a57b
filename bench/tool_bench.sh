#!/bin/sh
# Times the tool's three jobs on a generated folder of large tables: compiling it with the
# key list written, decompiling the archive with that key list, and compiling the decompiled
# sources back (which must give the same archive).
# usage: bench/tool_bench.sh TOOL [TABLES [KEYS_PER_TABLE]]
set -e
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tables=${2:-20}
keys=${3:-20000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_corpus.py" "$work/BIG" "$tables" "$keys"
cd "$work"
echo "corpus: $tables tables of $keys keys, $(du -sh BIG | cut -f1) of sources"
stamp() { date +%s.%N; }
run() {
    label=$1
    shift
    start=$(stamp)
    "$tool" "$@" >/dev/null
    end=$(stamp)
    echo "$label: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s"
}
run "compile   " BIG/ --writekeys keys.txt
run "decompile " --decompile BIG.tev --out OUT
run "recompile " OUT/ --out AGAIN.tev
cmp -s BIG.tev AGAIN.tev && echo "round trip: same archive" || { echo "round trip: archives differ"; exit 1; }

#!/bin/sh
# The tool's main job on the bundled example: compile the folder examples/AMERICAN into an
# archive, writing the key list, then decompile the archive into the folder DECOMPILED and
# list the archive's tables.
set -e
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/build/demo"
rm -rf "$work"
mkdir -p "$work"
cp -R "$top/examples/AMERICAN" "$top/examples/missions.txt" "$work/"
cd "$work"
echo "== in $work"
echo "== tevtool AMERICAN/ --writekeys keys.txt"
"$tool" AMERICAN/ --writekeys keys.txt
echo
echo "== tevtool --decompile AMERICAN.tev --out DECOMPILED"
"$tool" --decompile AMERICAN.tev --out DECOMPILED
echo
echo "== tevtool --list AMERICAN.tev"
"$tool" --list AMERICAN.tev
echo
for f in DECOMPILED/*.txt; do
    echo "== $f"
    cat "$f"
done

#!/bin/sh
# The tool's main job on the bundled example: compile the folder examples/AMERICAN into an
# archive, writing the key list, then decompile the archive into the folder DECOMPILED and
# list the archive's tables; then keep the archive in step with the game's second version.
set -e
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/build/demo"
rm -rf "$work"
mkdir -p "$work"
cp -R "$top/examples/AMERICAN" "$top/examples/AMERICAN_V2" "$top/examples/missions.txt" "$work/"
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

# The game's second version stands in for the reference, the first version's archive for the
# translation that must follow it. --compare ends with status 1 while they differ.
echo
echo "== tevtool AMERICAN_V2/ --writekeys keys.txt"
"$tool" AMERICAN_V2/ --writekeys keys.txt
echo
echo "== tevtool --compare AMERICAN_V2.tev AMERICAN.tev"
"$tool" --compare AMERICAN_V2.tev AMERICAN.tev || echo "(exit status $?)"
echo
echo "== tevtool --update AMERICAN_V2.tev AMERICAN.tev --out UPDATED"
"$tool" --update AMERICAN_V2.tev AMERICAN.tev --out UPDATED
echo
echo "== UPDATED/SHOP.txt"
cat UPDATED/SHOP.txt

#!/bin/sh
# The tool's main job on the bundled example: compile the folder examples/AMERICAN into an
# archive, writing the key list, then decompile the archive into the folder DECOMPILED and
# list the archive's tables; then keep the archive in step with the game's second version, and
# a translator's own sources with it.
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

# The translator's own sources: a copy of the first version stands in for a translation with
# one text translated and a note of the translator's. --since names the game's version the
# translation was made from, so the update marks the text the game changed since; the note and
# every other byte stay, and --check fails while a mark remains.
cp -R AMERICAN MYLANG
cat > MYLANG/SHOP.txt <<'TEXT'
{ The outfitter at the docks: upgrades for the airship }

[SHP_HI]
Willkommen, Kurier! Taler gegen Segeltuch, Segeltuch gegen Tempo.

{ Translator: prices are in thalers, as in the rest of the game }
[SHP_SAL]
Sturmsegel - 120 Taler

[SHP_ENG]
Brass Engine - 300 coins

[SHP_BYE]
Fair winds!
TEXT
echo
echo "== tevtool --update AMERICAN_V2.tev MYLANG/ --since AMERICAN.tev"
"$tool" --update AMERICAN_V2.tev MYLANG/ --since AMERICAN.tev
echo
echo "== MYLANG/SHOP.txt"
cat MYLANG/SHOP.txt
echo
echo "== tevtool --check MYLANG/"
"$tool" --check MYLANG/ || echo "(exit status $?)"

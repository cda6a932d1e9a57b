#!/bin/sh
# Packs the release from the two programs: dist/tevtool-VERSION-windows-x64.zip and
# dist/tevtool-VERSION-linux-x86_64.tar.gz, each with README.txt (the README's part for users),
# LICENSE and the example game with its key and mission lists, in a folder named like the
# package. Packed twice from the same programs, they are the same bytes: every entry carries
# the time SOURCE_DATE_EPOCH (the last commit's time when unset), owner 0 and a fixed mode,
# and the entries stand in byte order of their names.
# Usage: tools/dist.sh LINUX_TOOL WINDOWS_EXE OUT_DIR
set -eu
linux=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
exe=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
mkdir -p "$3"
out=$(cd "$3" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
version=$(cat "$top/VERSION")
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct)}
windows=tevtool-$version-windows-x64
linuxname=tevtool-$version-linux-x86_64
stage=$out/stage
rm -rf "$stage"
mkdir -p "$stage"

# One package's folder: the program, the documents (Windows: lines in CR LF), the example.
fill() {
    folder=$stage/$1
    mkdir -p "$folder"
    cp "$2" "$folder/$3"
    chmod 755 "$folder/$3"
    sh "$top/tools/readme-txt.sh" "$top/README.md" "$4" >"$folder/README.txt"
    if [ "$4" = crlf ]; then
        awk '{ sub(/\r$/, ""); printf "%s\r\n", $0 }' "$top/LICENSE" >"$folder/LICENSE"
    else
        cp "$top/LICENSE" "$folder/LICENSE"
    fi
    mkdir -p "$folder/examples"
    cp -R "$top/examples/AMERICAN" "$top/examples/AMERICAN_V2" "$top/examples/keys.txt" \
        "$top/examples/missions.txt" "$folder/examples/"
    find "$folder" -type d -exec chmod 755 {} +
    find "$folder" -type f ! -name "$3" -exec chmod 644 {} +
    find "$folder" -exec touch -h -d "@$epoch" {} +
}
fill "$windows" "$exe" tevtool.exe crlf
fill "$linuxname" "$linux" tevtool lf

rm -f "$out/$windows.zip" "$out/$linuxname.tar.gz"
# zip keeps local times: in UTC every machine writes the same; -X leaves out owners and the
# extra time fields.
(cd "$stage" && find "$windows" | LC_ALL=C sort | TZ=UTC zip -X -q -9 -@ "$out/$windows.zip")
(cd "$stage" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    --format=gnu -cf - "$linuxname" | gzip -9n >"$out/$linuxname.tar.gz")
rm -rf "$stage"
echo "$out/$windows.zip"
echo "$out/$linuxname.tar.gz"

#!/bin/sh
# The Windows build's check from a Linux machine: the unit tests that do not need the Linux
# layer run under wine64 (through CTest), then the bundled example goes through both builds,
# and the archive, the key list and the decompiled sources of the exe must equal the Linux
# tool's byte for byte, the "Decompiled:" date lines aside. Last, bad input must meet the same
# console messages and exit statuses on both.
# Usage: tools/test-windows.sh LINUX_TOOL WINDOWS_BUILD_DIR
set -eu
linux=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(cd "$2" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
exe=$build/tevtool.exe
prefix=$build/wineprefix
run_windows() {
    "$top/tools/wine-run.sh" "$prefix" "$exe" "$@"
}

# One wine server for the whole check, so that each start of a test costs a fraction of a
# second instead of a server start; it ends with the check. (One already running serves too.)
wineserver=$(command -v wineserver64 || echo /usr/lib/wine/wineserver64)
mkdir -p "$prefix"
WINEPREFIX=$prefix "$wineserver" -p 2>/dev/null || true
trap 'WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true' EXIT
# The first start makes the prefix (about 10 s), before any test is timed.
"$top/tools/wine-run.sh" "$prefix" cmd /c exit >/dev/null

echo "== unit tests under wine64"
(cd "$build" && ctest -j2 --output-on-failure)

work=$build/example
rm -rf "$work"
for side in linux windows; do
    mkdir -p "$work/$side"
    cp -R "$top/examples/AMERICAN" "$top/examples/missions.txt" "$work/$side/"
done

# Runs the tool of one side in its folder; its console output (banner line and Windows line
# ends taken out) in NAME.out, its exit status in NAME.status.
run_side() {
    side=$1
    name=$2
    shift 2
    status=0
    if [ "$side" = linux ]; then
        (cd "$work/$side" && "$linux" "$@" </dev/null >"$name.raw" 2>&1) || status=$?
    else
        (cd "$work/$side" && run_windows "$@" </dev/null >"$name.raw" 2>&1) || status=$?
    fi
    tr -d '\r' <"$work/$side/$name.raw" | sed 1d >"$work/$side/$name.out"
    echo "$status" >"$work/$side/$name.status"
}

run_both() {
    run_side linux "$@"
    run_side windows "$@"
}

failed=0
same() {
    if ! cmp -s "$work/linux/$1" "$work/windows/$1"; then
        echo "DIFFERENT: $1"
        diff "$work/linux/$1" "$work/windows/$1" | head -20 || true
        failed=1
    fi
}

echo "== the example: compile with --writekeys, decompile"
run_both compile AMERICAN/ --writekeys keys.txt
run_both decompile --decompile AMERICAN.tev --out DECOMPILED
same AMERICAN.tev
same keys.txt
(cd "$work/linux/DECOMPILED" && ls) >"$work/linux/decompiled.list"
(cd "$work/windows/DECOMPILED" && ls) >"$work/windows/decompiled.list"
same decompiled.list
for file in $(cat "$work/linux/decompiled.list"); do
    for side in linux windows; do
        grep -v '^{ Decompiled: ' "$work/$side/DECOMPILED/$file" >"$work/$side/$file.nodate"
    done
    same "$file.nodate"
done
for name in compile decompile; do
    same "$name.out"
    same "$name.status"
done

echo "== bad input: missing input, damaged archive, write failure, failed check"
for side in linux windows; do
    head -c 40 "$work/$side/AMERICAN.tev" >"$work/$side/DAMAGED.tev"
done
run_both missing --decompile NOSUCH.tev
run_both damaged --decompile DAMAGED.tev
run_both unwritable AMERICAN/ --out NOSUCHFOLDER/OUT.tev
run_both check --keys
for name in missing damaged unwritable check; do
    same "$name.out"
    same "$name.status"
done
# A failed check ends with status 3 where nobody can answer the report box.
[ "$(cat "$work/windows/check.status")" = 3 ] || { echo "a failed check did not end with 3"; failed=1; }

if [ "$failed" -ne 0 ]; then
    echo "== the Windows build differs from the Linux build"
    exit 1
fi
echo "== the Windows build does the same job as the Linux build"

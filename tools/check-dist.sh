#!/bin/sh
# CI's check of the release: `make dist` twice, in build folders of their own, must give the
# same bytes; the zip and the tarball hold exactly the expected files; the Linux program needs
# no C++ runtime beside it; the exe from the zip runs under wine64 (--version), waits for
# Enter at a console of its own after saying where its output went, and does not wait from a
# prompt or with its input redirected; `make install` into a DESTDIR puts the three files
# there and `make uninstall` takes every one away again.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
version=$(cat VERSION)
windows=tevtool-$version-windows-x64
linux=tevtool-$version-linux-x86_64
work=$top/build-dist-check
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

echo "== make dist, twice"
make dist
make dist DISTBUILD=build-dist-again DISTWINBUILD=build-dist-windows-again DIST="$work/again"
for package in "$windows.zip" "$linux.tar.gz"; do
    cmp "dist/$package" "$work/again/$package" || fail "$package differs between two builds"
done
rm -rf build-dist-again build-dist-windows-again "$work/again"

echo "== the packages' files"
expected_files() {
    printf '%s\n' "$1/" "$1/$2" "$1/LICENSE" "$1/README.txt" "$1/examples/" \
        "$1/examples/keys.txt" "$1/examples/missions.txt"
    for folder in AMERICAN AMERICAN_V2; do
        echo "$1/examples/$folder/"
        (cd examples && ls "$folder") | sed "s|^|$1/examples/$folder/|"
    done
}
expected_files "$windows" tevtool.exe | LC_ALL=C sort >"$work/zip.expected"
unzip -Z1 "dist/$windows.zip" | LC_ALL=C sort >"$work/zip.list"
diff "$work/zip.expected" "$work/zip.list" || fail "the zip's files"
expected_files "$linux" tevtool | LC_ALL=C sort >"$work/tar.expected"
tar -tzf "dist/$linux.tar.gz" | LC_ALL=C sort >"$work/tar.list"
diff "$work/tar.expected" "$work/tar.list" || fail "the tarball's files"
unzip -q "dist/$windows.zip" -d "$work"
tar -xzf "dist/$linux.tar.gz" -C "$work"
grep -q "$(printf '\r')\$" "$work/$windows/README.txt" || fail "README.txt of the zip is not CR LF"

echo "== the Linux program"
if readelf -d "$work/$linux/tevtool" | grep -E 'NEEDED.*(libstdc\+\+|libgcc_s)'; then
    fail "the Linux program needs the C++ runtime beside it"
fi
"$work/$linux/tevtool" --version </dev/null | grep -qx "tevtool $version" ||
    fail "the Linux program's --version"

echo "== the exe from the zip under wine64"
prefix=$top/build-windows/wineprefix
wineserver=$(command -v wineserver64 || echo /usr/lib/wine/wineserver64)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
mkdir -p "$prefix"
WINEPREFIX=$prefix "$wineserver" -p 2>/dev/null || true
trap 'WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true' EXIT
exe=$work/$windows/tevtool.exe
# Input redirected, as in a script: the version, no wait.
(cd "$work" && sh "$top/tools/wine-run.sh" "$prefix" "$exe" --version </dev/null) \
    >"$work/version.out" || fail "the exe's --version ended with status $?"
tr -d '\r' <"$work/version.out" | grep -qx "tevtool $version" || fail "the exe's --version"
grep -q "Press Enter" "$work/version.out" && fail "the exe waited with its input redirected"
# A console of its own (wine gives one to a program on a terminal), as for a folder dropped
# on the exe: where the archive went, then the wait for Enter. From a prompt (cmd) on the
# same console: no wait.
(cd "$work/$windows/examples" &&
    python3 "$top/tools/wine-console.py" --wait "$prefix" "$wine" "$exe" AMERICAN) \
    >"$work/dropped.out" || fail "the exe at a console of its own"
tr -d ' \r\n' <"$work/dropped.out" | grep -q "Wrote'.*examples.AMERICAN.tev'" ||
    fail "the exe did not say where the archive went"
(cd "$work" && python3 "$top/tools/wine-console.py" --no-wait "$prefix" "$wine" cmd /c \
    "$exe" --version) >"$work/prompt.out" || fail "the exe started from a prompt"
# A console of its own, but the input redirected: no wait.
(cd "$work" && python3 "$top/tools/wine-console.py" --redirected "$prefix" "$wine" "$exe" \
    --version) >"$work/redirected.out" || fail "the exe with its input redirected"
[ "$failed" -eq 0 ] || cat "$work/dropped.out" "$work/prompt.out" "$work/redirected.out"

echo "== make install and make uninstall"
make install DESTDIR="$work/root" PREFIX=/usr
for file in bin/tevtool share/man/man1/tevtool.1 share/bash-completion/completions/tevtool; do
    [ -f "$work/root/usr/$file" ] || fail "make install did not install $file"
done
"$work/root/usr/bin/tevtool" --version </dev/null | grep -qx "tevtool $version" ||
    fail "the installed tool's --version"
make uninstall DESTDIR="$work/root" PREFIX=/usr
left=$(find "$work/root" ! -type d)
[ -z "$left" ] || fail "make uninstall left $left"

if [ "$failed" -ne 0 ]; then
    exit 1
fi
rm -rf "$work"
echo "== the release packages are sound"

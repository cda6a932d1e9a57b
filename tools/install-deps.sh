#!/bin/sh
# Installs the Debian packages that the build and the tests need (GNU gettext among them, the
# tests' oracle), when any is missing; with
# the argument "bench" also those of the corpus benchmark (GNU gettext as the anchor, GNU time
# for the peak memory, python3 for the corpus), with "fuzz" clang and its runtime libraries
# (libFuzzer, the sanitizers), with "windows" the cross compiler, GoogleTest's sources
# and wine64 of the Windows build and its tests.
set -e
need=""
if [ "${1-}" = "bench" ]; then
    [ -x /usr/bin/time ] || need="$need time"
    command -v python3 >/dev/null 2>&1 || need="$need python3"
fi
if [ "${1-}" = "fuzz" ]; then
    command -v clang++ >/dev/null 2>&1 || need="$need clang"
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
        need="$need libclang-rt-dev"
fi
if [ "${1-}" = "windows" ]; then
    command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need="$need mingw-w64"
    [ -f /usr/src/googletest/googletest/CMakeLists.txt ] || need="$need googletest"
    command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] || need="$need wine64"
fi
command -v cmake >/dev/null 2>&1 || need="$need cmake"
# gettext's msgfmt is the oracle of the printf checks of translated texts.
command -v msgfmt >/dev/null 2>&1 || need="$need gettext"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v make >/dev/null 2>&1 || need="$need make"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
[ -f /usr/include/benchmark/benchmark.h ] || need="$need libbenchmark-dev"
[ -z "$need" ] && exit 0
echo "Installing:$need"
SUDO=""
[ "$(id -u)" = "0" ] || SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $need

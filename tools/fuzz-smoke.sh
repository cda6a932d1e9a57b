#!/bin/sh
# Runs every fuzz target for a while on a copy of its seed corpus and fails when one finds a
# crash, a sanitizer error, a leak or a broken check. The repository's corpora stay untouched;
# the inputs of a finding are kept in BUILD/fuzz-findings/. The targets write their scratch
# files below the run's own folder (in memory under /dev/shm when it can), so that even a
# target that dies on a finding leaves nothing behind.
# Usage: tools/fuzz-smoke.sh [BUILD] [SECONDS]   (defaults: build-fuzz, 60)
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
SECONDS_EACH=${2:-60}
TARGETS="ArchiveFuzz SourceFuzz KeyListFuzz MissionFuzz TextChecksFuzz PoFuzz UpdateFuzz"

BASE=${TMPDIR:-/tmp}
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    BASE=/dev/shm
fi
WORK=$(mktemp -d "$BASE/tevfuzz-smoke.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
mkdir -p "$WORK/scratch"
FINDINGS="$BUILD/fuzz-findings"
# A pointer to a returned function's locals passes the sanitizer unless it is asked to look.
ASAN_CHECKS=${ASAN_OPTIONS:-detect_stack_use_after_return=1}
failed=""
for target in $TARGETS; do
    mkdir -p "$WORK/$target/corpus"
    cp tests/fuzz/corpus/$target/* "$WORK/$target/corpus/"
    log="$WORK/$target/log.txt"
    if ASAN_OPTIONS=$ASAN_CHECKS TMPDIR="$WORK/scratch" "$BUILD/$target" -max_total_time="$SECONDS_EACH" -timeout=20 -print_final_stats=1 \
        -dict="tests/fuzz/$target.dict" -artifact_prefix="$WORK/$target/" \
        "$WORK/$target/corpus" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        cov=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | sed -n 's/.*\(cov: [0-9]* ft: [0-9]*\).*/\1/p')
        echo "$target: $runs runs, $cov, no finding"
    else
        echo "$target: FINDING"
        tail -n 40 "$log"
        mkdir -p "$FINDINGS"
        for artifact in "$WORK/$target"/crash-* "$WORK/$target"/leak-* "$WORK/$target"/timeout-* \
            "$WORK/$target"/oom-*; do
            [ -f "$artifact" ] && cp "$artifact" "$FINDINGS/$target-$(basename "$artifact")"
        done
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "Fuzz findings in:$failed (inputs in $FINDINGS)"
    exit 1
fi

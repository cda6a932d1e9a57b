#!/bin/sh
# Times the tool's three jobs on the team's corpus of real translations: compiling a folder of
# tables, decompiling the archive with the key list, and the same with --writekeys, next to
# the floor of the disk (cat and cp of the same bytes) and GNU gettext doing the same jobs.
# The harness checks every output it times.
# usage: bench/corpus_bench.sh TOOL WORK_DIR [run_bench.sh options, e.g. --sizes large]
# The harness is $TEV_BENCH_HARNESS, or shared/bench/run_bench.sh in a folder above this
# checkout. WORK_DIR takes the corpora, the outputs and the results.
set -e
tool=$1
work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
harness=${TEV_BENCH_HARNESS:-}
dir=$here
while [ -z "$harness" ] && [ "$dir" != "/" ]; do
    dir=$(dirname "$dir")
    if [ -f "$dir/shared/bench/run_bench.sh" ]; then
        harness=$dir/shared/bench/run_bench.sh
    fi
done
if [ -z "$harness" ] || [ ! -f "$harness" ]; then
    echo "corpus_bench: no shared/bench/run_bench.sh above $here; name it in TEV_BENCH_HARNESS" >&2
    exit 1
fi
mkdir -p "$work"
exec bash "$harness" --tool "$tool" --work "$work" "$@"

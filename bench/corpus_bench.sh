#!/bin/bash
# Times the tool on corpora of real translations that bench/make_corpus.py writes, next to
# the floor (cat of the same bytes) and GNU gettext doing the same jobs where it is
# installed, and then the shapes that once made it slow, each beside its plain shape:
#   keys     decompile with a key list that holds every name twice, in two letter cases
#   folder   decompile 200 tables into a folder that holds 20,000 other files
#   terminal compile with about 270,000 warnings with the output at a pseudo-terminal
#   long     compile and decompile one table of 20,000 texts of 1,023 characters (memory)
# usage: bench/corpus_bench.sh TOOL WORK_DIR [--sizes small,medium,large|NAME:T:K,...]
#                              [--runs N] [--shapes keys,folder,terminal,long]
# Each figure is the median wall time of N runs (bash's microsecond clock) and the peak
# memory of the last run (GNU time). Corpora are kept in WORK_DIR and reused.
set -eu
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
shift 2
sizes=small,medium,large
runs=3
shapes=keys,folder,terminal,long
while [ $# -gt 0 ]; do
    case $1 in
        --sizes) sizes=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --shapes) shapes=$2; shift 2 ;;
        *) echo "corpus_bench: unknown option $1" >&2; exit 1 ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
work=$(cd "$work" && pwd)
have_gettext=0
command -v msgfmt >/dev/null 2>&1 && command -v msgunfmt >/dev/null 2>&1 && have_gettext=1
gnu_time=""
[ -x /usr/bin/time ] && gnu_time=/usr/bin/time

# corpus NAME TABLES KEYS [make_corpus options]: the folder of that corpus, made once.
corpus() {
    local dir="$work/corpus/$1"
    local tables=$2 keys=$3
    shift 3
    if [ ! -f "$dir/manifest.json" ]; then
        echo "making corpus $dir" >&2
        rm -rf "$dir"
        python3 "$here/make_corpus.py" "$dir" --tables "$tables" --keys "$keys" "$@" >&2
    fi
    echo "$dir"
}

# measure LABEL PREP COMMAND: runs PREP (untimed) and COMMAND $runs times in the current
# folder; prints the label, the median wall seconds, the median processor seconds (user and
# system, steadier than the wall time on a shared machine) and the peak memory of the last
# run in MB. The median wall time goes to $work/last, the processor time to $work/last_cpu.
measure() {
    local label=$1 prep=$2 command=$3
    local times=() cpus=() rss=0 start end
    for _ in $(seq "$runs"); do
        eval "$prep"
        start=$EPOCHREALTIME
        if [ -n "$gnu_time" ]; then
            $gnu_time -f '%M %U %S' -o "$work/rss" bash -c "$command" </dev/null >/dev/null 2>&1 ||
                true
        else
            bash -c "$command" </dev/null >/dev/null 2>&1 || true
        fi
        end=$EPOCHREALTIME
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
        if [ -n "$gnu_time" ]; then
            rss=$(tail -n 1 "$work/rss" | cut -d' ' -f1)
            cpus+=("$(tail -n 1 "$work/rss" | awk '{print $2 + $3}')")
        else
            cpus+=(0)
        fi
    done
    local median cpu
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    printf '%-44s %8.3f s %8.2f s cpu %8.1f MB\n' "$label" "$median" "$cpu" \
        "$(awk -v k="$rss" 'BEGIN {print k / 1024}')"
    echo "$median" >"$work/last"
    echo "$cpu" >"$work/last_cpu"
}

# ratio TEXT A B: A / B.
ratio() {
    printf '%-44s %8.2fx\n' "  $1" "$(awk -v a="$2" -v b="$3" 'BEGIN {print (b > 0 ? a / b : 0)}')"
}

plain_size() {
    local name=$1 tables=$2 keys=$3
    local dir
    dir=$(corpus "$name" "$tables" "$keys")
    local run="$work/run/$name"
    rm -rf "$run" && mkdir -p "$run/tc" "$run/td"
    cd "$run"
    echo "== $name: $tables tables, $keys keys, $(du -sb "$dir/src" | cut -f1) bytes of sources"
    measure "cat floor" "" "cat '$dir'/src/*.txt"
    cd "$run/tc"
    measure "tevtool compile" "rm -rf BENCH BENCH.tev logs; cp -r '$dir/src' BENCH" "'$tool' BENCH/"
    local compile
    compile=$(cat "$work/last")
    cd "$run/td"
    cp "$run/tc/BENCH.tev" . && cp "$dir/keys.txt" .
    measure "tevtool decompile" "rm -rf BENCH logs" "'$tool' --decompile BENCH.tev"
    local decompile
    decompile=$(cat "$work/last")
    if [ "$have_gettext" = 1 ]; then
        cd "$run"
        measure "msgfmt, all tables in one .po" "" "msgfmt -o ALL.mo '$dir/po_all/ALL.po'"
        ratio "tevtool compile / msgfmt" "$compile" "$(cat "$work/last")"
        measure "msgunfmt, the one .mo" "" "msgunfmt -o unpo.po ALL.mo"
        ratio "tevtool decompile / msgunfmt" "$decompile" "$(cat "$work/last")"
    fi
}

# Every name twice, in two letter cases, against the clean list: 10 tables, 200,000 keys.
shape_keys() {
    local dir
    dir=$(corpus keys200k 10 200000)
    local run="$work/run/keys"
    rm -rf "$run" && mkdir -p "$run/compile" "$run/clean" "$run/twice"
    cd "$run/compile" && cp -r "$dir/src" BENCH && "$tool" BENCH/ >/dev/null </dev/null || true
    echo "== keys: 200,000 keys; clean key list against every name twice in two cases"
    cd "$run/clean" && cp "$run/compile/BENCH.tev" . && cp "$dir/keys.txt" .
    measure "decompile, clean key list" "rm -rf BENCH logs" "'$tool' --decompile BENCH.tev"
    local clean
    clean=$(cat "$work/last")
    local clean_cpu
    clean_cpu=$(cat "$work/last_cpu")
    cd "$run/twice" && cp "$run/compile/BENCH.tev" .
    { cat "$dir/keys.txt"; tr 'A-Z' 'a-z' <"$dir/keys.txt"; } >keys.txt
    measure "decompile, every name twice" "rm -rf BENCH logs" "'$tool' --decompile BENCH.tev"
    ratio "twice / clean (goal 1.3x at most)" "$(cat "$work/last")" "$clean"
    ratio "twice / clean, processor time" "$(cat "$work/last_cpu")" "$clean_cpu"
}

# 200 tables decompiled into an empty folder and into one of 20,000 other files.
shape_folder() {
    local dir
    dir=$(corpus folder200 200 20000)
    local run="$work/run/folder"
    rm -rf "$run" && mkdir -p "$run/compile" "$run/empty" "$run/crowded/BENCH"
    cd "$run/compile" && cp -r "$dir/src" BENCH && "$tool" BENCH/ >/dev/null </dev/null || true
    echo "== folder: 200 tables into an empty folder and into a folder of 20,000 files"
    cd "$run/empty" && cp "$run/compile/BENCH.tev" "$dir/keys.txt" .
    measure "decompile into an empty folder" "rm -rf BENCH logs" "'$tool' --decompile BENCH.tev"
    local empty
    empty=$(cat "$work/last")
    local empty_cpu
    empty_cpu=$(cat "$work/last_cpu")
    cd "$run/crowded" && cp "$run/compile/BENCH.tev" "$dir/keys.txt" .
    (cd BENCH && seq -f 'OTHER%05g.dat' 1 20000 | xargs touch)
    measure "decompile into a folder of 20,000 files" "rm -rf logs BENCH/*.txt BENCH/*.bak" \
        "'$tool' --decompile BENCH.tev"
    ratio "crowded / empty (goal 1.5x at most)" "$(cat "$work/last")" "$empty"
    ratio "crowded / empty, processor time" "$(cat "$work/last_cpu")" "$empty_cpu"
}

# The large corpus compiled with its warnings to a file and at a pseudo-terminal.
shape_terminal() {
    local dir
    dir=$(corpus large 200 400000)
    local run="$work/run/terminal"
    rm -rf "$run" && mkdir -p "$run"
    cd "$run"
    echo "== terminal: a compile with $(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['long_labels'])" "$dir/manifest.json") warnings"
    measure "compile, output to a file" "rm -rf BENCH BENCH.tev logs out.txt; cp -r '$dir/src' BENCH" \
        "'$tool' BENCH/ >out.txt"
    local file
    file=$(cat "$work/last")
    local file_cpu
    file_cpu=$(cat "$work/last_cpu")
    if command -v script >/dev/null 2>&1; then
        measure "compile at a pseudo-terminal" "rm -rf BENCH BENCH.tev logs; cp -r '$dir/src' BENCH" \
            "script -qec \"'$tool' BENCH/\" /dev/null >/dev/null"
        ratio "terminal / file (goal 1.3x at most)" "$(cat "$work/last")" "$file"
        ratio "terminal / file, processor time" "$(cat "$work/last_cpu")" "$file_cpu"
    fi
}

# One table of 20,000 texts of 1,023 characters: time and peak memory against gettext.
shape_long() {
    local dir
    dir=$(corpus long 1 20000 --long)
    local run="$work/run/long"
    rm -rf "$run" && mkdir -p "$run/tc" "$run/td"
    echo "== long: one table of 20,000 texts of 1,023 characters"
    cd "$run/tc"
    measure "tevtool compile" "rm -rf BENCH BENCH.tev logs; cp -r '$dir/src' BENCH" "'$tool' BENCH/"
    cd "$run/td" && cp "$run/tc/BENCH.tev" "$dir/keys.txt" .
    measure "tevtool decompile" "rm -rf BENCH logs" "'$tool' --decompile BENCH.tev"
    if [ "$have_gettext" = 1 ]; then
        cd "$run"
        measure "msgfmt" "" "msgfmt -o ALL.mo '$dir/po_all/ALL.po'"
        measure "msgunfmt" "" "msgunfmt -o unpo.po ALL.mo"
    fi
}

[ "$have_gettext" = 1 ] || echo "GNU gettext is not installed: no msgfmt/msgunfmt rows" >&2
IFS=, read -r -a size_list <<<"$sizes"
for size in "${size_list[@]}"; do
    case $size in
        small) plain_size small 1 5000 ;;
        medium) plain_size medium 50 50000 ;;
        large) plain_size large 200 400000 ;;
        *:*:*) IFS=: read -r name tables keys <<<"$size"; plain_size "$name" "$tables" "$keys" ;;
        *) echo "corpus_bench: unknown size $size" >&2; exit 1 ;;
    esac
done
IFS=, read -r -a shape_list <<<"$shapes"
for shape in "${shape_list[@]}"; do
    "shape_$shape"
done

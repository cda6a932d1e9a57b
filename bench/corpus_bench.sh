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
# Each figure is the median wall and processor time of N runs and the peak memory of the last
# run; a shape and its plain form run by turns, and their ratio is the median of the ratios
# of the runs made side by side. Corpora are kept in WORK_DIR and reused.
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
gnu_time=""
[ -x /usr/bin/time ] && gnu_time=/usr/bin/time
have_gettext=0
command -v msgfmt >/dev/null 2>&1 && command -v msgunfmt >/dev/null 2>&1 && have_gettext=1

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

# median: the median of the numbers on standard input.
median() {
    sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# report LABEL WALLS CPUS KB: one figure line, medians of the runs' wall and processor seconds
# and the peak memory of the last run; the medians also go to $work/last and $work/last_cpu.
report() {
    local wall cpu
    wall=$(tr ' ' '\n' <<<"$2" | median)
    cpu=$(tr ' ' '\n' <<<"$3" | median)
    printf '%-44s %8.3f s %8.3f s cpu %8.1f MB\n' "$1" "$wall" "$cpu" \
        "$(awk -v k="$4" 'BEGIN {print k / 1024}')"
    echo "$wall" >"$work/last"
    echo "$cpu" >"$work/last_cpu"
}

# run_timed COMMAND: runs the command once, its input and output at /dev/null unless it sets
# its own, and prints its wall seconds (bash's microsecond clock), its processor seconds
# (user and system of every process it waited for, from the subshell's times, in
# milliseconds) and its peak memory in KB (GNU time; 0 without it).
run_timed() {
    (
        start=$EPOCHREALTIME
        if [ -n "$gnu_time" ]; then
            $gnu_time -f '%M' -o "$work/rss" bash -c "$1" </dev/null >/dev/null 2>&1 || true
        else
            bash -c "$1" </dev/null >/dev/null 2>&1 || true
        fi
        end=$EPOCHREALTIME
        kb=0
        [ -n "$gnu_time" ] && kb=$(tail -n 1 "$work/rss")
        # times in this subshell itself: a pipe or $( ) would ask a new process.
        times >"$work/times"
        tail -n 1 "$work/times" | awk -v a="$start" -v b="$end" -v kb="$kb" '
            function seconds(t) { sub(/s$/, "", t); split(t, p, "m"); return p[1] * 60 + p[2] }
            { print b - a, seconds($1) + seconds($2), kb }'
    )
}

# measure LABEL PREP COMMAND: runs PREP (untimed) and COMMAND $runs times in the current
# folder and reports them.
measure() {
    local label=$1 prep=$2 command=$3
    local walls="" cpus="" wall cpu kb=0
    for _ in $(seq "$runs"); do
        eval "$prep"
        read -r wall cpu kb < <(run_timed "$command")
        walls="$walls $wall"
        cpus="$cpus $cpu"
    done
    report "$label" "$walls" "$cpus" "$kb"
}

# measure_pair GOAL LABEL_A DIR_A PREP_A COMMAND_A LABEL_B DIR_B PREP_B COMMAND_B: a shape
# against its plain form. The two run by turns, so that a machine that slows down for a while
# slows both; each is reported as measure reports it, and then the median of the ratios B / A
# of the runs made side by side, of wall and of processor time.
measure_pair() {
    local goal=$1
    local label_a=$2 dir_a=$3 prep_a=$4 command_a=$5
    local label_b=$6 dir_b=$7 prep_b=$8 command_b=$9
    local walls_a="" cpus_a="" walls_b="" cpus_b="" ratios="" cpu_ratios=""
    local wall_a cpu_a kb_a=0 wall_b cpu_b kb_b=0
    for _ in $(seq "$runs"); do
        cd "$dir_a" && eval "$prep_a"
        read -r wall_a cpu_a kb_a < <(run_timed "$command_a")
        cd "$dir_b" && eval "$prep_b"
        read -r wall_b cpu_b kb_b < <(run_timed "$command_b")
        walls_a="$walls_a $wall_a"
        cpus_a="$cpus_a $cpu_a"
        walls_b="$walls_b $wall_b"
        cpus_b="$cpus_b $cpu_b"
        ratios="$ratios $(awk -v a="$wall_b" -v b="$wall_a" 'BEGIN {print (b > 0 ? a / b : 0)}')"
        cpu_ratios="$cpu_ratios $(awk -v a="$cpu_b" -v b="$cpu_a" 'BEGIN {print (b > 0 ? a / b : 0)}')"
    done
    report "$label_a" "$walls_a" "$cpus_a" "$kb_a"
    report "$label_b" "$walls_b" "$cpus_b" "$kb_b"
    printf '%-44s %8.2fx\n' "  $goal" "$(tr ' ' '\n' <<<"$ratios" | median)"
    printf '%-44s %8.2fx\n' "  the same, processor time" "$(tr ' ' '\n' <<<"$cpu_ratios" | median)"
}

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
    cd "$run/twice" && cp "$run/compile/BENCH.tev" .
    { cat "$dir/keys.txt"; tr 'A-Z' 'a-z' <"$dir/keys.txt"; } >keys.txt
    measure_pair "twice / clean (goal 1.3x at most)" \
        "decompile, clean key list" "$run/clean" "rm -rf BENCH logs" "'$tool' --decompile BENCH.tev" \
        "decompile, every name twice" "$run/twice" "rm -rf BENCH logs" "'$tool' --decompile BENCH.tev"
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
    cd "$run/crowded" && cp "$run/compile/BENCH.tev" "$dir/keys.txt" .
    (cd BENCH && seq -f 'OTHER%05g.dat' 1 20000 | xargs touch)
    measure_pair "crowded / empty (goal 1.5x at most)" \
        "decompile into an empty folder" "$run/empty" "rm -rf BENCH logs" \
        "'$tool' --decompile BENCH.tev" \
        "decompile into a folder of 20,000 files" "$run/crowded" \
        "rm -rf logs BENCH/*.txt BENCH/*.bak" "'$tool' --decompile BENCH.tev"
}

# The large corpus compiled with its warnings to a file and at a pseudo-terminal.
shape_terminal() {
    local dir
    dir=$(corpus large 200 400000)
    local run="$work/run/terminal"
    rm -rf "$run" && mkdir -p "$run"
    cd "$run"
    echo "== terminal: a compile with $(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['long_labels'])" "$dir/manifest.json") warnings"
    local prep="rm -rf BENCH BENCH.tev logs out.txt; cp -r '$dir/src' BENCH"
    if command -v script >/dev/null 2>&1; then
        measure_pair "terminal / file (goal 1.3x at most)" \
            "compile, output to a file" "$run" "$prep" "'$tool' BENCH/ >out.txt" \
            "compile at a pseudo-terminal" "$run" "$prep" \
            "script -qec \"'$tool' BENCH/\" /dev/null >/dev/null"
    else
        measure "compile, output to a file" "$prep" "'$tool' BENCH/ >out.txt"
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

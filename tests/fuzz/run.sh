#!/bin/sh
# Runs every fuzz target of a fuzz build for a fixed time.
#   sh tests/fuzz/run.sh BUILD SECONDS [TARGET...]
# SECONDS is the time of one target: the whole run takes about SECONDS times
# the number of targets, as if they ran one after another, but the targets
# run side by side on up to FUZZ_JOBS cores (default: all of them) and each
# gets its share of that whole time (with as many cores as targets, all of it).
# Each target starts from its seed corpus (tests/fuzz/corpus/<reader>/, read
# only) and the inputs it found in earlier runs (BUILD/fuzz-corpus/<reader>/).
# A crash, a sanitizer report, a leak, a hang of more than 10 s on one input or
# a run out of memory fails the target; the input is kept as
# BUILD/fuzz-artifacts/<reader>-crash-... and the report is printed.
set -u
build=${1:?build directory}
seconds=${2:-60}
shift 2 || shift $#
here=$(cd "$(dirname "$0")" && pwd)
# Absolute paths: a target may change its current directory.
build=$(cd "$build" && pwd) || exit 1
bin="$build/bin"

targets="$*"
if [ -z "$targets" ]; then
    for t in "$bin"/fuzz_*; do [ -x "$t" ] && targets="$targets $(basename "$t")"; done
fi
if [ -z "$targets" ]; then
    echo "no fuzz targets in $bin" >&2
    exit 1
fi

total=$(echo $targets | wc -w)
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
[ "$jobs" -gt "$total" ] && jobs=$total
# The targets go in waves of `jobs`; each wave has an equal part of the whole time.
waves=$(( (total + jobs - 1) / jobs ))
each=$(( seconds * total / waves ))
echo "fuzzing $total targets, $jobs at a time, $each s each (about $((seconds * total)) s in all)"

mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"

# One target in the background; its exit status goes to its .rc file.
start() {
    reader=${1#fuzz_}
    seeds="$here/corpus/$reader"
    work="$build/fuzz-corpus/$reader"
    log="$build/fuzz-logs/$reader.log"
    mkdir -p "$work"
    rm -f "$log.rc"
    dict=""
    [ -f "$here/$reader.dict" ] && dict="-dict=$here/$reader.dict"
    (
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$bin/$1" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$build/fuzz-artifacts/$reader-" $dict "$work" "$seeds" >"$log" 2>&1
        echo $? >"$log.rc"
    ) &
}

running=0
for target in $targets; do
    start "$target"
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

clean=0
failed=""
for target in $targets; do
    reader=${target#fuzz_}
    log="$build/fuzz-logs/$reader.log"
    rc=$(cat "$log.rc" 2>/dev/null || echo 1)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$rc" -eq 0 ]; then
        clean=$((clean + 1))
        echo "fuzz $reader: clean after ${runs:-?} inputs in ${each} s"
    else
        failed="$failed $reader"
        echo "fuzz $reader: FAILED (exit $rc); report from $log:"
        grep -n -E 'ERROR|SUMMARY|runtime error|Test unit written|deadly signal|timeout|out-of-memory' "$log" | head -n 20
        sed -n '/^==[0-9]*==ERROR/,/^SUMMARY/p' "$log" | head -n 60
    fi
done
if [ -n "$failed" ]; then
    echo "fuzzing: $clean of $total targets clean; failed:$failed"
    exit 1
fi
echo "fuzzing: all $total targets clean"

#!/bin/sh
# run.sh — runs libFuzzer targets for FUZZ_SECONDS (5 unless set) each on a fresh copy of their seeds and prints what they did.
#   tests/fuzz/run.sh BUILD_DIR [NAME...]      (NAME: settings, datafile, script; all three by default)
# Fails on any crash, leak, sanitizer report or mismatch; the input that
# did it is left in BUILD_DIR/fuzz-out/NAME/.
set -u
build=$(cd "$1" && pwd)
shift
seconds=${FUZZ_SECONDS:-5}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
[ $# -gt 0 ] || set -- settings datafile script
failed=0
for name in "$@"; do
    out="$build/fuzz-out/$name"
    rm -rf "$out"
    mkdir -p "$out/corpus"
    seeds="$here/corpus/$name"
    maxlen=4096
    if [ "$name" = datafile ]; then
        seeds="$seeds $source_dir/data"  # the shipped files themselves
        maxlen=262144
    fi
    # The target's own stdout and stderr are closed: libFuzzer and the
    # sanitizers report on a copy of stderr of their own.
    "$build/tests/fuzz/fuzz_$name" "$out/corpus" $seeds -max_total_time="$seconds" -max_len=$maxlen \
        -timeout=20 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$out/" >"$out/log" 2>&1
    status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/log")
    if [ $status -eq 0 ]; then
        echo "fuzz $name: ${runs:-?} executions in ${seconds} s (${speed:-?}/s), no failure"
    else
        echo "fuzz $name: FAILED (status $status) after ${runs:-?} executions; see $out/log:"
        grep -E "ERROR|mismatch|SUMMARY|Test unit written" "$out/log" | head -20
        failed=1
    fi
done
exit $failed

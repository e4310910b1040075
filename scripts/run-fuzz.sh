#!/bin/sh
# Runs each fuzz target for a set time on a copy of its committed seed corpus, and prints one
# summary line per target. Usage: run-fuzz.sh BUILD_DIR SECONDS_PER_TARGET
set -eu
build=$1
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in frame_store playback kdeglobals portal_answers; do
    work="$build/corpus/$target"
    mkdir -p "$work"
    log="$build/$target.log"
    # New inputs go to the work corpus; the committed seeds are only read.
    if "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/${target}-" \
        "$work" "$top/tests/fuzz/corpus/$target" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 40 "$log"
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    corpus=$(ls "$work" | wc -l)
    echo "fuzz $target: $result, $runs executions in ${seconds} s, work corpus $corpus inputs"
done
exit $status

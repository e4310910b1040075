#!/bin/sh
# Runs end-to-end suites again and again with one core kept busy by a competing process, as on a
# shared CI machine, then prints each test's passes and failures in one table. Exits 1 if any
# test failed (or a suite reported no test at all), 2 on a usage error.
#
# Usage: stress.sh RUNS LOG_DIR SUITE...
#   SUITE is NAME=COMMAND, COMMAND a shell command whose output names each test's outcome the way
#   CTest ("Test #3: Name ... Passed"), GoogleTest ("[       OK ] Name (5 ms)") or Python's
#   unittest ("test_name (module.Class.test_name) ... ok") print it.
set -eu
if [ $# -lt 3 ]; then
    echo "usage: stress.sh RUNS LOG_DIR NAME=COMMAND..." >&2
    exit 2
fi
runs=$1
logs=$2
shift 2
case $runs in '' | *[!0-9]*) echo "stress.sh: RUNS must be a whole number, not '$runs'" >&2; exit 2 ;; esac
mkdir -p "$logs"
rm -f "$logs"/*.log
: >"$logs/outcomes"

# The competitor: a shell spinning on one core for as long as the runs last, ended by its id.
sh -c 'while :; do :; done' &
busy=$!
trap 'kill "$busy" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

run=1
while [ "$run" -le "$runs" ]; do
    for suite in "$@"; do
        name=${suite%%=*}
        command=${suite#*=}
        log="$logs/$name-$run.log"
        echo "stress: run $run of $runs: $name" >&2
        status=0
        sh -c "$command" >"$log" 2>&1 || status=$?
        before=$(wc -l <"$logs/outcomes")
        # One line per test: "suite test outcome log".
        awk -v suite="$name" -v log_file="$log" '
            function judge(text) {
                outcome = text ~ /^ok$/ ? "passed" : text ~ /^skipped/ ? "skipped" : text ~ /^(FAIL|ERROR)$/ ? "failed" : ""
                if (outcome != "") { print suite, pending, outcome, log_file; pending = "" }
            }
            # CTest: "  3/45 Test  #3: Suite.Name ......   Passed    1.23 sec", "***Failed", "***Skipped".
            / Test +#[0-9]+: / {
                test = $0; sub(/.* Test +#[0-9]+: /, "", test); sub(/ .*/, "", test)
                outcome = $0 ~ /Skipped/ ? "skipped" : $0 ~ /\*\*\*|Not Run/ ? "failed" : $0 ~ /Passed/ ? "passed" : ""
                if (outcome != "") print suite, test, outcome, log_file
                next
            }
            # GoogleTest run directly: the outcome lines with a time (the summary repeats the failed).
            /^\[ +(OK|FAILED|SKIPPED) +\] .* \([0-9]+ ms\)$/ {
                outcome = $0 ~ /FAILED/ ? "failed" : $0 ~ /SKIPPED/ ? "skipped" : "passed"
                test = $0; sub(/^\[[^]]*\] /, "", test); sub(/ .*/, "", test)
                print suite, test, outcome, log_file
                next
            }
            # unittest, verbose: "test_name (module.Class.test_name) ... ok", the outcome on a
            # line of its own when the test wrote something in between.
            /^test[^ ]* \([^)]*\) \.\.\. / {
                pending = $2; gsub(/[()]/, "", pending); sub(/^__main__\./, "", pending)
                rest = $0; sub(/^[^ ]* [^ ]* \.\.\. /, "", rest)
                judge(rest)
                next
            }
            pending != "" { judge($0) }
        ' "$log" >>"$logs/outcomes"
        # A suite that reported no test, or failed with no failed test to show for it (it ended
        # early, say), counts as a failure of its own.
        this_run=$(tail -n +"$((before + 1))" "$logs/outcomes")
        if [ -z "$this_run" ]; then
            echo "$name (no-test-reported) failed $log" >>"$logs/outcomes"
        elif [ "$status" -ne 0 ] && ! printf '%s\n' "$this_run" | grep -q " failed "; then
            echo "$name (suite-ended-with-status-$status) failed $log" >>"$logs/outcomes"
        fi
    done
    run=$((run + 1))
done

echo
echo "$runs runs with one core kept busy; each test's passes and failures (logs of failed runs in $logs):"
echo
echo "| suite | test | passed | failed | skipped |"
echo "|---|---|---|---|---|"
awk '
    { key = $1 " | " $2; if (!(key in seen)) { seen[key] = 1; order[++n] = key } count[key, $3]++ }
    END {
        for (i = 1; i <= n; i++) {
            k = order[i]
            printf "| %s | %d | %d | %d |\n", k, count[k, "passed"], count[k, "failed"], count[k, "skipped"]
        }
    }
' "$logs/outcomes"
failed=$(awk '$3 == "failed"' "$logs/outcomes")
if [ -n "$failed" ]; then
    echo
    echo "Failed:"
    echo "$failed" | awk '{ print "  " $1 " " $2 " (" $4 ")" }'
    exit 1
fi
echo
echo "stress: every test passed every time"

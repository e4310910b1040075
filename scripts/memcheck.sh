#!/bin/sh
# Runs the viewer under valgrind's memcheck in an Xvfb of its own for a few seconds (the X11
# window layer, shared memory included), then ends it with Escape as an operator would. Fails
# on any invalid read or write, use of uninitialised memory, or memory leaked.
# Usage: memcheck.sh VIEWER [SECONDS]
set -u
viewer=$1
seconds=${2:-10}
log=$(mktemp)
export viewer seconds log
sh "$(dirname "$0")/with-xvfb.sh" sh -c '
    valgrind --tool=memcheck --leak-check=full \
        --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
        --error-exitcode=99 --log-file="$log" "$viewer" &
    pid=$!
    sleep "$seconds"
    xdotool key Escape
    # Should Escape go astray, the run fails rather than hangs.
    (sleep 60; kill "$pid") >/dev/null 2>&1 &
    wait "$pid"'
status=$?
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|All heap blocks' "$log" | sed 's/^==[0-9]*== */memcheck: /'
if [ "$status" -ne 0 ]; then
    cat "$log"
    echo "memcheck: FAILED (viewer exit status $status)"
    rm -f "$log"
    exit 1
fi
rm -f "$log"
echo "memcheck: ok"

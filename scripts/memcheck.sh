#!/bin/sh
# Runs the viewer headless (SDL's dummy video driver) under valgrind's memcheck for a few
# seconds, then asks it to end as a window manager's close would (SIGTERM becomes SDL's quit
# event). Fails on any invalid read or write, use of uninitialised memory, or memory leaked.
# Usage: memcheck.sh VIEWER [SECONDS]
set -u
viewer=$1
seconds=${2:-10}
log=$(mktemp)
SDL_VIDEODRIVER=dummy valgrind --tool=memcheck --leak-check=full \
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
    --error-exitcode=99 --log-file="$log" "$viewer" &
pid=$!
sleep "$seconds"
kill -TERM "$pid"
wait "$pid"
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

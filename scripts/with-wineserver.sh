#!/bin/sh
# Runs a command with one wine server, and wine's own services, already up for every Windows
# program it starts, then ends them. Left to itself each wine program starts a server and the
# services, which hold its output open until they end a few seconds after it: a test runner
# then waits that long for every test, and the next test's program can meet a server on its
# way out.
# Usage: with-wineserver.sh COMMAND [ARGS...], with WINEPREFIX and DISPLAY set.
set -eu
wineserver -k 2>/dev/null || true
# Ended however this script ends, so that no server outlives the display it serves.
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p
wineboot </dev/null >/dev/null 2>&1
"$@"

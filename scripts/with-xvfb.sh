#!/bin/sh
# Runs a command with DISPLAY set to an Xvfb of its own on a free display, then ends the server.
# Usage: with-xvfb.sh COMMAND [ARGS...]; XVFB_SCREEN (WIDTHxHEIGHTxDEPTH) sets the screen.
set -eu
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
read -r number <"$fifo"
rm -f "$fifo"
status=0
DISPLAY=":$number" "$@" || status=$?
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
exit "$status"

#!/bin/sh
# Starts the viewer, or says plainly why it cannot be started.
viewer=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "kerrowind needs a graphical display: no DISPLAY is set (run it from a desktop session, or under Xvfb)." >&2
    exit 1
fi
exec "$viewer"

#!/bin/sh
# Installs Lighthouse for the web benchmark from npm, at the versions bench/lighthouse pins
# (package-lock.json), into CACHE/lighthouse; nothing when they are already there.
# Usage: lighthouse-deps.sh CACHE
set -eu
command -v npm >/dev/null 2>&1 || sh "$(dirname "$0")/install-deps.sh" nodejs npm
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$1/lighthouse"
mkdir -p "$dir"
if cmp -s "$here/bench/lighthouse/package-lock.json" "$dir/package-lock.json" && [ -x "$dir/node_modules/.bin/lighthouse" ]; then
    exit 0
fi
cp "$here/bench/lighthouse/package.json" "$here/bench/lighthouse/package-lock.json" "$dir/"
(cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)

#!/bin/sh
# The Windows build's figures for `make bench`: the cold cross-build of its dependencies (from
# the source packages already fetched, so only building is timed), the size of kerrowind.exe
# stripped as the installer ships it, and frame 0 on screen under wine, alternated with any
# earlier builds' .exe named after it.
# Usage: bench-windows.sh WINDOWS_CACHE TOOLCHAIN_FILE KERROWIND_EXE VIEWER_BENCH [EARLIER_EXE...]
set -eu
cache=$1
toolchain=$2
exe=$3
viewer_bench=$4
shift 4
cold=$(mktemp -d)
trap 'rm -rf "$cold"' EXIT
mkdir -p "$cold/src"
cp "$cache"/src/* "$cold/src/"
start=$(date +%s.%N)
sh "$(dirname "$0")/windows-deps.sh" "$cold" "$toolchain" >/dev/null
end=$(date +%s.%N)
x86_64-w64-mingw32-strip -o "$cold/kerrowind.exe" "$exe"
bytes=$(stat -c %s "$cold/kerrowind.exe")
# A ceiling against growth: the frames (0.30 MB) and the decoder (0.74 MB) are most of it.
verdict=$(awk -v b="$bytes" 'BEGIN { print (b <= 1.4 * 1048576) ? "met" : "MISSED" }')
printf '\nWindows build\n\n| figure | measured | budget |\n|---|---|---|\n'
awk -v s="$start" -v e="$end" 'BEGIN { printf "| cold cross-build of the dependencies (libjpeg-turbo, GoogleTest) | %.0f s | - |\n", e - s }'
awk -v b="$bytes" -v v="$verdict" 'BEGIN { printf "| kerrowind.exe, stripped | %.2f MB (%d bytes) | <= 1.4 MB: %s |\n", b / 1048576, b, v }'
"$viewer_bench" wine 5 "$exe" "$@"

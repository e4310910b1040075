#!/bin/sh
# Checks that a release reproduces: makes it twice from two clones of the commit checked out,
# at different paths, the second a minute later with another time zone, locale, umask and host
# name, and compares every artifact. Where any differ, diffoscope shows how, and the check fails;
# where none do, the files are checked as their users meet them (check-release.sh).
# Usage: release-check.sh WINDOWS_CACHE WEB_CACHE   (from the top of the checkout;
# `make release-check`)
set -eu
windows_cache=$1
web_cache=$2
top=$(pwd)
base=$(mktemp -d /tmp/kerrowind-release-check-XXXXXX)
first="$base/first/kerrowind"
second="$base/second/another/folder/kerrowind-elsewhere"
release() { make -C "$1" --no-print-directory release WINDOWS_CACHE="$windows_cache" WEB_CACHE="$web_cache"; }

git clone -q "$top" "$first"
(cd "$first" && TZ=UTC LC_ALL=C.UTF-8 release "$first") >"$base/first.log" 2>&1 ||
    { tail -20 "$base/first.log"; echo "release check: the first release failed ($base/first.log)"; exit 1; }
sleep 60
# umask 077 from the clone on, so every file the second build starts from is its user's alone.
(
    umask 077
    git clone -q "$top" "$second"
    cd "$second"
    export TZ=Pacific/Chatham LC_ALL=C LANG=C
    # Another host name where the system lets this user have a namespace of its own.
    if unshare --uts true 2>/dev/null; then
        unshare --uts sh -c 'hostname kerrowind-elsewhere && make --no-print-directory release WINDOWS_CACHE="$1" WEB_CACHE="$2"' \
            sh "$windows_cache" "$web_cache"
    else
        release "$second"
    fi
) >"$base/second.log" 2>&1 ||
    { tail -20 "$base/second.log"; echo "release check: the second release failed ($base/second.log)"; exit 1; }

echo "first:  $first/dist"
cat "$first/dist/SHA256SUMS"
if cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"; then
    (cd "$second/dist" && sha256sum -c --quiet SHA256SUMS)
    echo "release check: both releases are the same, bit for bit"
    (cd "$first" && sh scripts/check-release.sh "$first/dist")
    rm -rf "$base"
    exit 0
fi
echo "second: $second/dist"
cat "$second/dist/SHA256SUMS"
for file in "$first"/dist/kerrowind*; do
    name=$(basename "$file")
    cmp -s "$file" "$second/dist/$name" && continue
    echo "release check: $name differs:"
    diffoscope --text - "$file" "$second/dist/$name" || true
done
echo "release check: the releases differ (both kept under $base)"
exit 1

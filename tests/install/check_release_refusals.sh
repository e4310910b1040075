#!/bin/sh
# `make release` refuses what it must not release, in one line and with no dist/: a tree with
# changes that are not committed (a changed file, a new one), a version with no changelog entry,
# and a VERSION that holds no version. Each case in a clone of its own, from the commit checked
# out; none gets as far as building. Skipped (77) where there is no git checkout.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "no git checkout: nothing to release"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# refused NAME SETUP EXPECTED: in a fresh clone, SETUP runs, then the release must fail with
# one line that contains EXPECTED and leave no dist/.
refused() {
    clone="$work/$1"
    git clone -q "$top" "$clone"
    (cd "$clone" && eval "$2")
    status=0
    (cd "$clone" && sh scripts/release.sh unused unused) >"$work/$1.out" 2>"$work/$1.err" || status=$?
    lines=$(wc -l <"$work/$1.err")
    if [ "$status" -eq 0 ] || [ "$lines" -ne 1 ] || ! grep -q "$3" "$work/$1.err" || [ -e "$clone/dist" ]; then
        echo "$1: status $status, with no dist/ expected and one line saying \"$3\"; it said:"
        cat "$work/$1.err"
        failures=$((failures + 1))
    fi
}
commit() { git -c user.name=test -c user.email=test@example.org commit -qam "$1"; }

refused changed-file 'echo more >>README.md' 'not committed'
refused new-file 'echo new >new-file.txt' 'not committed'
refused no-changelog-entry 'echo 9.9.9 >VERSION && commit "9.9.9"' 'CHANGELOG.md has no entry for 9.9.9'
refused no-version 'echo next >VERSION && commit "next"' 'VERSION holds no version'
[ "$failures" -eq 0 ] && echo "release refusals: ok"

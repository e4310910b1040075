#!/bin/sh
# Makes a release of the commit checked out, into dist/: the Debian packages for amd64 and arm64,
# the Windows installer, the web page's folder and the source, each named with the version in
# VERSION, and SHA256SUMS over them. The same commit gives the same bytes on any machine: every date is the
# last commit's (SOURCE_DATE_EPOCH), archives hold their members sorted with fixed owners,
# modes and times, and nothing records where or when it was built.
# Usage: release.sh WINDOWS_CACHE WEB_CACHE   (from the top of the checkout; `make release`)
set -eu
windows_cache=$1
web_cache=$2
fail() { echo "release: $*" >&2; exit 1; }

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || fail "a release is made from a git checkout"
changes=$(git status --porcelain --untracked-files=normal)
[ -z "$changes" ] || fail "the tree has changes that are not committed (git status lists them); a release is made from a commit"
version=$(head -n 1 VERSION)
printf '%s' "$version" | grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+$' || fail "VERSION holds no version (MAJOR.MINOR.PATCH): '$version'"
grep -Eq "^## \[$version\] - [0-9]{4}-[0-9]{2}-[0-9]{2}\$" CHANGELOG.md ||
    fail "CHANGELOG.md has no entry for $version (a heading '## [$version] - YYYY-MM-DD')"

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
top=$(pwd)
work="$top/build-release"
dist="$top/dist"
rm -rf "$work" "$dist"
mkdir -p "$work" "$dist"

# Archive members in name order, owned by root, their times the commit's, their modes set here
# rather than by whoever's umask made them.
normalise() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -perm /111 -exec chmod 0755 {} +
    find "$1" -type f ! -perm /111 -exec chmod 0644 {} +
}
tar_gz() {  # tar_gz ARCHIVE FOLDER_TO_PACK TOP_FOLDER_NAME
    tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
        --transform "s|^\\.|$3|" -C "$2" -cf - . | gzip -9 -n >"$1"
}

# The Debian package for this machine's amd64 and, cross-compiled, for arm64.
debian_package() {  # debian_package ARCH [CMAKE_ARGUMENT ...]
    arch=$1
    shift
    echo "release: the Debian package for $arch"
    cmake -S . -B "$work/linux-$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKERROWIND_BUILD_TESTS=OFF "$@" >/dev/null
    cmake --build "$work/linux-$arch"
    (cd "$work/linux-$arch" && cpack -G DEB >/dev/null)
    # dpkg-deb packs again what CPack made: its files sorted, owned by root, no newer than the
    # commit, and the package's own members dated by it.
    dpkg-deb -R "$work/linux-$arch"/kerrowind_*.deb "$work/deb-$arch"
    # Hardened as Debian's own packages are, every program and module of it.
    compiler=$(sed -n 's/^CMAKE_C_COMPILER:[A-Z]*=//p' "$work/linux-$arch/CMakeCache.txt")
    sh scripts/check-hardening.sh --compile-commands "$work/linux-$arch/compile_commands.json" \
        --start-file "$("$compiler" -print-file-name=Scrt1.o)" \
        "$work/deb-$arch/usr/bin/kerrowind" "$work/deb-$arch"/usr/lib/*/kerrowind/*.so >/dev/null
    normalise "$work/deb-$arch"
    dpkg-deb --root-owner-group -Zxz --build "$work/deb-$arch" "$dist/kerrowind_${version}_$arch.deb" >/dev/null
}
debian_package amd64
debian_package arm64 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake"

echo "release: the Windows installer"
sh scripts/windows-deps.sh "$windows_cache" "$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake -S . -B "$work/windows" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKERROWIND_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DKERROWIND_WINDOWS_PREFIX="$windows_cache/prefix" >/dev/null
cmake --build "$work/windows"
sh scripts/check-hardening.sh "$work/windows/kerrowind.exe" >/dev/null
(cd "$work/windows" && cpack -G NSIS >/dev/null)
cp "$work/windows/kerrowind-$version-setup.exe" "$dist/"

echo "release: the web page"
NODE_PATH=/usr/share/nodejs sh scripts/web-deps.sh "$web_cache" >/dev/null
NODE_PATH=/usr/share/nodejs cmake -S . -B "$work/web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" \
    -DCMAKE_FIND_ROOT_PATH="$web_cache/prefix" >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build "$work/web"
cmake --install "$work/web" --prefix "$work/page" >/dev/null
normalise "$work/page"
tar_gz "$dist/kerrowind-$version-web.tar.gz" "$work/page" "kerrowind-$version-web"

echo "release: the source"
# What git holds at the commit, and the commit's date for a build with no git to ask.
printf '%s\n' "$SOURCE_DATE_EPOCH" >"$work/SOURCE_DATE_EPOCH"
chmod 0644 "$work/SOURCE_DATE_EPOCH"
git archive --format=tar --prefix="kerrowind-$version/" --add-file="$work/SOURCE_DATE_EPOCH" HEAD |
    gzip -9 -n >"$dist/kerrowind-$version.tar.gz"

(cd "$dist" && sha256sum -- kerrowind* >SHA256SUMS)
echo "release: $version in dist/"
cat "$dist/SHA256SUMS"

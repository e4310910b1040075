#!/bin/sh
# Builds what the Windows build links, from Debian's own source packages, for x86-64 Windows:
# libjpeg-turbo with its SIMD code, and GoogleTest, both static, into a prefix in a cache
# outside the clone that later runs reuse. Nothing but Debian source packages is downloaded,
# through a private apt sources file and lists folder, so the system's apt configuration is
# left as it is.
# Usage: windows-deps.sh CACHE_DIR TOOLCHAIN_FILE     (prints the prefix on its last line)
set -eu
cache=$1
toolchain=$2
prefix="$cache/prefix"
mkdir -p "$cache/apt/lists/partial" "$cache/src" "$cache/build" "$prefix"

apt_private="-o Dir::Etc::sourcelist=$cache/apt/sources.list -o Dir::Etc::sourceparts=/dev/null -o Dir::State::Lists=$cache/apt/lists"
if ! ls "$cache"/src/*.dsc >/dev/null 2>&1 || [ "$(ls "$cache"/src/*.dsc | wc -l)" -lt 2 ]; then
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
        >"$cache/apt/sources.list"
    # shellcheck disable=SC2086
    apt-get $apt_private update -qq
    # shellcheck disable=SC2086
    (cd "$cache/src" && apt-get $apt_private source --download-only -qq libjpeg-turbo googletest)
fi

# Unpacks a source package once, and builds and installs it once (a stamp holding the build's
# settings marks it done; other settings build it again).
build() {
    name=$1
    shift
    [ -f "$cache/build/$name.done" ] && [ "$(cat "$cache/build/$name.done")" = "$*" ] && return 0
    rm -rf "$cache/build/$name" "$cache/build/$name-build"
    dpkg-source --no-check -x "$(ls "$cache"/src/"$name"_*.dsc)" "$cache/build/$name" >/dev/null
    cmake -S "$cache/build/$name" -B "$cache/build/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$cache/build/$name-build" >/dev/null
    cmake --install "$cache/build/$name-build" >/dev/null
    echo "$*" >"$cache/build/$name.done"
    echo "windows-deps: built $name"
}

# No arithmetic coding (the frames use Huffman tables), and each function in a section of its
# own, so that linking the viewer can drop some of what it never calls. Most of the encoder
# stays: the TurboJPEG object refers to it, and the linker keeps every function with an unwind
# entry.
build libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DREQUIRE_SIMD=ON \
    -DWITH_ARITH_ENC=OFF -DWITH_ARITH_DEC=OFF "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
build googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
echo "$prefix"

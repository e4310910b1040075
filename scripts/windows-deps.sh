#!/bin/sh
# Builds what the Windows build links, from Debian's own source packages, for x86-64 Windows:
# libjpeg-turbo with its SIMD code, and GoogleTest, both static, into a prefix in a cache
# outside the clone that later runs reuse.
# Usage: windows-deps.sh CACHE_DIR TOOLCHAIN_FILE     (prints the prefix on its last line)
set -eu
cache=$1
toolchain=$2
prefix="$cache/prefix"
. "$(dirname "$0")/source-packages.sh"
fetch_sources "$cache" libjpeg-turbo googletest

# No arithmetic coding (the frames use Huffman tables), and each function in a section of its
# own, so that linking the viewer can drop some of what it never calls. Most of the encoder
# stays: the TurboJPEG object refers to it, and the linker keeps every function with an unwind
# entry.
build_source "$cache" "$prefix" libjpeg-turbo -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DREQUIRE_SIMD=ON \
    -DWITH_ARITH_ENC=OFF -DWITH_ARITH_DEC=OFF "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
build_source "$cache" "$prefix" googletest -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
echo "$prefix"

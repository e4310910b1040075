#!/bin/sh
# Builds libjpeg-turbo from Debian's source package for the web (WebAssembly, with Debian's
# emscripten), static and without SIMD, into a prefix in a cache outside the clone that later
# runs reuse. emscripten's own jpeg port is another library and would be downloaded.
# Usage: web-deps.sh CACHE_DIR     (prints the prefix on its last line)
set -eu
cache=$1
prefix="$cache/prefix"
. "$(dirname "$0")/source-packages.sh"
fetch_sources "$cache" libjpeg-turbo
# CMake runs its checks' programs under node; today's node takes no --experimental-wasm-threads,
# which emcmake would pass.
build_source "$cache" "$prefix" libjpeg-turbo \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_SIMD=OFF \
    -DWITH_ARITH_ENC=OFF -DWITH_ARITH_DEC=OFF -DWITH_JAVA=OFF
echo "$prefix"

# Shell functions for building Debian source packages for another system (Windows, the web):
# sourced by windows-deps.sh and web-deps.sh. Nothing but Debian source packages is downloaded,
# through a private apt sources file and lists folder in the cache, so the system's apt
# configuration is left as it is.

# fetch_sources CACHE PACKAGE...: the source packages, once, into CACHE/src.
fetch_sources() {
    cache=$1
    shift
    mkdir -p "$cache/apt/lists/partial" "$cache/src" "$cache/build"
    have=$(ls "$cache"/src/*.dsc 2>/dev/null | wc -l)
    [ "$have" -ge $# ] && return 0
    apt_private="-o Dir::Etc::sourcelist=$cache/apt/sources.list -o Dir::Etc::sourceparts=/dev/null -o Dir::State::Lists=$cache/apt/lists"
    # The running release's sources, so what is built for Windows and the web is its versions.
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $release main" \
        >"$cache/apt/sources.list"
    # shellcheck disable=SC2086
    apt-get $apt_private update -qq
    # shellcheck disable=SC2086
    (cd "$cache/src" && apt-get $apt_private source --download-only -qq "$@")
}

# build_source CACHE PREFIX NAME CMAKE_ARGUMENT...: unpacks a source package once, and builds
# and installs it into PREFIX once (a stamp holding the build's settings marks it done; other
# settings build it again).
build_source() {
    cache=$1
    prefix=$2
    name=$3
    shift 3
    [ -f "$cache/build/$name.done" ] && [ "$(cat "$cache/build/$name.done")" = "$*" ] && return 0
    rm -rf "$cache/build/$name" "$cache/build/$name-build"
    dpkg-source --no-check -x "$(ls "$cache"/src/"$name"_*.dsc)" "$cache/build/$name" >/dev/null
    cmake -S "$cache/build/$name" -B "$cache/build/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$cache/build/$name-build" >/dev/null
    cmake --install "$cache/build/$name-build" >/dev/null
    echo "$*" >"$cache/build/$name.done"
    echo "built $name"
}

#!/bin/sh
# Builds and tests this tree in a root of another Debian release, made from Debian's archive with
# mmdebstrap, so the project meets that release's compilers, libraries and display servers.
# Usage: [CHECK_DEBS='FILE.deb...'] debian-root.sh ROOT SUITE 'PREPARE' 'TEST' PACKAGE...
#
# The root is kept at ROOT and made again when it is missing or PACKAGE... (every package the
# Makefile's targets install) changed; its list is kept beside it in ROOT.packages. The tree
# (a clone with what git tracks or would track over it, as it is in the work tree, uncommitted
# changes included) is put in /kerrowind/src in the root at each run; its builds there are kept.
#
# PREPARE (make targets) runs first, with the network: whatever the build downloads (Debian's
# source packages for the Windows and web builds) comes then. TEST runs in a network namespace
# and a process namespace of its own: X's abstract sockets and every other socket the tests'
# servers open are the namespace's, so they never meet the host's displays or buses; and when
# the run ends, whatever it left is ended with the namespace. Then each of CHECK_DEBS (Debian
# packages built elsewhere, on the release before, for this processor or arm64) is installed by
# apt, its dependencies met by this release's libraries, gets the install check there, with this
# release's lintian and AppStream (arm64's program run under qemu), and is removed again. Every
# mount is made in a mount namespace of its own and goes with it, so removing the root never
# reaches the host.
set -eu
[ "$(id -u)" -eq 0 ] || { echo "debian-root.sh: needs root (it mounts and chroots): run it with sudo" >&2; exit 1; }
root=$1
suite=$2
prepare=$3
tests=$4
shift 4
here=$(cd "$(dirname "$0")/.." && pwd)

want=$(printf '%s\n' git make iproute2 ca-certificates "$@" | sort -u)
if [ ! -x "$root/usr/bin/make" ] || [ "$(cat "$root.packages" 2>/dev/null)" != "$want" ]; then
    echo "Making a Debian $suite root in $root"
    rm -rf "$root" "$root.packages"
    mkdir -p "$(dirname "$root")"
    mmdebstrap --variant=apt --include="$(echo $want | tr ' ' ,)" "$suite" "$root" \
        "deb http://deb.debian.org/debian $suite main" \
        "deb http://deb.debian.org/debian $suite-updates main" \
        "deb http://deb.debian.org/debian-security $suite-security main"
    printf '%s\n' "$want" >"$root.packages"
fi

# A clone of the tree's commit with the work tree's files over it; the builds (build*) are kept
# from run to run, so a run builds only what changed.
src="$root/kerrowind/src"
mkdir -p "$root/kerrowind/builds"
[ -d "$src" ] && find "$src" -mindepth 1 -maxdepth 1 -name 'build*' -exec mv {} "$root/kerrowind/builds/" \;
rm -rf "$src"
git clone -q "$here" "$src"
(cd "$here" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$src"
find "$root/kerrowind/builds" -mindepth 1 -maxdepth 1 -exec mv {} "$src/" \;

# inside NETWORK COMMAND: COMMAND in the root, in a mount namespace of its own, with the
# environment of a fresh login (nothing of the host's display, bus or runtime folder).
inside() {
    network=$1
    shift
    # shellcheck disable=SC2016
    setup='set -eu
        r=$0
        mount --rbind /dev "$r/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
        mount --rbind /sys "$r/sys"
        mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
        mount -t tmpfs -o mode=755 tmpfs "$r/run"
        cp /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null || true
        [ "$1" = own ] && ip link set lo up
        shift
        exec chroot "$r" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
            HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" ${CI:+CI=$CI} "$@"'
    if [ "$network" = own ]; then
        unshare --mount --propagation private --net --pid --fork --mount-proc="$root/proc" \
            sh -c "$setup" "$root" own "$@"
    else
        unshare --mount --propagation private --pid --fork --mount-proc="$root/proc" \
            sh -c "$setup" "$root" host "$@"
    fi
}

start=$(date +%s)
inside host sh -c "cd /kerrowind/src && make $prepare"
echo "Debian $suite: $prepare made in $(($(date +%s) - start)) s"
start=$(date +%s)
status=0
inside own sh -c "cd /kerrowind/src && make $tests" || status=$?
echo "Debian $suite: $tests $([ $status -eq 0 ] && echo passed || echo failed) in $(($(date +%s) - start)) s"
[ $status -eq 0 ] || exit $status
rm -rf "$root/kerrowind/check"
mkdir -p "$root/kerrowind/check"
for deb in ${CHECK_DEBS:-}; do
    cp "$deb" "$root/kerrowind/check/"
done
# Each package as a user of this release installs it: apt installs it and its dependencies (for
# another processor's package, arm64's, once that architecture is dpkg's and with qemu's
# user-mode emulator), with the network; then, in a network of its own, it gets the install check
# (its program run, arm64's under qemu) and is removed.
for deb in "$root"/kerrowind/check/*.deb; do
    [ -f "$deb" ] || continue
    name=/kerrowind/check/$(basename "$deb")
    arch=$(dpkg-deb -f "$deb" Architecture)
    echo "Debian $suite: $(basename "$deb") built elsewhere"
    inside host sh -c "set -eu
        export DEBIAN_FRONTEND=noninteractive
        emulator=
        if [ $arch != \$(dpkg --print-architecture) ]; then
            dpkg --print-foreign-architectures | grep -qx $arch || dpkg --add-architecture $arch
            apt-get update -qq
            emulator=qemu-user
        fi
        apt-get install -y -qq --no-install-recommends \$emulator $name >/dev/null" || exit 1
    inside own sh -c "cd /kerrowind/src && sh tests/install/check_install.sh --deb $name &&
        echo \"installed: \$(dpkg-query -W -f='\${Status}' kerrowind:$arch)\" && dpkg -r kerrowind:$arch >/dev/null" ||
        exit 1
done
exit 0

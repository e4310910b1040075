#!/bin/sh
# Installs the Debian packages that building and running kerrowind need, and any further
# packages named as arguments (the Makefile names those of the tests, the package and the
# benchmark). Does nothing when every package is already there; uses sudo when not root.
# Usage: install-deps.sh [--arch ARCH] [PACKAGE ...] | install-deps.sh --list [PACKAGE ...]
# A name ending in ? is a package some releases lack (labwc before Debian 13): installed where the
# release has it. --list prints the names, the build's own first, without installing anything.
# With --arch (arm64), the libraries the build links are those of that architecture, for a
# cross build: the architecture is added to dpkg's when it is not there yet.
set -eu
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
# The libraries are named with their architecture: with another one's beside (multiarch), a
# plain name would find either.
arch=":$(dpkg --print-architecture)"
if [ "${1:-}" = --arch ]; then
    arch=":$2"
    shift 2
    if ! dpkg --print-foreign-architectures | grep -qx "${arch#:}" &&
       [ "$(dpkg --print-architecture)" != "${arch#:}" ]; then
        echo "Adding the ${arch#:} architecture to dpkg's"
        $sudo dpkg --add-architecture "${arch#:}"
    fi
fi

# The build configures its tests too, so GoogleTest and the X headers are part of it. The
# Wayland layer draws its own title bar (fontconfig, FreeType) where the compositor does not, in
# the desktop's light or dark style (libdbus for the settings portal, GLib's GIO for GNOME's
# own setting); its protocol code is made from wayland-protocols' XML. The documents' link
# check runs on Python.
tools="cmake ninja-build g++ pkg-config make libwayland-bin wayland-protocols python3"
libraries="libturbojpeg0-dev libjpeg62-turbo-dev
libgtest-dev libx11-dev libxext-dev libxrandr-dev libxi-dev libxtst-dev
libwayland-dev libxkbcommon-dev libfontconfig-dev libfreetype-dev libdbus-1-dev libglib2.0-dev"

if [ "${1:-}" = --list ]; then
    shift
    printf '%s\n' $tools $libraries "$@" | sed 's/?$//'
    exit 0
fi

missing=""
optional=""
for p in $tools $(for l in $libraries; do printf '%s%s ' "$l" "$arch"; done) "$@"; do
    name=${p%\?}
    if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
        if [ "$name" = "$p" ]; then missing="$missing $p"; else optional="$optional $name"; fi
    fi
done
# What the release lacks is known only from its package lists: read first where there are none.
updated=""
if [ -n "$missing" ] || { [ -n "$optional" ] && ! ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; }; then
    $sudo apt-get update -qq
    updated=1
fi
for name in $optional; do
    if apt-cache show "$name" >/dev/null 2>&1; then missing="$missing $name"; fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
[ -n "$updated" ] || $sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing

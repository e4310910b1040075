#!/bin/sh
# Installs the Debian packages that building and running kerrowind need, and any further
# packages named as arguments (the Makefile names those of the tests, the package and the
# benchmark). Does nothing when every package is already there; uses sudo when not root.
set -eu

# The build configures its tests too, so GoogleTest and the X headers are part of it. The
# Wayland layer draws its own title bar (fontconfig, FreeType) where the compositor does not;
# its protocol code is made from wayland-protocols' XML.
packages="cmake ninja-build g++ pkg-config make
libturbojpeg0-dev libjpeg62-turbo-dev
libgtest-dev libx11-dev libxext-dev libxrandr-dev libxi-dev libxtst-dev
libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libfontconfig-dev libfreetype-dev"

missing=""
for p in $packages "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing

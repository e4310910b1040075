#!/bin/sh
# Installs into a staging folder and checks what lands there the way a distribution would:
# the desktop entry, the metainfo and the manual page validate, and the Debian package holds
# exactly the installed files and passes lintian without errors.
# Usage: check_install.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
usr="$work/stage/usr"

desktop-file-validate "$usr/share/applications/kerrowind.desktop"
appstream-util validate-relax --nonet "$usr/share/metainfo/kerrowind.metainfo.xml" >/dev/null
for size in 16 24 32 48 64 128 256; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/kerrowind.png"
    file -b "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
        { echo "bad icon: $icon: $(file -b "$icon")"; exit 1; }
done
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/kerrowind.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man page warnings:"; echo "$warnings"; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/kerrowind_*.deb)
(cd "$work/stage" && find . -type f | sed 's|^\./|/|' | sort) >"$work/installed"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$work/packaged"
diff -u "$work/installed" "$work/packaged" || { echo "the package's files differ from the install"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libx11 libxext libxrandr libxi6 libwayland-client libfontconfig1 libfreetype6; do
    printf '%s' "$depends" | grep -q "$needed" || { echo "no run-time dependency on $needed: $depends"; exit 1; }
done
if printf '%s' "$depends" | grep -qi sdl; then echo "a dependency on SDL: $depends"; exit 1; fi
if ls "$usr/lib/kerrowind" | grep -qi sdl; then echo "an SDL module is installed"; exit 1; fi

status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v 'running with root privileges' || true
[ "$status" -eq 0 ] || { echo "lintian reports errors"; exit 1; }
echo "install check: ok"

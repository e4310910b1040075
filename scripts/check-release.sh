#!/bin/sh
# Checks a release's files as their users would meet them: the checksums hold; each Debian package
# (amd64, arm64) passes the install check, holds programs for its processor, and its program runs
# (arm64's under qemu); the Windows installer installs and uninstalls under wine; the page
# unpacked from its archive plays in Chromium; the source unpacked where there is no git passes
# `make test`; and each says the version in VERSION.
# Usage: check-release.sh DIST   (from the top of the checkout; WINEPREFIX names wine's prefix)
set -eu
dist=$(cd "$1" && pwd)
top=$(pwd)
version=$(head -n 1 VERSION)
work=$(mktemp -d /tmp/kerrowind-check-release-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "release files: $*" >&2; exit 1; }
say() { echo "release files: $*"; }

(cd "$dist" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not hold"
for file in "kerrowind_${version}_amd64.deb" "kerrowind_${version}_arm64.deb" "kerrowind-$version-setup.exe" \
            "kerrowind-$version-web.tar.gz" "kerrowind-$version.tar.gz"; do
    [ -f "$dist/$file" ] || fail "no $file"
done

# Each Debian package for its processor, its program run (arm64's under qemu).
for arch_and_machine in amd64:x86-64 arm64:"ARM aarch64"; do
    arch=${arch_and_machine%%:*} machine=${arch_and_machine#*:}
    say "the Debian package for $arch"
    deb="$dist/kerrowind_${version}_$arch.deb"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the $arch package's version is $(dpkg-deb -f "$deb" Version)"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "the $arch package says Architecture: $(dpkg-deb -f "$deb" Architecture)"
    sh tests/install/check_install.sh --deb "$deb"
    dpkg-deb -x "$deb" "$work/deb-$arch"
    for program in "$work/deb-$arch/usr/bin/kerrowind" "$work/deb-$arch"/usr/lib/*/kerrowind/*.so; do
        file -b "$program" | grep -q "ELF 64-bit LSB .*, $machine," || fail "$program in the $arch package is $(file -b "$program")"
    done
    grep -q "<release version=\"$version\" date=\"" "$work/deb-$arch/usr/share/metainfo/org.example.kerrowind.metainfo.xml" ||
        fail "the $arch package's metainfo names no release $version"
    zcat "$work/deb-$arch/usr/share/man/man1/kerrowind.1.gz" | head -n 1 | grep -q "\"kerrowind $version\"" ||
        fail "the $arch package's manual page's footer names no $version"
done

say "the Windows installer and its program (version information read by exiftool)"
installer="$dist/kerrowind-$version-setup.exe"
version_of() { exiftool -s3 -"$2" "$1"; }
[ "$(version_of "$installer" ProductVersion)" = "$version" ] || fail "the installer's product version is $(version_of "$installer" ProductVersion)"
7z x -o"$work/setup" "$installer" >/dev/null
program=$(find "$work/setup" -iname kerrowind.exe | head -n 1)
[ -n "$program" ] || fail "the installer holds no kerrowind.exe"
for field in ProductVersion FileVersion; do
    [ "$(version_of "$program" $field)" = "$version" ] || fail "kerrowind.exe's $field is $(version_of "$program" $field)"
done
sh scripts/with-xvfb.sh sh tests/install/check_windows_installer.sh "$installer"

say "the web page, served from its archive"
mkdir "$work/web"
tar -xzf "$dist/kerrowind-$version-web.tar.gz" -C "$work/web"
page="$work/web/kerrowind-$version-web"
grep -q "const VERSION = 'kerrowind-$version-" "$page/sw.js" || fail "the service worker's version does not begin with $version"
KERROWIND_WEB_ENGINES=chromium /usr/bin/python3 tests/web/web_e2e_test.py "$page" "$PATCHES_TOOL" \
    WebViewerTest.test_page_shows_the_titled_picture_area_and_animates \
    WebViewerTest.test_keys_stop_and_step_and_the_scrub_mode_steps

say "the source, built and tested where there is no git"
mkdir "$work/source"
tar -xzf "$dist/kerrowind-$version.tar.gz" -C "$work/source"
source="$work/source/kerrowind-$version"
[ ! -e "$source/.git" ] || fail "the source archive holds .git"
(cd "$source" && GIT_DIR=/nonexistent make test >"$work/source.log" 2>&1) ||
    { tail -30 "$work/source.log"; fail "make test failed in the unpacked source"; }
grep -q "<release version=\"$version\" date=\"" "$source/build/org.example.kerrowind.metainfo.xml" ||
    fail "the source's build dates no release $version"
say "all checked"

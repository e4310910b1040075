#!/bin/sh
# Installs into a staging folder and checks what lands there the way a distribution would:
# the desktop entry, the metainfo and the manual page validate, and the Debian package holds
# exactly the installed files and passes lintian without errors or warnings. Given a package as released,
# checks what it unpacks to the same way, and that its program opens its window (on an Xvfb
# of the check's own), stops and steps, and quits on Escape.
# Usage: check_install.sh BUILD_DIR
#        check_install.sh --deb PACKAGE.deb
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$1" = --deb ]; then
    deb=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    build=
    dpkg-deb -x "$deb" "$work/stage"
else
    build=$(cd "$1" && pwd)
    DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
fi
usr="$work/stage/usr"

id=org.example.kerrowind
desktop-file-validate "$usr/share/applications/$id.desktop"
# Both validators software centres' data is made with: AppStream's own (as lintian runs it), no
# warning allowed; appstream-glib's.
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >"$work/appstream" 2>&1 ||
    { cat "$work/appstream"; exit 1; }
appstream-util validate-relax --nonet "$usr/share/metainfo/$id.metainfo.xml" >/dev/null
for size in 16 24 32 48 64 128 256; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    file -b "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
        { echo "bad icon: $icon: $(file -b "$icon")"; exit 1; }
done
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/kerrowind.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man page warnings:"; echo "$warnings"; exit 1; }

if [ -n "$build" ]; then
    # Hardened as Debian's own packages are, where the build is one that is handed out (not
    # Debug, not a sanitizer's).
    if grep -q '^CMAKE_BUILD_TYPE:STRING=\(Release\|RelWithDebInfo\)$' "$build/CMakeCache.txt" &&
        grep -q '^KERROWIND_SANITIZE:BOOL=OFF$' "$build/CMakeCache.txt"; then
        compiler=$(sed -n 's/^CMAKE_C_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
        sh "$(dirname "$0")/../../scripts/check-hardening.sh" --compile-commands "$build/compile_commands.json" \
            --start-file "$("$compiler" -print-file-name=Scrt1.o)" \
            "$usr/bin/kerrowind" "$usr"/lib/*/kerrowind/*.so >/dev/null
    fi
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
    deb=$(ls "$work"/package/kerrowind_*.deb)
    (cd "$work/stage" && find . -type f | sed 's|^\./|/|' | sort) >"$work/installed"
    dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$work/packaged"
    diff -u "$work/installed" "$work/packaged" || { echo "the package's files differ from the install"; exit 1; }
else
    # The program as unpacked finds its Wayland module beside it, as installed; here it opens
    # its window on X, stops and steps a frame, and quits on Escape. A package for another
    # machine's processor (arm64) runs under qemu's user-mode emulator.
    run=""
    case "$(dpkg-deb -f "$deb" Architecture)" in
        "$(dpkg --print-architecture)") ;;
        arm64) run="qemu-aarch64 -L /" ;;
        *) echo "no way to run a $(dpkg-deb -f "$deb" Architecture) package here"; exit 1 ;;
    esac
    DISPLAY= WAYLAND_DISPLAY= sh "$(dirname "$0")/../../scripts/with-xvfb.sh" sh -c '
        $1 "$2" & viewer=$!
        title="^HovartiVVA KerrowindVersion"
        for i in $(seq 1 250); do xdotool search --name "$title" >/dev/null 2>&1 && break; sleep 0.04; done
        window=$(xdotool search --name "$title" | head -n 1)
        [ -n "$window" ] || { echo "the packaged program showed no window"; kill $viewer; exit 1; }
        # The picture once it is the same in two looks a quarter second apart.
        still() {
            previous=""
            for i in $(seq 1 80); do
                now=$(xwd -silent -id "$window" | md5sum)
                [ "$now" = "$previous" ] && { echo "$now"; return 0; }
                previous=$now
                sleep 0.25
            done
            return 1
        }
        # Keys act once the frames have loaded and the picture moves (a key while they load
        # is lost to the start): two changes seen, the background to frame 0 at most one.
        look=$(xwd -silent -id "$window" | md5sum) changes=0
        for i in $(seq 1 500); do
            now=$(xwd -silent -id "$window" | md5sum)
            [ "$now" != "$look" ] && changes=$((changes + 1)) look=$now
            [ $changes -ge 2 ] && break
            sleep 0.04
        done
        xdotool key space
        stopped=$(still) || { echo "the packaged program did not stop on space"; kill $viewer; exit 1; }
        xdotool key period
        stepped=$(still) || { echo "the packaged program did not come to rest after a step"; kill $viewer; exit 1; }
        [ "$stepped" != "$stopped" ] || { echo "the packaged program did not step on ."; kill $viewer; exit 1; }
        xdotool key Escape
        wait $viewer || { echo "the packaged program did not end with status 0"; exit 1; }' sh "$run" "$usr/bin/kerrowind"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libx11 libxext libxrandr libxi6 libwayland-client libfontconfig1 libfreetype6 libdbus-1-3 libglib2.0-0; do
    printf '%s' "$depends" | grep -q "$needed" || { echo "no run-time dependency on $needed: $depends"; exit 1; }
done
if printf '%s' "$depends" | grep -qi sdl; then echo "a dependency on SDL: $depends"; exit 1; fi
if ls "$usr"/lib/*/kerrowind | grep -qi sdl; then echo "an SDL module is installed"; exit 1; fi

status=0
report=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v 'running with root privileges' || true
[ "$status" -eq 0 ] || { echo "lintian reports errors or warnings"; exit 1; }
echo "install check: ok"

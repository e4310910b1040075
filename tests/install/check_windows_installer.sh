#!/bin/sh
# Checks the Windows installer under wine the way a user would meet it: a silent install puts
# kerrowind.exe in Program Files with a Start menu entry and an Add/Remove Programs entry; the
# installed program opens its window; a silent uninstall leaves none of it behind.
# Usage: check_windows_installer.sh INSTALLER.exe   (WINEPREFIX names the wine prefix to use;
# DISPLAY an X server of the check's own, with-xvfb.sh gives one)
set -eu
installer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
prefix=${WINEPREFIX:?WINEPREFIX must name a wine prefix}
folder="$prefix/drive_c/Program Files/kerrowind"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\kerrowind'
fail() { echo "windows installer check: $*"; exit 1; }

# Wine's server keeps the display it started with: a fresh one for this display.
wineserver -k 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || true
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
wine "$installer" /S
wineserver -w
[ -f "$folder/kerrowind.exe" ] || fail "no kerrowind.exe in $folder"
find "$prefix/drive_c" -path '*Start Menu*' -iname 'Kerrowind*.lnk' | grep -q . || fail "no Start menu entry"
wine reg query "$key" >/dev/null 2>&1 || fail "no entry in Add/Remove Programs"
# Installed apps shows the version the installer's name carries (kerrowind-VERSION-setup.exe).
version=$(basename "$installer" | sed -n 's/^kerrowind-\(.*\)-setup\.exe$/\1/p')
wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "REG_SZ *$version\$" ||
    fail "Add/Remove Programs shows no version $version: $(wine reg query "$key" /v DisplayVersion 2>&1 | tr -d '\r')"

# The installed program shows its window, then ends on Escape with status 0.
wine "$folder/kerrowind.exe" &
viewer=$!
for i in $(seq 1 150); do
    xdotool search --name "^HovartiVVA KerrowindVersion" >/dev/null 2>&1 && break
    sleep 0.2
done
xdotool search --name "^HovartiVVA KerrowindVersion" >/dev/null 2>&1 || { kill $viewer; fail "the installed program showed no window"; }
sleep 2  # playing, and given the keyboard by the window manager
xdotool key Escape
wait $viewer || fail "the installed program did not end with status 0 on Escape"

wine "$folder/Uninstall.exe" /S
wineserver -w
sleep 2  # the uninstaller finishes in a copy of itself
wineserver -w
[ ! -e "$folder" ] || fail "the uninstall left $folder: $(ls -A "$folder")"
! find "$prefix/drive_c" -path '*Start Menu*' -iname 'Kerrowind*' | grep -q . || fail "the uninstall left the Start menu entry"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall left the Add/Remove Programs entry"
echo "windows installer check: ok"

#!/usr/bin/env bash
# Runs a Windows program under wine for the tests that make windows:
#   scripts/wine-gui.sh PROGRAM.exe [ARGS...]
# The display is DISPLAY, or the prefix's virtual display (scripts/wine-run.sh).
# The prefix ($WINEPREFIX) gets Managed=N for wine's X11 driver (there is no window manager here:
# otherwise every window takes 2 s to close) and LogPixels=$SF_DPI (96 unless set). HOME is a
# fresh folder with an empty trash, so that a delete to the recycle bin lands there: without a
# usable trash wine deletes for good.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine}
export WINEDEBUG=${WINEDEBUG:--all}
dpi=${SF_DPI:-96}
run="$(dirname "$0")/wine-run.sh"
"$run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
"$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || true
# wine's own fonts (fonts-wine) in the prefix: Tahoma instead of DejaVu Sans for every face.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] && [ ! -e "$fonts/tahoma.ttf" ]; then
  cp -n /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
fi
home=$(mktemp -d /tmp/sf-home.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.local/share/Trash/files" "$home/.local/share/Trash/info"
# The trash follows HOME only while XDG_DATA_HOME does not point elsewhere.
unset XDG_DATA_HOME
status=0
HOME=$home "$run" "$@" || status=$?
exit $status

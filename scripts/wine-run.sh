#!/usr/bin/env bash
# Runs a Windows program under wine: the test emulator of the mingw build (the toolchain file)
# and the last step of scripts/wine-gui.sh.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# A prefix's wineserver keeps to the X display of the process that started it, so every wine
# process of one prefix must see the same display. With DISPLAY set, that one. Without it, the
# first program starts a virtual display (Xvfb) for the prefix and the others use it; the
# display ends once the prefix's wineserver has ended.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine}
export WINEDEBUG=${WINEDEBUG:--all}

if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  mkdir -p "$WINEPREFIX"
  state="$WINEPREFIX/.sf-xvfb"
  exec 9>"$state.lock"
  flock 9
  display=""
  if [ -f "$state" ]; then
    read -r n pid <"$state" || true
    if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then display=":$n"; fi
  fi
  if [ -z "$display" ]; then
    # A server still running from before has another display (or none): let it end first.
    timeout 120 wineserver -w || true
    for n in $(seq 90 190); do
      if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      pid=$!
      for _ in $(seq 100); do
        if [ -e "/tmp/.X11-unix/X$n" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.1
      done
      if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null; then
        echo "$n $pid" >"$state"
        display=":$n"
        # The watcher: once the prefix's server has ended, and is still gone a while later
        # (a program that took the display just before may be starting it), the display goes.
        # `wineserver -w` returns at once when no server runs.
        (
          exec 9>&-
          sleep 5
          while kill -0 "$pid" 2>/dev/null; do
            timeout 3600 wineserver -w >/dev/null 2>&1 || true
            exec 8>"$state.lock"
            flock 8
            if timeout 1 wineserver -w >/dev/null 2>&1; then
              sleep 10
              if timeout 1 wineserver -w >/dev/null 2>&1; then
                kill "$pid" 2>/dev/null || true
                rm -f "$state"
              fi
            fi
            flock -u 8
            exec 8>&-
          done
        ) >/dev/null 2>&1 &
        break
      fi
    done
  fi
  flock -u 9
  exec 9>&-
  if [ -n "$display" ]; then export DISPLAY=$display; fi
fi
exec wine "$@"

#!/usr/bin/env bash
# Installs what the programs need (not the test tools), builds the window and the command-line
# program in release form, and opens the window. Arguments are ignored by the window; use
# build/bin/searchfiles-cli for the command line.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --app
# A build folder that the test command configured keeps its tests; a new one gets the programs only.
if [ ! -f build/CMakeCache.txt ]; then cmake --preset app >/dev/null; fi
cmake --build build -j "$(nproc)" --target SearchFiles searchfiles-cli
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
No display found, so the window cannot open here. Either:
  - run it on a virtual display:   xvfb-run -a build/bin/SearchFiles
  - or search from the terminal:   build/bin/searchfiles-cli -n "readme.txt" /usr/share
MSG
  exit 1
fi
exec build/bin/SearchFiles

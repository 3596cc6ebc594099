#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and opens the window.
# Arguments are ignored by the window; use build/bin/searchfiles-cli for the command line.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
No display found, so the window cannot open here. Either:
  - run it on a virtual display:   xvfb-run -a build/bin/SearchFiles
  - or search from the terminal:   build/bin/searchfiles-cli -n "readme.txt" /usr/share
MSG
  exit 1
fi
exec build/bin/SearchFiles

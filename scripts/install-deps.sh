#!/usr/bin/env bash
# Installs the Debian packages the project needs; skips what is there.
#   install-deps.sh          everything: build, tests (sanitizers, Windows cross-build under wine,
#                            fuzzing), packaging checks (lintian, the Windows installer's nsis)
#   install-deps.sh --app    only what building and running the two programs needs
# SF_BENCH_DEPS=1 adds the tools the benchmarks compare with.
set -euo pipefail
app_packages=(cmake ninja-build g++ qt6-base-dev libicu-dev shared-mime-info)
packages=("${app_packages[@]}"
          clang-format libgtest-dev libgmock-dev googletest libbenchmark-dev
          g++-mingw-w64-x86-64-posix wine wine64 fonts-wine xvfb xauth clang libclang-rt-14-dev
          desktop-file-utils appstream man-db groff-base dpkg-dev file fuse3 libfuse3-dev pkg-config
          lintian nsis)
if [ "${1:-}" = --app ]; then
  packages=("${app_packages[@]}")
  # Without a display the window runs on a virtual one (start.sh says how).
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then packages+=(xvfb xauth); fi
fi
if [ "${SF_BENCH_DEPS:-0}" = 1 ]; then packages+=(fd-find bfs findutils); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

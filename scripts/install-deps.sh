#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need; skips what is there.
set -euo pipefail
packages=(cmake ninja-build g++ clang-format qt6-base-dev libicu-dev libgtest-dev libgmock-dev
          googletest libbenchmark-dev g++-mingw-w64-x86-64-posix wine wine64 fonts-wine xvfb
          xauth shared-mime-info clang libclang-rt-14-dev desktop-file-utils appstream man-db
          groff-base dpkg-dev file)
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

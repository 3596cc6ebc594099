#!/usr/bin/env bash
# Deep-tree memory benchmark: the peak memory of searchfiles-cli (-j1 and its default threads)
# and of GNU find on single chains of nested folders with long names, where every open level of
# a walk that kept whole paths would cost its whole path: memory must grow with the path's
# length, not with its square. Prints the peak resident size of each run in MB and checks that
# every tool finds the one file at the bottom. A benchmark, not a test: CI never runs it.
#
# Usage: bench/deep.sh [DEPTH:NAMELENGTH ...]     (default: 1500:200 4000:200)
#   SF_BUILD_DIR  build folder (default: build; configured with the release preset if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SF_BUILD_DIR:-build}
chains=("$@")
[ ${#chains[@]} -gt 0 ] || chains=(1500:200 4000:200)

if [ ! -x /usr/bin/time ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends time
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" --target searchfiles-cli -j2 >/dev/null
sf=$(realpath "$build/bin/searchfiles-cli")

work=$(mktemp -d /tmp/sf-deep-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# make_chain DIR DEPTH LENGTH: DEPTH nested folders whose names are LENGTH bytes long, and a
# file bottom.txt in the last one. Made relative to each parent, so the path's length is no limit.
make_chain() {
  python3 - "$@" <<'EOF'
import os, sys
root, depth, length = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(root, exist_ok=True)
fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
for i in range(depth):
    name = ("%06d" % i) + "d" * (length - 6)
    os.mkdir(name, dir_fd=fd)
    nxt = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = nxt
os.close(os.open("bottom.txt", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
os.close(fd)
EOF
}

# peak_mb COMMAND...: runs it with its output counted, prints "MB hits".
peak_mb() {
  local out
  out=$( { /usr/bin/time -f '%M' "$@" 2>&1 >"$work/out" | tail -n 1; } )
  echo "$(awk -v kb="$out" 'BEGIN { printf "%.1f", kb / 1024 }') $(tr -cd '\n\0' <"$work/out" | wc -c)"
}

printf '%-22s %14s %14s %14s\n' "chain (depth:name)" "sf -j1 (MB)" "sf default" "find"
for chain in "${chains[@]}"; do
  depth=${chain%%:*}; length=${chain##*:}
  tree="$work/chain-$depth-$length"
  make_chain "$tree" "$depth" "$length"
  read -r one hits_one < <(peak_mb "$sf" -j1 -n bottom.txt "$tree")
  read -r many hits_many < <(peak_mb "$sf" -n bottom.txt "$tree")
  read -r fnd hits_find < <(peak_mb find "$tree" -name bottom.txt)
  printf '%-22s %14s %14s %14s\n' "$depth:$length" "$one" "$many" "$fnd"
  if [ "$hits_one" != 1 ] || [ "$hits_many" != 1 ] || [ "$hits_find" != 1 ]; then
    echo "hits differ: sf -j1 $hits_one, sf $hits_many, find $hits_find" >&2
    exit 1
  fi
  rm -rf "$tree"
done

#!/usr/bin/env bash
# A million hits: generates a tree where 1000 names match 1,000,000 files (1000 folders holding
# the same 1000 names), then runs bench_million on the headless backend and on Qt (offscreen):
# the engine's heap bytes per hit beyond the paths, the window rows' bytes per hit, and the
# window's slowest tick while the rows stream in under a sort. A benchmark, not a test: CI never
# runs it.
#
# Usage: bench/million.sh
#   SF_BUILD_DIR  build folder (default: build; configured with the release preset if missing)
#   SF_BENCH_DIR  where the tree is made (default: /dev/shm when it is there, else /tmp)
#   KEEP=1        keep the tree and the names file, and say where
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SF_BUILD_DIR:-build}
base=${SF_BENCH_DIR:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}

if [ ! -f "$build/build.ninja" ]; then
  cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" --target bench_million_headless bench_million_qt -j2 >/dev/null

work=$(mktemp -d "$base/sf-million.XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then
  trap 'echo "Kept: $work (tree, names.lst)"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
echo "Generating 1,000,000 files in $work ..."
perl -e '
  my ($root) = @ARGV;
  mkdir "$root/tree" or die;
  for my $a (0 .. 9) {
    my $area = sprintf("%s/tree/area-%02d", $root, $a);
    mkdir $area or die;
    for my $f (0 .. 99) {
      my $folder = sprintf("%s/folder-%03d", $area, $f);
      mkdir $folder or die;
      for my $n (0 .. 999) {
        open(my $fh, ">", sprintf("%s/hit-%03d.dat", $folder, $n)) or die;
        close $fh;
      }
    }
  }
  open(my $names, ">", "$root/names.lst") or die;
  printf $names "hit-%03d.dat\n", $_ for 0 .. 999;
' "$work"

for backend in headless qt; do
  echo
  "$build/bin/bench_million_$backend" "$work/tree" "$work/names.lst"
done

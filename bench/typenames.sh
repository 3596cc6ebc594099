#!/usr/bin/env bash
# The Type column over a million names without an extension: generates 1,000,000 empty files with
# distinct names and no extension (1000 folders of 1000 names), searches for all of them with
# `searchfiles-cli`, once without the Type column and once with it (`-l`), and prints the wall
# time of each run. The difference is what the type lookups cost. A benchmark, not a test: CI
# never runs it.
#
# Usage: bench/typenames.sh [CLI ...]
#   CLI           searchfiles-cli programs to time, one after another on the same tree (to compare
#                 two builds); default: $SF_BUILD_DIR/bin/searchfiles-cli, built if missing
#   SF_BUILD_DIR  build folder (default: build; configured with the app preset if missing)
#   SF_BENCH_DIR  where the tree is made (default: /dev/shm when it is there, else /tmp)
#   KEEP=1        keep the tree and the names file, and say where
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SF_BUILD_DIR:-build}
base=${SF_BENCH_DIR:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}

programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake --preset app -B "$build" >/dev/null
  fi
  cmake --build "$build" --target searchfiles-cli -j2 >/dev/null
  programs=("$build/bin/searchfiles-cli")
fi

work=$(mktemp -d "$base/sf-typenames.XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then
  trap 'echo "Kept: $work (tree, names.lst)"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
echo "Generating 1,000,000 files without an extension in $work ..."
perl -e '
  my ($root) = @ARGV;
  mkdir "$root/tree" or die;
  open(my $names, ">", "$root/names.lst") or die;
  for my $f (0 .. 999) {
    my $folder = sprintf("%s/tree/folder-%03d", $root, $f);
    mkdir $folder or die;
    for my $n (0 .. 999) {
      my $name = sprintf("name-%03d-%03d", $f, $n);
      open(my $fh, ">", "$folder/$name") or die;
      close $fh;
      print $names "$name\n";
    }
  }
' "$work"

TIMEFORMAT='%R s'
for program in "${programs[@]}"; do
  echo
  echo "$program"
  printf '  without Type (-f):   '
  time "$program" -f "$work/names.lst" "$work/tree" >"$work/plain.out"
  printf '  with Type (-l -f):   '
  time "$program" -l -f "$work/names.lst" "$work/tree" >"$work/long.out"
  echo "  hits: $(wc -l <"$work/long.out"), distinct types: $(cut -f4 "$work/long.out" | sort -u | wc -l)"
done

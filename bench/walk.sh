#!/usr/bin/env bash
# Walk benchmark: searchfiles-cli against GNU find, fd (one thread and its default) and bfs on a
# generated tree of about 300,000 entries (30,000 folders), side by side in one run with a warm
# cache, for queries of 1, 10 and 1000 names. Every tool must report the same hits. Prints each
# median time and its ratio to bare_walk (bench/walk/bare_walk.cpp: a bare one-thread getdents64
# walk that matches nothing), then the peak memory of searchfiles-cli on that tree and on one
# twice as big. A benchmark, not a test: CI never runs it.
#
# Usage: bench/walk.sh
#   SF_BUILD_DIR  build folder (default: build; configured with the release preset if missing)
#   RUNS          timed runs per command (default 5), after one warm-up run
#   KEEP=1        keep the generated trees and names files (for profiling), and say where
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SF_BUILD_DIR:-build}
runs=${RUNS:-5}

# --- tools -------------------------------------------------------------------------------
missing=()
command -v fdfind >/dev/null || command -v fd >/dev/null || missing+=(fd-find)
command -v bfs >/dev/null || missing+=(bfs)
command -v find >/dev/null || missing+=(findutils)
[ -x /usr/bin/time ] || missing+=(time)
command -v perl >/dev/null || missing+=(perl)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
fd=$(command -v fdfind || command -v fd)

if [ ! -f "$build/build.ninja" ]; then
  cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" --target searchfiles-cli bare_walk -j2 >/dev/null
sf=$(realpath "$build/bin/searchfiles-cli")
bare=$(realpath "$build/bin/bare_walk")

work=$(mktemp -d /tmp/sf-walk-bench.XXXXXX)
if [ "${KEEP:-0}" = 1 ]; then
  trap 'echo "Kept: $work (tree, tree2, q1.lst, q10.lst, q1000.lst)"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

# --- the tree ------------------------------------------------------------------------------
# make_tree DIR SCALE: 30,000*SCALE folders, breadth first with 6 subfolders each, and 9 files in
# every folder below the root (half with names common in real trees, half unique), so about
# 300,000*SCALE entries. Planted: needle-01.txt .. needle-10.txt twice each in other folders and
# with other cases, one of them a folder. Deterministic.
make_tree() {
  perl -e '
    use strict; use warnings;
    my ($root, $scale) = @ARGV;
    my $folders = 30000 * $scale;
    mkdir $root or die "$root: $!";
    my @dirs = ($root);
    my ($made, $head) = (0, 0);
    while ($made < $folders) {
      my $parent = $dirs[$head++];
      for (1 .. 6) {
        last if $made >= $folders;
        my $d = "$parent/dir-$made";
        mkdir $d or die "$d: $!";
        push @dirs, $d;
        $made++;
      }
    }
    my @common = qw(index.js README.md Makefile main.c util.h package.json LICENSE config.yml
                    test.py setup.cfg build.gradle style.css app.ts image.png notes.txt);
    my @ext = qw(txt jpg c h md bin log json png dat);
    my $n = 0;
    for my $i (1 .. $#dirs) {
      for my $j (1 .. 9) {
        my $name = ($n % 2) ? "file-$n.$ext[$n % @ext]" : "$common[($n / 2 + $i) % @common]";
        $name = "$j-$name" if $n % 2 == 0;  # unique within the folder
        open(my $fh, ">", "$dirs[$i]/$name") or die "$name: $!";
        close $fh;
        $n++;
      }
    }
    for my $k (1 .. 10) {
      my $a = $dirs[1 + ($k * 2731) % $#dirs];
      my $b = $dirs[1 + ($k * 7919 + 13) % $#dirs];
      my $lower = sprintf("needle-%02d.txt", $k);
      my $upper = uc($lower);
      open(my $fh, ">", "$a/$lower") or die; print $fh "x" x $k; close $fh;
      if ($k == 5) { mkdir "$b/$upper" or die; }
      else { open($fh, ">", "$b/$upper") or die; close $fh; }
    }
  ' "$1" "$2"
}

echo "Generating the trees in $work ..."
make_tree "$work/tree" 1
make_tree "$work/tree2" 2
"$bare" "$work/tree" | sed 's/^/tree:   /'
"$bare" "$work/tree2" | sed 's/^/tree2x: /'

# Queries: the planted names first, then names that are nowhere.
for count in 1 10 1000; do
  : >"$work/q$count.lst"
  for ((i = 1; i <= count; i++)); do
    if ((i <= 10)); then printf 'needle-%02d.txt\n' "$i"; else printf 'absent-%04d.dat\n' "$i"; fi
  done >>"$work/q$count.lst"
done

# --- commands ------------------------------------------------------------------------------
# Each fills the array cmd with the command for names file $1 on tree $2.
cmd_searchfiles() { cmd=("$sf" --no-progress -f "$1" "$2"); }
cmd_find_like() {  # $3: find or bfs
  cmd=("$3" "$2")
  local first=1 name
  while IFS= read -r name; do
    ((first)) || cmd+=(-o)
    cmd+=(-iname "$name")
    first=0
  done <"$1"
}
cmd_find() { cmd_find_like "$1" "$2" find; }
cmd_bfs() { cmd_find_like "$1" "$2" bfs; }
fd_regex() {  # ^(a|b|...)$ with every regex metacharacter escaped
  printf '^(%s)$' "$(sed 's/[][\.*^$?+(){}|\\/]/\\&/g' "$1" | paste -sd'|')"
}
cmd_fd1() { cmd=("$fd" -j1 -i -H -I --no-ignore --regex "$(fd_regex "$1")" "$2"); }
cmd_fd() { cmd=("$fd" -i -H -I --no-ignore --regex "$(fd_regex "$1")" "$2"); }
tools=(searchfiles find fd1 fd bfs)
declare -A label=([searchfiles]="searchfiles-cli" [find]="GNU find" [fd1]="fd -j1"
                  [fd]="fd (default threads)" [bfs]="bfs")

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# Wall time of the command in cmd, in microseconds.
time_once() {
  local start end
  start=$(date +%s%N)
  "${cmd[@]}" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

# --- same hits from every tool ------------------------------------------------------------------
echo
echo "Checking that every tool reports the same hits ..."
for count in 1 10 1000; do
  for tool in "${tools[@]}"; do
    "cmd_$tool" "$work/q$count.lst" "$work/tree"
    "${cmd[@]}" | sed 's:/$::' | LC_ALL=C sort >"$work/hits-$tool-$count" || true
  done
  expected=$((count >= 10 ? 20 : 2))
  got=$(wc -l <"$work/hits-searchfiles-$count")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: searchfiles-cli reports $got hits for $count names, expected $expected" >&2
    exit 1
  fi
  for tool in "${tools[@]}"; do
    if ! cmp -s "$work/hits-searchfiles-$count" "$work/hits-$tool-$count"; then
      echo "FAIL: ${label[$tool]} and searchfiles-cli disagree for $count names:" >&2
      diff "$work/hits-searchfiles-$count" "$work/hits-$tool-$count" | head -20 >&2
      exit 1
    fi
  done
  echo "  $count names: $got hits, the same from every tool"
done

# --- times -----------------------------------------------------------------------------------
# Rounds: each round runs every command once in turn (after one warm-up run of each), so that a
# change in the machine's load falls on all of them alike; then the median of each command's
# rounds. (hyperfine would time one command after the other.)
cmd_bare() { cmd=("$bare" "$2"); }
label[bare]="bare_walk"
echo
echo "Median of $runs interleaved runs, warm cache, $(nproc) cores:"
printf '  %-24s %10s %9s\n' "command" "ms" "x bare"
declare -A result
for count in 1 10 1000; do
  echo "  -- $count names"
  for tool in bare "${tools[@]}"; do
    "cmd_$tool" "$work/q$count.lst" "$work/tree"
    "${cmd[@]}" >/dev/null 2>&1 || true
    : >"$work/times-$tool"
  done
  for ((round = 0; round < runs; round++)); do
    for tool in bare "${tools[@]}"; do
      "cmd_$tool" "$work/q$count.lst" "$work/tree"
      time_once >>"$work/times-$tool"
    done
  done
  for tool in bare "${tools[@]}"; do
    result[$tool-$count]=$(median <"$work/times-$tool")
  done
  for tool in bare "${tools[@]}"; do
    printf '  %-24s %10.1f %9.2f\n' "${label[$tool]}" "$(calc "${result[$tool-$count]} / 1000")" \
      "$(calc "${result[$tool-$count]} / ${result[bare-$count]}")"
  done
done

# The cost of more names, measured in the same rounds so that the machine's load cannot make it.
for count in 1 1000; do : >"$work/times-names-$count"; done
for ((round = 0; round < runs; round++)); do
  for count in 1 1000; do
    cmd_searchfiles "$work/q$count.lst" "$work/tree"
    time_once >>"$work/times-names-$count"
  done
done
names1=$(median <"$work/times-names-1")
names1000=$(median <"$work/times-names-1000")
printf '  searchfiles-cli in the same rounds: 1 name %.1f ms, 1000 names %.1f ms (%+.1f%%)\n' \
  "$(calc "$names1 / 1000")" "$(calc "$names1000 / 1000")" "$(calc "100 * $names1000 / $names1 - 100")"

# --- memory ----------------------------------------------------------------------------------
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }
echo
echo "Peak memory (maximum resident set size):"
mem1=$(peak_kb "$sf" --no-progress -f "$work/q10.lst" "$work/tree")
mem2=$(peak_kb "$sf" --no-progress -f "$work/q10.lst" "$work/tree2")
printf '  searchfiles-cli, tree    (300k entries): %7d KiB\n' "$mem1"
printf '  searchfiles-cli, tree 2x (600k entries): %7d KiB\n' "$mem2"
printf '  bare_walk,       tree 2x (600k entries): %7d KiB\n' "$(peak_kb "$bare" "$work/tree2")"

# --- goals -----------------------------------------------------------------------------------
goal() { if awk "BEGIN { exit !($2) }"; then echo "  met:    $1"; else echo "  missed: $1"; fi; }
echo
echo "Goals:"
for count in 1 10 1000; do
  s=${result[searchfiles-$count]}
  goal "$count names: within 1.3x of bare_walk" "$s <= 1.3 * ${result[bare-$count]}"
  goal "$count names: faster than fd -j1, bfs and find" \
    "$s < ${result[fd1-$count]} && $s < ${result[bfs-$count]} && $s < ${result[find-$count]}"
done
goal "1000 names within 10% of 1 name" "$names1000 <= 1.1 * $names1"
goal "memory flat in the entries walked (2x tree within 10% or 1 MiB)" \
  "$mem2 <= $mem1 * 1.1 || $mem2 - $mem1 <= 1024"

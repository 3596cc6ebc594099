#!/usr/bin/env bash
# Walk benchmark: searchfiles-cli on one thread (-j1) and with its default listing threads (one
# per core) against GNU find, fd (one thread and its default) and bfs on a generated tree of
# about 300,000 entries (30,000 folders), side by side in one run with a warm cache, for queries
# of 1, 10 and 1000 names; then searchfiles-cli alone for 100,000 and 1,000,000 names. Every tool
# must report the same hits. Prints each median time and its ratio to bare_walk
# (bench/walk/bare_walk.cpp: a bare one-thread getdents64 walk that matches nothing; "bare_walk
# -j2" is the same walk on two threads, the reference for the threaded rows). Then the threaded
# search against -j1 on a single deep chain and a single folder of 200,000 files, and the peak
# memory of searchfiles-cli on the tree and on one twice as big. A benchmark, not a test: CI
# never runs it.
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
  trap 'echo "Kept: $work (tree, tree2, chain, flat, q*.lst)"' EXIT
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

# A single chain of 2000 nested folders with a file at the bottom, and a single folder of
# 200,000 files: where listing ahead has nothing to list ahead.
perl -e '
  my ($chain, $flat) = @ARGV;
  mkdir $chain or die; chdir $chain or die;
  for (1 .. 2000) { mkdir "c" or die; chdir "c" or die; }
  open(my $fh, ">", "needle-01.txt") or die; close $fh;
  mkdir $flat or die;
  for my $i (1 .. 200000) { open(my $fh, ">", "$flat/f$i") or die; close $fh; }
  open($fh, ">", "$flat/needle-01.txt") or die; close $fh;
' "$work/chain" "$work/flat"

# Queries: the planted names first, then names that are nowhere.
counts=(1 10 1000)
big_counts=(100000 1000000)
for count in "${counts[@]}" "${big_counts[@]}"; do
  awk -v n="$count" 'BEGIN { for (i = 1; i <= n; i++)
    if (i <= 10) printf "needle-%02d.txt\n", i; else printf "absent-%07d.dat\n", i }' \
    >"$work/q$count.lst"
done

# --- commands ------------------------------------------------------------------------------
# Each fills the array cmd with the command for names file $1 on tree $2.
cmd_searchfiles() { cmd=("$sf" --no-progress -j1 -f "$1" "$2"); }
cmd_searchfilesN() { cmd=("$sf" --no-progress -f "$1" "$2"); }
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
tools=(searchfiles searchfilesN find fd1 fd bfs)
declare -A label=([searchfiles]="searchfiles-cli -j1" [searchfilesN]="searchfiles-cli (default)"
                  [find]="GNU find" [fd1]="fd -j1" [fd]="fd (default threads)" [bfs]="bfs")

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
for count in "${counts[@]}"; do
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
for count in "${big_counts[@]}"; do
  for tool in searchfiles searchfilesN; do
    "cmd_$tool" "$work/q$count.lst" "$work/tree"
    "${cmd[@]}" | LC_ALL=C sort >"$work/hits-$tool-$count" || true
    if ! cmp -s "$work/hits-$tool-$count" "$work/hits-searchfiles-1000"; then
      echo "FAIL: ${label[$tool]} reports other hits for $count names than for 1000" >&2
      exit 1
    fi
  done
  echo "  $count names: the same 20 hits from searchfiles-cli"
done

# --- times -----------------------------------------------------------------------------------
# Rounds: each round runs every command once in turn (after one warm-up run of each), so that a
# change in the machine's load falls on all of them alike; then the median of each command's
# rounds. (hyperfine would time one command after the other.)
cmd_bare() { cmd=("$bare" "$2"); }
cmd_bare2() { cmd=("$bare" -j2 "$2"); }
label[bare]="bare_walk"
label[bare2]="bare_walk -j2"
echo
echo "Median of $runs interleaved runs, warm cache, $(nproc) cores:"
printf '  %-24s %10s %9s\n' "command" "ms" "x bare"
declare -A result
# time_rounds TREE TOOL...: the median time of each tool for names file $qcount (default:
# $count) on TREE, kept as result[TOOL-$count].
time_rounds() {
  local tree=$1 tool round
  shift
  for tool in "$@"; do
    "cmd_$tool" "$work/q${qcount:-$count}.lst" "$tree"
    "${cmd[@]}" >/dev/null 2>&1 || true
    : >"$work/times-$tool"
  done
  for ((round = 0; round < runs; round++)); do
    for tool in "$@"; do
      "cmd_$tool" "$work/q${qcount:-$count}.lst" "$tree"
      time_once >>"$work/times-$tool"
    done
  done
  for tool in "$@"; do
    result[$tool-$count]=$(median <"$work/times-$tool")
    printf '  %-26s %10.1f %9.2f\n' "${label[$tool]}" "$(calc "${result[$tool-$count]} / 1000")" \
      "$(calc "${result[$tool-$count]} / ${result[bare-$count]}")"
  done
}
for count in "${counts[@]}"; do
  echo "  -- $count names"
  time_rounds "$work/tree" bare bare2 "${tools[@]}"
done
for count in "${big_counts[@]}"; do
  echo "  -- $count names"
  time_rounds "$work/tree" bare searchfiles searchfilesN
done

# The cost of more names, measured in the same rounds so that the machine's load cannot make it.
# The set-up of a million names alone (reading, parsing and building the set) is timed on an empty
# folder in the same rounds and taken off, so that the walk's own cost can be compared.
mkdir -p "$work/empty"
name_counts=(1 1000 1000000 setup)
for count in "${name_counts[@]}"; do : >"$work/times-names-$count"; done
for ((round = 0; round < runs; round++)); do
  for count in "${name_counts[@]}"; do
    if [ "$count" = setup ]; then
      cmd_searchfiles "$work/q1000000.lst" "$work/empty"
    else
      cmd_searchfiles "$work/q$count.lst" "$work/tree"
    fi
    time_once >>"$work/times-names-$count"
  done
done
declare -A names
for count in "${name_counts[@]}"; do names[$count]=$(median <"$work/times-names-$count"); done
walk1m=$((names[1000000] - names[setup]))
printf '  searchfiles-cli -j1 in the same rounds: 1 name %.1f ms, 1000 names %.1f ms (%+.1f%%), 1,000,000 names %.1f ms (%+.1f%%)\n' \
  "$(calc "${names[1]} / 1000")" "$(calc "${names[1000]} / 1000")" \
  "$(calc "100 * ${names[1000]} / ${names[1]} - 100")" "$(calc "${names[1000000]} / 1000")" \
  "$(calc "100 * ${names[1000000]} / ${names[1]} - 100")"
printf '  of which setting up 1,000,000 names (on an empty folder) %.1f ms, and walking %.1f ms (%+.1f%% of 1 name)\n' \
  "$(calc "${names[setup]} / 1000")" "$(calc "$walk1m / 1000")" \
  "$(calc "100 * $walk1m / ${names[1]} - 100")"

# Where listing ahead cannot help: the threaded search must not be slower than one thread.
echo
echo "Where nothing can be listed ahead (median of $runs interleaved runs, x bare_walk):"
qcount=1
for shape in chain flat; do
  count=$shape
  echo "  -- $shape ($( [ $shape = chain ] && echo "2000 nested folders" || echo "200,000 files in one folder"))"
  time_rounds "$work/$shape" bare searchfiles searchfilesN
done
unset qcount

# --- memory ----------------------------------------------------------------------------------
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }
echo
echo "Peak memory (maximum resident set size):"
mem1=$(peak_kb "$sf" --no-progress -f "$work/q10.lst" "$work/tree")
mem2=$(peak_kb "$sf" --no-progress -f "$work/q10.lst" "$work/tree2")
printf '  searchfiles-cli, tree    (300k entries): %7d KiB\n' "$mem1"
printf '  searchfiles-cli, tree 2x (600k entries): %7d KiB\n' "$mem2"
printf '  bare_walk,       tree 2x (600k entries): %7d KiB\n' "$(peak_kb "$bare" "$work/tree2")"
printf '  searchfiles-cli, tree, 1,000,000 names:  %7d KiB\n' \
  "$(peak_kb "$sf" --no-progress -f "$work/q1000000.lst" "$work/tree")"

# --- goals -----------------------------------------------------------------------------------
goal() { if awk "BEGIN { exit !($2) }"; then echo "  met:    $1"; else echo "  missed: $1"; fi; }
echo
echo "Goals:"
for count in 1 10 1000; do
  s=${result[searchfiles-$count]}
  n=${result[searchfilesN-$count]}
  goal "$count names: -j1 within 1.15x of bare_walk" "$s <= 1.15 * ${result[bare-$count]}"
  goal "$count names: -j1 faster than fd -j1, bfs and find" \
    "$s < ${result[fd1-$count]} && $s < ${result[bfs-$count]} && $s < ${result[find-$count]}"
  goal "$count names: default threads below 0.8x of bare_walk" "$n < 0.8 * ${result[bare-$count]}"
  goal "$count names: default threads faster than fd's default threads" "$n < ${result[fd-$count]}"
done
goal "1000 names within 10% of 1 name" "${names[1000]} <= 1.1 * ${names[1]}"
goal "1,000,000 names set up in well under a second (under 0.8 s)" "${names[setup]} < 800000"
goal "1,000,000 names: the walk within 10% of 1 name's" "$walk1m <= 1.1 * ${names[1]}"
for shape in chain flat; do
  goal "$shape: default threads not slower than -j1 (within 5%, a run's noise)" \
    "${result[searchfilesN-$shape]} <= 1.05 * ${result[searchfiles-$shape]}"
done
goal "memory flat in the entries walked (2x tree within 10% or 1 MiB)" \
  "$mem2 <= $mem1 * 1.1 || $mem2 - $mem1 <= 1024"

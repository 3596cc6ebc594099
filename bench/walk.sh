#!/usr/bin/env bash
# Walk benchmark: a whole search by searchfiles-cli against a bare walk, GNU find, fd and bfs on
# generated trees, in up to three modes. Every command runs once per round, in interleaved
# rounds; each prints its median time and its ratio to bare_walk (bench/walk/bare_walk.cpp: a
# bare one-thread getdents64 walk that matches nothing; "bare_walk -j2" and "-j8" are the same
# walk on 2 and 8 threads, the references for the threaded rows). Every tool must report the
# same hits, in every mode. A benchmark, not a test: CI never runs it.
#
#   warm   searchfiles-cli on one thread (-j1), with its default listing threads (one per core)
#          and on 8, against GNU find, fd (one thread, its default, 8 and 32 threads) and bfs on
#          a tree of about 300,000 entries (30,000 folders) with a warm cache, for queries of 1,
#          10 and 1000 names; then searchfiles-cli alone for 100,000 and 1,000,000 names. Then
#          the threaded search against -j1 on a single deep chain and a single folder of 200,000
#          files, and the peak memory of searchfiles-cli on the tree and on one twice as big.
#   cold   the same tree and 10 names, with the page, dentry and inode caches dropped before
#          every timed run (needs root; skipped otherwise): the storage's own speed.
#   share  a tree of about 30,000 entries (the same generator at a tenth) and 10 names, seen
#          through tests/fuse's passthrough_fs with the source's inode numbers (--use-ino),
#          which waits SHARE_DELAY_US before every lookup, getattr, opendir and readdir, as a
#          share on a LAN does. Skipped when FUSE cannot be mounted here.
# Cold and share time bare_walk (1 and 8 threads), searchfiles-cli (-j1, default, -j8) and fd
# (default, -j8, -j32). The goals at the end say met or missed. On 2 cores, with RUNS=5, the
# cold mode takes about 2 minutes, the share about 4 and the warm one about 15, after about 2
# for making the trees.
#
# Usage: bench/walk.sh
#   MODES           the modes to run, in this order (default: "warm cold share")
#   SHARE_DELAY_US  the share's wait per request, in microseconds (default 500)
#   SF_BUILD_DIR    build folder (default: build; configured with the release preset if missing)
#   RUNS            timed runs per command (default 5), after one warm-up run in the warm mode
#   KEEP=1          keep the generated trees and names files (for profiling), and say where
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SF_BUILD_DIR:-build}
runs=${RUNS:-5}
read -r -a modes <<<"${MODES:-warm cold share}"
share_delay=${SHARE_DELAY_US:-500}
for mode in "${modes[@]}"; do
  case $mode in
    warm | cold | share) ;;
    *) echo "MODES: unknown mode '$mode' (warm, cold, share)" >&2; exit 2 ;;
  esac
done
[[ $share_delay =~ ^[0-9]+$ ]] || { echo "SHARE_DELAY_US: not a number: $share_delay" >&2; exit 2; }
wanted() { [[ " ${modes[*]} " == *" $1 "* ]]; }

# A mode that cannot run here is named with its reason, and the others run.
declare -A skipped
skip() {
  skipped[$1]=$2
  echo "Skipping the $1 mode: $2"
}
runs_mode() { wanted "$1" && [ -z "${skipped[$1]:-}" ]; }
if wanted cold; then
  if [ "$(id -u)" != 0 ]; then
    skip cold "dropping the caches needs root (sudo -E bench/walk.sh)"
  elif ! (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    skip cold "/proc/sys/vm/drop_caches cannot be written here"
  fi
fi
if wanted share; then
  if ! command -v fusermount3 >/dev/null; then
    skip share "fusermount3 is missing (the fuse3 package: ./scripts/install-deps.sh)"
  elif ! [ -r /dev/fuse ] || ! [ -w /dev/fuse ]; then
    skip share "/dev/fuse cannot be opened"
  fi
fi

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
targets=(searchfiles-cli bare_walk)
if runs_mode share; then
  # Built with the tests, and only where pkg-config finds fuse3. (grep reads to the end: with
  # -q, it would leave cmake writing into a closed pipe.)
  if cmake --build "$build" --target help | grep '^passthrough_fs:' >/dev/null; then
    targets+=(passthrough_fs)
  else
    skip share "$build has no passthrough_fs (it needs SF_BUILD_TESTS and libfuse3-dev)"
  fi
fi
cmake --build "$build" --target "${targets[@]}" -j2 >/dev/null
sf=$(realpath "$build/bin/searchfiles-cli")
bare=$(realpath "$build/bin/bare_walk")
runs_mode share && passthrough=$(realpath "$build/bin/passthrough_fs")

work=$(mktemp -d /tmp/sf-walk-bench.XXXXXX)
mnt=$work/share
fuse_pid=""
# The share's file system ends with the script, whatever ends it: unmounted (fusermount3 ends
# passthrough_fs), else killed (its auto_unmount then unmounts), else detached (-z). Only then
# may the folder go, or rm would walk into the mount.
unmount_share() {
  [ -n "$fuse_pid" ] || return 0
  local try
  for ((try = 0; try < 30; try++)); do  # a mount just used may be busy for a moment
    is_mounted "$mnt" || break
    fusermount3 -u "$mnt" 2>/dev/null && break
    sleep 0.2
  done
  for ((try = 0; try < 50; try++)); do
    running "$fuse_pid" || break
    sleep 0.1
  done
  if running "$fuse_pid"; then
    kill "$fuse_pid"
    sleep 1
  fi
  wait "$fuse_pid" 2>/dev/null || true  # its status: 4 when it could not mount
  ! is_mounted "$mnt" || fusermount3 -u -z "$mnt" || true
  fuse_pid=""
}
is_mounted() { grep -qF " $1 " /proc/self/mounts; }
running() {  # an exited child stays a zombie (state Z) until waited for
  local state
  state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}
finish() {
  set +e
  unmount_share
  if is_mounted "$mnt"; then
    echo "Still mounted: $mnt; left $work" >&2
  elif [ "${KEEP:-0}" = 1 ]; then
    echo "Kept: $work (tree, tree2, chain, flat, stree, q*.lst)"
  else
    rm -rf "$work"
  fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

stamp() { echo "$(date '+%F %T'), load average $(cut -d' ' -f1-3 /proc/loadavg)"; }

# --- the tree ------------------------------------------------------------------------------
# make_tree DIR SCALE: 30,000*SCALE folders, breadth first with 6 subfolders each, and 9 files in
# every folder below the root (half with names common in real trees, half unique), so about
# 300,000*SCALE entries. Planted: needle-01.txt .. needle-10.txt twice each in other folders and
# with other cases, one of them a folder. Deterministic.
make_tree() {
  perl -e '
    use strict; use warnings;
    my ($root, $scale) = @ARGV;
    my $folders = int(30000 * $scale + 0.5);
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
if runs_mode warm || runs_mode cold; then
  make_tree "$work/tree" 1
  "$bare" "$work/tree" | sed 's/^/tree:   /'
fi
if runs_mode warm; then
  make_tree "$work/tree2" 2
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
fi
if runs_mode share; then
  make_tree "$work/stree" 0.1
  "$bare" "$work/stree" | sed 's/^/stree:  /'
fi
mkdir "$work/empty"

# Queries: the planted names first, then names that are nowhere.
counts=(1 10 1000)
big_counts=(100000 1000000)
runs_mode warm || big_counts=()
for count in "${counts[@]}" "${big_counts[@]}"; do
  awk -v n="$count" 'BEGIN { for (i = 1; i <= n; i++)
    if (i <= 10) printf "needle-%02d.txt\n", i; else printf "absent-%07d.dat\n", i }' \
    >"$work/q$count.lst"
done

# --- commands ------------------------------------------------------------------------------
# Each fills the array cmd with the command for names file $1 on tree $2.
cmd_searchfiles() { cmd=("$sf" --no-progress -j1 -f "$1" "$2"); }
cmd_searchfilesN() { cmd=("$sf" --no-progress -f "$1" "$2"); }
cmd_searchfiles8() { cmd=("$sf" --no-progress -j8 -f "$1" "$2"); }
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
cmd_fd8() { cmd=("$fd" -j8 -i -H -I --no-ignore --regex "$(fd_regex "$1")" "$2"); }
cmd_fd32() { cmd=("$fd" -j32 -i -H -I --no-ignore --regex "$(fd_regex "$1")" "$2"); }
cmd_bare() { cmd=("$bare" "$2"); }
cmd_bare2() { cmd=("$bare" -j2 "$2"); }
cmd_bare8() { cmd=("$bare" -j8 "$2"); }
tools=(searchfiles searchfilesN searchfiles8 find fd1 fd fd8 fd32 bfs)
# The cold and share modes, where every access waits: the threaded rows, and no more.
storage_tools=(searchfiles searchfilesN searchfiles8 fd fd8 fd32)
declare -A label=([searchfiles]="searchfiles-cli -j1" [searchfilesN]="searchfiles-cli (default)"
                  [searchfiles8]="searchfiles-cli -j8" [find]="GNU find" [fd1]="fd -j1"
                  [fd]="fd (default threads)" [fd8]="fd -j8" [fd32]="fd -j32" [bfs]="bfs"
                  [bare]="bare_walk" [bare2]="bare_walk -j2" [bare8]="bare_walk -j8")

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
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }

# prepare TOOL NAMESFILE: what comes before each run of TOOL (untimed). In the cold mode the
# caches go (after sync, so that every page can go), and then the command runs once on an empty
# folder: its program and libraries are read back in, so that the time is the tree's alone.
prepare() {
  [ "$mode" = cold ] || return 0
  sync
  echo 3 >/proc/sys/vm/drop_caches
  "cmd_$1" "$2" "$work/empty"
  "${cmd[@]}" >/dev/null 2>&1 || true
}

# --- same hits from every tool ------------------------------------------------------------------
# check_hits TREE COUNT TOOL...: each tool's hits for names file q$COUNT on TREE (run as the
# mode times them) must be those of the first, and there must be the 2 or 20 planted ones.
check_hits() {
  local tree=$1 count=$2 tool got expected
  shift 2
  for tool in "$@"; do
    prepare "$tool" "$work/q$count.lst"
    "cmd_$tool" "$work/q$count.lst" "$tree"
    "${cmd[@]}" | sed 's:/$::' | LC_ALL=C sort >"$work/hits-$mode-$tool-$count" || true
  done
  expected=$((count >= 10 ? 20 : 2))
  got=$(wc -l <"$work/hits-$mode-$1-$count")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: ${label[$1]} reports $got hits for $count names, expected $expected" >&2
    exit 1
  fi
  for tool in "$@"; do
    if ! cmp -s "$work/hits-$mode-$1-$count" "$work/hits-$mode-$tool-$count"; then
      echo "FAIL: ${label[$tool]} and ${label[$1]} disagree for $count names:" >&2
      diff "$work/hits-$mode-$1-$count" "$work/hits-$mode-$tool-$count" | head -20 >&2
      exit 1
    fi
  done
  echo "  $count names: $got hits, the same from every tool"
}

# --- times -----------------------------------------------------------------------------------
# Rounds: each round runs every command once in turn, so that a change in the machine's load
# falls on all of them alike; then the median of each command's rounds. (hyperfine would time one
# command after the other.) In the warm mode one untimed run of each comes first; in the others
# the check of the hits just before has run each command already.
declare -A result
# time_rounds TREE TOOL...: the median time of each tool for names file $qcount (default:
# $count) on TREE, kept as result[TOOL-$count]. The first tool is the one the ratios divide by.
time_rounds() {
  local tree=$1 tool round names=$work/q${qcount:-$count}.lst
  shift
  for tool in "$@"; do
    if [ "$mode" = warm ]; then
      "cmd_$tool" "$names" "$tree"
      "${cmd[@]}" >/dev/null 2>&1 || true
    fi
    : >"$work/times-$tool"
  done
  for ((round = 0; round < runs; round++)); do
    for tool in "$@"; do
      prepare "$tool" "$names"
      "cmd_$tool" "$names" "$tree"
      time_once >>"$work/times-$tool"
    done
  done
  for tool in "$@"; do
    result[$tool-$count]=$(median <"$work/times-$tool")
    printf '  %-26s %10.1f %9.2f\n' "${label[$tool]}" "$(calc "${result[$tool-$count]} / 1000")" \
      "$(calc "${result[$tool-$count]} / ${result[$1-$count]}")"
  done
}

# --- the warm mode ---------------------------------------------------------------------------
run_warm() {
  echo
  echo "Warm cache ($(stamp))"
  echo "Checking that every tool reports the same hits ..."
  for count in "${counts[@]}"; do
    check_hits "$work/tree" "$count" "${tools[@]}"
  done
  for count in "${big_counts[@]}"; do
    for tool in searchfiles searchfilesN; do
      "cmd_$tool" "$work/q$count.lst" "$work/tree"
      "${cmd[@]}" | LC_ALL=C sort >"$work/hits-warm-$tool-$count" || true
      if ! cmp -s "$work/hits-warm-$tool-$count" "$work/hits-warm-searchfiles-1000"; then
        echo "FAIL: ${label[$tool]} reports other hits for $count names than for 1000" >&2
        exit 1
      fi
    done
    echo "  $count names: the same 20 hits from searchfiles-cli"
  done

  echo
  echo "Median of $runs interleaved runs, warm cache, $(nproc) cores:"
  printf '  %-24s %10s %9s\n' "command" "ms" "x bare"
  for count in "${counts[@]}"; do
    echo "  -- $count names"
    time_rounds "$work/tree" bare bare2 bare8 "${tools[@]}"
  done
  for count in "${big_counts[@]}"; do
    echo "  -- $count names"
    time_rounds "$work/tree" bare searchfiles searchfilesN
  done

  # The cost of more names, measured in the same rounds so that the machine's load cannot make
  # it. The set-up of a million names alone (reading, parsing and building the set) is timed on
  # an empty folder in the same rounds and taken off, so that the walk's own cost can be compared.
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
  declare -gA names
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

  echo
  echo "Peak memory (maximum resident set size):"
  mem1=$(peak_kb "$sf" --no-progress -f "$work/q10.lst" "$work/tree")
  mem2=$(peak_kb "$sf" --no-progress -f "$work/q10.lst" "$work/tree2")
  printf '  searchfiles-cli, tree    (300k entries): %7d KiB\n' "$mem1"
  printf '  searchfiles-cli, tree 2x (600k entries): %7d KiB\n' "$mem2"
  printf '  bare_walk,       tree 2x (600k entries): %7d KiB\n' "$(peak_kb "$bare" "$work/tree2")"
  printf '  searchfiles-cli, tree, 1,000,000 names:  %7d KiB\n' \
    "$(peak_kb "$sf" --no-progress -f "$work/q1000000.lst" "$work/tree")"
}

# --- the cold mode ---------------------------------------------------------------------------
run_cold() {
  echo
  echo "Cold cache ($(stamp)): the caches dropped before every run"
  echo "Checking that every tool reports the same hits ..."
  check_hits "$work/tree" 10 "${storage_tools[@]}"
  echo
  echo "Median of $runs interleaved runs, cold cache, 300k entries, 10 names, $(nproc) cores:"
  printf '  %-24s %10s %9s\n' "command" "ms" "x bare"
  qcount=10
  count=cold
  time_rounds "$work/tree" bare bare8 "${storage_tools[@]}"
  unset qcount
}

# --- the share mode --------------------------------------------------------------------------
run_share() {
  echo
  echo "Share ($(stamp)): passthrough_fs --use-ino --delay-us $share_delay"
  mkdir "$mnt"
  "$passthrough" --use-ino --delay-us "$share_delay" "$work/stree" "$mnt" \
    >"$work/passthrough.log" 2>&1 &
  fuse_pid=$!
  local try
  for ((try = 0; try < 100; try++)); do
    is_mounted "$mnt" && break
    running "$fuse_pid" || break
    sleep 0.1
  done
  if ! is_mounted "$mnt"; then
    unmount_share
    skip share "passthrough_fs did not mount: $(paste -sd' ' "$work/passthrough.log")"
    return
  fi
  echo "Checking that every tool reports the same hits ..."
  check_hits "$mnt" 10 "${storage_tools[@]}"
  echo
  echo "Median of $runs interleaved runs, through the share, 30k entries, 10 names, $(nproc) cores:"
  printf '  %-24s %10s %9s\n' "command" "ms" "x bare"
  qcount=10
  count=share
  time_rounds "$mnt" bare bare8 "${storage_tools[@]}"
  unset qcount
  unmount_share
}

for mode in "${modes[@]}"; do
  if runs_mode "$mode"; then "run_$mode"; fi
done
echo
echo "Done ($(stamp))"

# --- goals -----------------------------------------------------------------------------------
goal() { if awk "BEGIN { exit !($2) }"; then echo "  met:    $1"; else echo "  missed: $1"; fi; }
# ahead_of_fd KEY TEXT: the default threads of result[*-KEY] faster than fd at its default and -j8.
ahead_of_fd() {
  local n=${result[searchfilesN-$1]}
  goal "$2: default threads faster than fd's default threads" "$n < ${result[fd-$1]}"
  goal "$2: default threads faster than fd -j8" "$n < ${result[fd8-$1]}"
}
echo
echo "Goals:"
if runs_mode warm; then
  for count in 1 10 1000; do
    s=${result[searchfiles-$count]}
    n=${result[searchfilesN-$count]}
    goal "$count names: -j1 within 1.15x of bare_walk" "$s <= 1.15 * ${result[bare-$count]}"
    goal "$count names: -j1 faster than fd -j1, bfs and find" \
      "$s < ${result[fd1-$count]} && $s < ${result[bfs-$count]} && $s < ${result[find-$count]}"
    goal "$count names: default threads below 0.8x of bare_walk" "$n < 0.8 * ${result[bare-$count]}"
    goal "$count names: default threads faster than fd's default threads" \
      "$n < ${result[fd-$count]}"
    goal "$count names: -j1 at most 1.12x of bare_walk" "$s <= 1.12 * ${result[bare-$count]}"
    goal "$count names: default threads at most 0.70x of bare_walk" \
      "$n <= 0.70 * ${result[bare-$count]}"
    goal "$count names: default threads faster than fd -j8" "$n < ${result[fd8-$count]}"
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
fi
if runs_mode cold; then
  goal "cold cache: default threads at most 0.55x of bare_walk" \
    "${result[searchfilesN-cold]} <= 0.55 * ${result[bare-cold]}"
  ahead_of_fd cold "cold cache"
fi
if runs_mode share; then
  # The 0.18 is set for the 500 us share; another delay is measured against it all the same.
  goal "share ($share_delay us a request): default threads at most 0.18x of bare_walk" \
    "${result[searchfilesN-share]} <= 0.18 * ${result[bare-share]}"
  ahead_of_fd share "share ($share_delay us a request)"
fi
for mode in "${modes[@]}"; do
  [ -z "${skipped[$mode]:-}" ] || echo "  not run: the $mode mode (${skipped[$mode]})"
done

#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
#   release (Linux, Qt), asan (AddressSanitizer + UndefinedBehaviorSanitizer), tsan
#   (ThreadSanitizer) and mingw (Windows cross-build, its tests under wine).
# Also checks the formatting, and the packages (scripts/test-packages.sh): the .deb (release),
# the .zip and the setup program (mingw). Ends with one summary line: "total: N passed, N failed".
# Pick configurations with SF_PRESETS="release tsan" (default: all four).
# Then runs each libFuzzer target (scripts/fuzz.sh) for SF_FUZZ_SECONDS (default 15; 0 skips
# them): about a minute in all.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || exit 1

presets=${SF_PRESETS:-"release asan tsan mingw"}
jobs=${SF_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

passed=0; failed=0; status=0
note_failure() { echo "FAILED: $*"; failed=$((failed + 1)); status=1; }

# Formatting of our own sources.
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp')
if [ ${#sources[@]} -gt 0 ]; then
  if clang-format --dry-run --Werror "${sources[@]}" >/tmp/sf-format.log 2>&1; then
    passed=$((passed + 1)); echo "format check: ok"
  else
    head -n 40 /tmp/sf-format.log; note_failure "clang-format check (run: clang-format -i on the files above)"
  fi
fi

for preset in $presets; do
  echo "=== $preset: configure and build"
  if [ "$preset" = mingw ]; then
    # Wine needs a prefix of its own; make it once per run in a temp folder.
    if [ -z "${WINEPREFIX:-}" ]; then
      WINEPREFIX=$(mktemp -d /tmp/sf-wine.XXXXXX); export WINEPREFIX
    fi
    export WINEDEBUG=-all
    timeout 300 wineboot -i >/dev/null 2>&1 || true
    # Its server ends before the tests start them again on the virtual display below.
    timeout 120 wineserver -w || true
  fi
  # Warnings are errors here (SF_WERROR is off by default for builds with other compilers).
  if ! cmake --preset "$preset" -DSF_WERROR=ON >"/tmp/sf-$preset-configure.log" 2>&1; then
    tail -n 40 "/tmp/sf-$preset-configure.log"; note_failure "$preset: configure"; continue
  fi
  if ! cmake --build --preset "$preset" -j "$jobs" >"/tmp/sf-$preset-build.log" 2>&1; then
    grep -E -B2 -A8 'error|Error' "/tmp/sf-$preset-build.log" | head -n 80
    note_failure "$preset: build"; continue
  fi
  echo "=== $preset: test"
  log="/tmp/sf-$preset-test.log"
  if [ "$preset" = mingw ]; then
    # One virtual display for every Windows test: the window tests (scripts/wine-gui.sh) and the
    # others share the prefix's wineserver, which keeps to the display it started with.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --preset "$preset" -j "$jobs" --timeout 900 2>&1 | tee "$log"
  else
    ctest --preset "$preset" -j "$jobs" --timeout 900 2>&1 | tee "$log"
  fi
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then note_failure "$preset: no test summary"; continue; fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  nfail=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$summary")
  passed=$((passed + total - nfail)); failed=$((failed + nfail))
  [ "$nfail" = 0 ] || status=1

  # The packages of the build, as a user gets them: the .deb linted, installed with apt (as
  # root) and removed again; the Windows .zip unpacked and run under wine, and the setup program
  # installed, run and uninstalled under wine.
  case $preset in release) kinds=deb ;; mingw) kinds="zip installer" ;; *) kinds="" ;; esac
  for kind in $kinds; do
    echo "=== $preset: package ($kind)"
    ./scripts/test-packages.sh "$kind" 2>&1 | tee "/tmp/sf-$preset-$kind-package.log"
    case ${PIPESTATUS[0]} in
      0) passed=$((passed + 1)) ;;
      77) echo "$preset: $kind package built and checked; installing it was skipped (see above)" ;;
      *) note_failure "$preset: $kind package" ;;
    esac
  done
done

if [ "${SF_FUZZ_SECONDS:-15}" != 0 ]; then
  echo "=== fuzz: build and run"
  SF_FUZZ_SECONDS=${SF_FUZZ_SECONDS:-15} ./scripts/fuzz.sh 2>&1 | tee /tmp/sf-fuzz.log
  rc=${PIPESTATUS[0]}
  ok=$(grep -c '^fuzz .*: ok' /tmp/sf-fuzz.log); bad=$(grep -c '^FAILED: fuzz' /tmp/sf-fuzz.log)
  passed=$((passed + ok)); failed=$((failed + bad))
  if [ "$rc" != 0 ]; then
    status=1
    [ "$bad" != 0 ] || { failed=$((failed + 1)); echo "FAILED: fuzz"; }
  fi
fi

echo "total: $passed passed, $failed failed"
exit $status

#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SF_FUZZ_SECONDS (default 15) on its seed corpus
# in fuzz/corpus/<target>. Fails when a target finds anything (a crash, a sanitizer report, a
# leak, a timeout or an input that runs out of memory); the input is kept under
# build-fuzz/findings/. New corpus entries go to a scratch folder, never into the repository.
#   ./scripts/fuzz.sh                      # every target
#   ./scripts/fuzz.sh fuzz_text            # some targets
#   SF_FUZZ_SECONDS=300 ./scripts/fuzz.sh  # longer
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${SF_FUZZ_SECONDS:-15}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_names_parser fuzz_text fuzz_cli_options fuzz_trash_names)
fi

if ! cmake --preset fuzz >/tmp/sf-fuzz-configure.log 2>&1; then
  tail -n 40 /tmp/sf-fuzz-configure.log; echo "FAILED: fuzz: configure"; exit 1
fi
if ! cmake --build --preset fuzz --target "${targets[@]}" >/tmp/sf-fuzz-build.log 2>&1; then
  grep -E -B2 -A8 'error|Error' /tmp/sf-fuzz-build.log | head -n 80; echo "FAILED: fuzz: build"; exit 1
fi

findings=build-fuzz/findings
mkdir -p "$findings"
scratch=$(mktemp -d /tmp/sf-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
status=0
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  log="build-fuzz/$target.log"
  # The first folder takes what the run adds; the seed corpus is only read.
  build-fuzz/bin/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$scratch/$target" "fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  runs=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}')
  if [ $rc -eq 0 ]; then
    echo "fuzz $target: ok, ${runs:-?} runs in ${seconds}s"
  else
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 10
    echo "FAILED: fuzz $target (exit $rc; the input is in $findings, the log in $log)"
    status=1
  fi
done
exit $status

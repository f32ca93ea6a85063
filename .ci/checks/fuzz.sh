#!/usr/bin/env bash
# libFuzzer run of the token readers for about a minute under ASan and UBSan; any finding fails and names the input to keep.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset fuzz
cmake --build --preset fuzz

fuzzer=build/fuzz/fuzz/token_reader_fuzz
# The fuzzer adds the inputs it finds to its first corpus directory, so it
# works on a copy: the repository is left as it was.
work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-fuzz.XXXXXX")
mkdir "$work/corpus" "$work/artifacts"
cp fuzz/corpus/* "$work/corpus/"

status=0
"$fuzzer" "$work/corpus" fuzz/regressions \
  -max_total_time=60 -max_len=4096 -timeout=10 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/fuzz.log" 2>&1 || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
  tail -n 60 "$work/fuzz.log"
  echo
  echo "FUZZ FINDING: the token reader fuzzer stopped with status $status."
  echo "Full log: $work/fuzz.log"
  for input in "$work"/artifacts/*; do
    [ -e "$input" ] || continue
    echo "Crashing input: $input"
  done
  echo "Copy the input into fuzz/regressions/ under a name that says what it broke;"
  echo "the test suite (token_fuzz_replay_test) then replays it on every run."
  echo "Reproduce with: $fuzzer <input>"
  exit 1
fi

grep -E '^Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb' "$work/fuzz.log" || true
echo "no finding; corpus grew from $(ls fuzz/corpus | wc -l) to $(ls "$work/corpus" | wc -l) inputs"
rm -rf "$work"

# The value readers over nested types, from their own seed corpus, the same way.
work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-fuzz.XXXXXX")
mkdir "$work/artifacts" && cp -r fuzz/value_corpus "$work/corpus"
status=0
build/fuzz/fuzz/value_reader_fuzz "$work/corpus" $(ls -d fuzz/value_regressions 2>/dev/null) \
  -max_total_time=60 -max_len=4096 -timeout=10 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/fuzz.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
  tail -n 60 "$work/fuzz.log"
  echo "FUZZ FINDING: the value reader fuzzer stopped with status $status; inputs in $work/artifacts/."
  echo "Copy each into fuzz/value_regressions/; the test suite (value_fuzz_replay_test) then replays it."
  exit 1
fi
grep -E '^Done [0-9]+ runs' "$work/fuzz.log" || true
rm -rf "$work"

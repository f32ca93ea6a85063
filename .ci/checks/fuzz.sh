#!/usr/bin/env bash
# libFuzzer runs of the token readers, the containers and the value readers under ASan and UBSan; any finding fails and names the input to keep.
set -euo pipefail
cd "$(dirname "$0")/../.."

# KVT_FUZZ_SECONDS is the whole budget, shared equally by the three targets: a
# minute unless set, here and when .ci/run starts the check.
seconds=$(( ${KVT_FUZZ_SECONDS:-60} / 3 ))

cmake --preset fuzz
cmake --build --preset fuzz --target token_reader_fuzz container_fuzz value_reader_fuzz

# fuzz_target NAME CORPUS REGRESSIONS REPLAY_TEST
fuzz_target() {
  local name=$1 corpus=$2 regressions=$3 replay=$4
  local fuzzer=build/fuzz/fuzz/$name
  # The fuzzer adds the inputs it finds to its first corpus directory, so it
  # works on a copy: the repository is left as it was.
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-fuzz.XXXXXX")
  mkdir "$work/corpus" "$work/artifacts"
  cp "$corpus"/* "$work/corpus/"

  local status=0
  "$fuzzer" "$work/corpus" "$regressions" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/fuzz.log" 2>&1 || status=$?

  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
    tail -n 60 "$work/fuzz.log"
    echo
    echo "FUZZ FINDING: $name stopped with status $status."
    echo "Full log: $work/fuzz.log"
    for input in "$work"/artifacts/*; do
      [ -e "$input" ] || continue
      echo "Crashing input: $input"
    done
    echo "Copy the input into $regressions/ under a name that says what it broke;"
    echo "the test suite ($replay) then replays it on every run."
    echo "Reproduce with: $fuzzer <input>"
    exit 1
  fi

  echo "$name:"
  grep -E '^Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb' "$work/fuzz.log" || true
  grep -E '^#[0-9]+' "$work/fuzz.log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true
  echo "no finding; corpus grew from $(ls "$corpus" | wc -l) to $(ls "$work/corpus" | wc -l) inputs"
  rm -rf "$work"
}

fuzz_target token_reader_fuzz fuzz/corpus fuzz/regressions token_fuzz_replay_test
fuzz_target container_fuzz fuzz/corpus_containers fuzz/regressions_containers container_fuzz_replay_test
fuzz_target value_reader_fuzz fuzz/value_corpus fuzz/value_regressions value_fuzz_replay_test

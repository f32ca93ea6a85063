#!/usr/bin/env bash
# Build the benchmarks with the bench preset and run each binary once, briefly, goals included, so that none can rot (no time is judged).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset bench
# The benchmarks and the real-form check alone: the program and the shared
# runtime, which the preset also builds, are other checks' business.
mapfile -t targets < <(for f in bench/*_bench.cc; do basename "$f" .cc; done)
cmake --build --preset bench -j "$(nproc)" --target "${targets[@]}" real_form_check

shopt -s nullglob
benches=(build/bench/bench/*_bench)
if [ "${#benches[@]}" -eq 0 ]; then
  echo "no benchmark binaries in build/bench/bench" >&2
  exit 1
fi
for b in "${benches[@]}"; do
  echo "running $b"
  case $(basename "$b") in
  list_bench | token_bench) goals=(--rounds=1 --benchmark_repetitions=1) ;;
  *) goals=() ;;
  esac
  "$b" --benchmark_min_time=0.01 --benchmark_color=false ${goals[@]+"${goals[@]}"} >/dev/null
  echo "$b: ran"
done

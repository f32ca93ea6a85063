#!/usr/bin/env bash
# Build the benchmarks with the release preset and run each binary once, briefly, so that none can rot (no time is judged).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset release
cmake --build --preset release -j "$(nproc)"

shopt -s nullglob
benches=(build/release/bench/*_bench)
if [ "${#benches[@]}" -eq 0 ]; then
  echo "no benchmark binaries in build/release/bench" >&2
  exit 1
fi
for b in "${benches[@]}"; do
  echo "--- $b"
  "$b" --benchmark_min_time=0.01 --benchmark_color=false >/dev/null
  echo "$b: ran"
done

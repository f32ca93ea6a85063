#!/usr/bin/env bash
# Build the benchmarks with the bench preset and run each binary once, briefly, goals included, so that none can rot (no time is judged); the reservations twins must print the same.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset bench
# The benchmarks and the real-form check alone: the program and the shared
# runtime, which the preset also builds, are other checks' business.
mapfile -t targets < <(for f in bench/*_bench.cc; do basename "$f" .cc; done)
cmake --build --preset bench -j "$(nproc)" --target "${targets[@]}" real_form_check reservations_kvt reservations_std

# The reservations workload on the runtime and its twin on the standard
# library print the same, byte for byte, at two small sizes, and neither
# reports a broken invariant or a saved state that read back otherwise.
for size in 1 2; do
  out=build/bench/reservations.$size
  build/bench/bench/reservations_kvt "$size" >"$out.kvt"
  build/bench/bench/reservations_std "$size" >"$out.std"
  if ! diff -u "$out.kvt" "$out.std" >&2; then
    echo "reservations_kvt and reservations_std print differently at size $size" >&2
    exit 1
  fi
  if grep -E 'BROKEN|DIFFERENT|FAILED' "$out.kvt" >&2; then
    echo "reservations at size $size: a check of the script failed" >&2
    exit 1
  fi
  echo "reservations at size $size: both print the same $(wc -c <"$out.kvt") bytes"
done

shopt -s nullglob
benches=(build/bench/bench/*_bench)
if [ "${#benches[@]}" -eq 0 ]; then
  echo "no benchmark binaries in build/bench/bench" >&2
  exit 1
fi
for b in "${benches[@]}"; do
  echo "running $b"
  case $(basename "$b") in
  list_bench | token_bench | flat_bench | read_bench) goals=(--rounds=1 --benchmark_repetitions=1) ;;
  *) goals=() ;;
  esac
  "$b" --benchmark_min_time=0.01 --benchmark_color=false ${goals[@]+"${goals[@]}"} >/dev/null
  echo "$b: ran"
done

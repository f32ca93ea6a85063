#!/usr/bin/env bash
# Install the runtime into a temporary prefix, then build the example module against it both ways and check its output.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# Only the runtime is built: installing needs neither the tests nor the benchmarks.
cmake -S . -B "$work/runtime" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVT_TESTS=OFF -DKVT_BENCH=OFF
cmake --build "$work/runtime" --target kvt_runtime
cmake --install "$work/runtime" --prefix "$prefix"

for f in include/kvt/core/KVT_typs.h include/kvt/core/KVT_typs.cc include/kvt/core/core_list.cc \
         lib/libkvt_runtime.a lib/cmake/kvt_runtime/kvt_runtimeConfig.cmake \
         lib/cmake/kvt_runtime/kvt_runtimeConfigVersion.cmake; do
  if [ ! -f "$prefix/$f" ]; then
    echo "not installed: $f" >&2
    exit 1
  fi
done

cmake -S examples/records -B "$work/records" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/records"

status=0
for program in records records_one_unit; do
  if "$work/records/$program" | diff -u examples/records/expected_output.txt -; then
    echo "$program: output as expected"
  else
    echo "$program: output differs from examples/records/expected_output.txt" >&2
    status=1
  fi
done
exit "$status"

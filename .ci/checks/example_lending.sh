#!/usr/bin/env bash
# Install the runtime into a temporary prefix, build the lending register example against it with find_package and check its output byte for byte.
set -euo pipefail
cd "$(dirname "$0")/../.."

source .ci/install-runtime.sh

# Two units, linked against the installed library.
cmake -S examples/lending -B "$work/lending" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/lending"

"$work/lending/lending" > "$work/output.txt"
if cmp -s examples/lending/expected_output.txt "$work/output.txt"; then
  echo "lending: output as expected"
else
  diff -u examples/lending/expected_output.txt "$work/output.txt" || true
  echo "lending: output differs from examples/lending/expected_output.txt" >&2
  exit 1
fi

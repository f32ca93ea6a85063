#!/usr/bin/env bash
# Installs the runtime, static and shared, built in BUILD_DIR, into PREFIX: usage install-runtime.sh BUILD_DIR PREFIX.
set -euo pipefail
build=$1
prefix=$2
# Only the runtime is built: installing needs neither the tests nor the benchmarks.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVT_WERROR=ON -DKVT_TESTS=OFF >/dev/null
cmake --build "$build" --target kvt_runtime kvt_runtime_shared
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "runtime installed into $prefix"

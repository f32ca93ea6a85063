# Sourced by the checks that build against an installed runtime: makes a scratch directory $work (removed
# on exit) and installs the runtime, static and shared, into $prefix inside it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# Only the runtime is built: installing needs neither the tests nor the benchmarks.
cmake -S . -B "$work/runtime" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVT_TESTS=OFF -DKVT_BENCH=OFF
cmake --build "$work/runtime" --target kvt_runtime kvt_runtime_shared
cmake --install "$work/runtime" --prefix "$prefix"

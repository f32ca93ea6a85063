#!/usr/bin/env bash
# Installs the runtime, static and shared. Run as `install-runtime.sh BUILD_DIR PREFIX`, it builds in BUILD_DIR and installs into PREFIX.
#
# Sourced by the checks that build against an installed runtime, it makes a
# scratch directory $work (removed on exit) and sets $prefix to an installed
# runtime: .ci/run installs it once for every such check and names it in
# KVT_CI_PREFIX; a check run alone installs its own into $work.

# install_runtime BUILD_DIR PREFIX
install_runtime() {
  local build=$1 into=$2
  # Only the runtime is built: installing needs neither the tests nor the benchmarks.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVT_WERROR=ON -DKVT_TESTS=OFF >/dev/null
  cmake --build "$build" --target kvt_runtime kvt_runtime_shared
  rm -rf "$into"
  cmake --install "$build" --prefix "$into" >/dev/null
  echo "runtime installed into $into"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  install_runtime "$1" "$2"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if [ -n "${KVT_CI_PREFIX:-}" ]; then
    prefix=$KVT_CI_PREFIX
  else
    prefix=$work/prefix
    install_runtime "$work/runtime" "$prefix"
  fi
fi

#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests and the CI checks need and the machine lacks.
set -euo pipefail

# libboost1.81-dev and libabsl-dev are for the benchmarks alone: flat_bench
# measures the runtime against their flat hash tables.
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libboost1.81-dev libabsl-dev
  clang libclang-rt-14-dev clang-tidy clang-format cppcheck valgrind git gdb pkg-config binutils python3)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "prerequisites present"
  exit 0
fi
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"

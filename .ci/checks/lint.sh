#!/usr/bin/env bash
# Format and static analysis: clang-format, clang-tidy and cppcheck, no finding allowed
set -euo pipefail
cd "$(dirname "$0")/../.."

mapfile -t sources < <(git ls-files '*.h' '*.cc')

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# The compile database of a clang build with every target that has C++ of its
# own, without precompiled headers, so that each unit is analysed as it reads
# its headers. A source built for several targets has one command for each, and
# is analysed once for each.
cmake -S . -B build/lint -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKVT_BENCH=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null

echo "clang-tidy"
run-clang-tidy-14 -p build/lint -quiet -j "$(nproc)" "$PWD/(core|tests|bench|fuzz|examples|gdb)/|$PWD/TBOOK1" \
  > build/lint/clang-tidy.log 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' build/lint/clang-tidy.log | grep -E -A3 '(warning|error):' | grep -v 'warnings generated' || true
  echo "clang-tidy found problems"
  exit 1
}

# useStlAlgorithm is advice on style: the explicit loops in tests read better.
echo "cppcheck"
cppcheck --project=build/lint/compile_commands.json --std=c++17 --library=googletest \
  --library=.ci/cppcheck-gtest.cfg --enable=warning,style,performance,portability --inline-suppr \
  --suppress='*:/usr/*' --suppress=useStlAlgorithm --suppress=missingIncludeSystem \
  --error-exitcode=1 --quiet -j "$(nproc)"

echo "no findings"

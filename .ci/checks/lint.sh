#!/usr/bin/env bash
# Format and static analysis: clang-format, clang-tidy and cppcheck, no finding allowed
set -euo pipefail
cd "$(dirname "$0")/../.."

mapfile -t sources < <(git ls-files '*.h' '*.cc')

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# The compile database of a clang build with every target that has C++ of its own.
# Without precompiled headers, so that each unit is analysed as it reads; the
# test files that share an executable are analysed a batch at a time, as the
# optimised builds compile them, so that GoogleTest's headers, which take most
# of the analysis of a test unit, are read once a batch.
cmake -S . -B build/lint -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKVT_BENCH=ON -DKVT_UNITY_TESTS=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null

# The database the analysers read: one command per source and set of
# definitions; and each batched test file compiled alone.
echo "units"
python3 .ci/lint_units.py build/lint/compile_commands.json build/lint/units

echo "clang-tidy"
run-clang-tidy-14 -p build/lint/units -quiet -j "$(nproc)" "$PWD/(core|tests|bench|fuzz|examples|gdb)/|$PWD/TBOOK1|/Unity/unity_" \
  > build/lint/clang-tidy.log 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' build/lint/clang-tidy.log | grep -E -A3 '(warning|error):' | grep -v 'warnings generated' || true
  echo "clang-tidy found problems"
  exit 1
}

# useStlAlgorithm is advice on style: the explicit loops in tests read better.
echo "cppcheck"
cppcheck --project=build/lint/units/compile_commands.json --std=c++17 --library=googletest \
  --library=.ci/cppcheck-gtest.cfg --enable=warning,style,performance,portability --inline-suppr \
  --suppress='*:/usr/*' --suppress=useStlAlgorithm --suppress=missingIncludeSystem \
  --error-exitcode=1 --quiet -j "$(nproc)"

echo "no findings"

#!/usr/bin/env bash
# valgrind memcheck: the program and the test binaries, no error and no block left at exit
#
# Uses the optimised g++ tree of the gcc-opt preset (build/gcc-opt, built here
# unless it is already): its binaries run two to three times faster under
# memcheck than the Debug ones, and memcheck names the functions of a report
# from their symbols. Runs the program (whose output must still
# be the expected bytes, with nothing on standard error) and every test binary
# (death tests left out: they fork and abort on purpose) under memcheck. A run
# passes only when memcheck reports no error and every heap block was freed by
# exit: the closure lists and `ac` are released by static destruction, so even
# a still-reachable block counts as a failure. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/gcc-opt
logs=build/valgrind-logs

if ! command -v valgrind >/dev/null; then
  echo "valgrind not found" >&2
  exit 1
fi

[ -f "$build/build.ninja" ] || cmake --preset gcc-opt >/dev/null
cmake --build --preset gcc-opt -j "$(nproc)" >/dev/null
rm -rf "$logs"
mkdir -p "$logs"

memcheck=(valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all
          --errors-for-leak-kinds=all --error-exitcode=99)
failures=0

# Runs "$@" (further memcheck options, then the command) with the report in $logs/$name.vg, the program's
# standard output in $logs/$name.out and its standard error in $logs/$name.err.
# Fails unless the exit status is 0 and memcheck saw every block freed; the
# failure's report goes to $logs/$name.failed, printed at the end.
run() {
  local name=$1
  shift
  local rc=0
  "${memcheck[@]}" --log-file="$logs/$name.vg" "$@" >"$logs/$name.out" 2>"$logs/$name.err" </dev/null || rc=$?
  if [ "$rc" -ne 0 ] || ! grep -q "All heap blocks were freed -- no leaks are possible" "$logs/$name.vg" \
     || ! grep -q "ERROR SUMMARY: 0 errors" "$logs/$name.vg"; then
    echo "FAIL $name: exit status $rc"
    {
      echo "=== FAIL $name: exit status $rc"
      cat "$logs/$name.vg"
      tail -n 30 "$logs/$name.out" "$logs/$name.err"
    } >"$logs/$name.failed"
    return 1
  fi
  echo "ok   $name"
}

if run TBOOK1 "$build/TBOOK1"; then
  if ! cmp -s "$logs/TBOOK1.out" tests/program_output.txt; then
    echo "FAIL TBOOK1: output under memcheck differs from tests/program_output.txt"
    diff tests/program_output.txt "$logs/TBOOK1.out" || true
    failures=$((failures + 1))
  elif [ -s "$logs/TBOOK1.err" ]; then
    echo "FAIL TBOOK1: standard error not empty"
    cat "$logs/TBOOK1.err"
    failures=$((failures + 1))
  fi
fi

mapfile -t tests < <(find "$build/tests" -maxdepth 1 -type f -perm -u+x \( -name '*_test' -o -name '*_tests' \) | sort)
if [ "${#tests[@]}" -eq 0 ]; then
  echo "FAIL no test binaries found in $build/tests"
  exit 1
fi
# The executables that many test files share run in shards (GoogleTest's own
# sharding), as many at a time as there are processors, heap_tests first:
# it holds the tests that take longest under memcheck, and the other runs
# fill the gaps.
shards=$(( $(nproc) > 4 ? $(nproc) : 4 ))
mapfile -t tests < <(printf '%s\n' "${tests[@]}" | grep -E '/heap_tests$'
                     printf '%s\n' "${tests[@]}" | grep -v -E '/heap_tests$')
for t in "${tests[@]}"; do
  # A test that replaces the global operator new (to count or fail allocations)
  # keeps its own: memcheck would otherwise swap in its allocator and the
  # counters would see nothing. Those replacements forward to malloc and free,
  # which memcheck still tracks, so no block escapes the leak check.
  own_new=()
  if nm "$t" | grep -E ' T _Znwm$' >/dev/null; then
    own_new=(--soname-synonyms=somalloc=nouserintercepts)
  fi
  n=1
  [[ $t != *_tests ]] || n=$shards
  for ((i = 0; i < n; ++i)); do
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
      wait -n || true
    done
    GTEST_TOTAL_SHARDS=$n GTEST_SHARD_INDEX=$i \
      run "$(basename "$t").$i" "${own_new[@]}" "$t" --gtest_filter=-*DeathTest* &
  done
done
wait
for f in "$logs"/*.failed; do
  [ -e "$f" ] || continue
  cat "$f"
  failures=$((failures + 1))
done

if [ "$failures" -ne 0 ]; then
  echo "valgrind: $failures run(s) failed"
  exit 1
fi
echo "valgrind: the program and ${#tests[@]} test binaries clean"

#!/usr/bin/env bash
# The program when standard output cannot be written: a full device, a closed descriptor, a file size limit reached at each line, a pipe whose reader has gone.
# Usage: program_write_failure.sh PROGRAM EXPECTED_OUTPUT SCRATCH_DIR
set -uo pipefail
program=$1
expected=$2
scratch=$3
mkdir -p "$scratch"
err=$scratch/stderr
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# check_failed_write NAME STATUS REASON: a write that could not be done ends
# the program with status 1 and exactly one line on standard error, naming the
# program and the error of the write that failed.
check_failed_write() {
  local name=$1 rc=$2 want="TBOOK1: cannot write standard output: $3"
  local before=$failures
  if [ "$rc" -ne 1 ]; then
    fail "$name: exit status $rc, expected 1"
  fi
  if [ "$(cat "$err")" != "$want" ] || [ "$(wc -l <"$err")" -ne 1 ]; then
    fail "$name: standard error is not the one line '$want':"
    cat "$err"
  fi
  [ "$failures" -eq "$before" ] && echo "ok   $name: status $rc, $(cat "$err")"
}

# The output cannot be written at all: it goes out at the final flush, which fails.
for case in "full device:/dev/full:No space left on device" "closed descriptor::Bad file descriptor"; do
  IFS=: read -r name target reason <<<"$case"
  rc=0
  if [ -n "$target" ]; then
    "$program" >"$target" 2>"$err" </dev/null || rc=$?
  else
    "$program" >&- 2>"$err" </dev/null || rc=$?
  fi
  check_failed_write "$name" "$rc" "$reason"
done

# A file that may grow only to the bytes of the first K-1 lines, written line
# by line (standard output line-buffered, so each line goes out at its line
# feed) and at once (fully buffered, so everything goes out at the final
# flush): the write of line K fails with "File too large" (the size-limit
# signal is ignored), the file holds the first K-1 lines, and the status and
# standard error are those of any failed write. Line 2 is the warning of t2.
limit=0
for k in 1 2 3 4 5; do
  for buffering in L F; do
    name="size limit at line $k, buffering $buffering"
    rm -f "$scratch/limited"
    # Standard error goes through a pipe, which the size limit does not reach.
    (
      trap '' XFSZ
      if [ "$buffering" = L ]; then
        ASAN_OPTIONS=${ASAN_OPTIONS-}:verify_asan_link_order=0 exec prlimit --fsize="$limit" stdbuf -oL "$program"
      else
        exec prlimit --fsize="$limit" "$program"
      fi
    ) 2>&1 >"$scratch/limited" </dev/null | cat >"$err"
    rc=${PIPESTATUS[0]}
    check_failed_write "$name" "$rc" "File too large"
    if ! cmp -s "$scratch/limited" <(head -n $((k - 1)) "$expected"); then
      fail "$name: the file does not hold exactly the first $((k - 1)) lines:"
      cat "$scratch/limited"
    fi
  done
  limit=$((limit + $(sed -n "${k}p" "$expected" | wc -c)))
done

# A pipe with no reader left: the program keeps the default action of
# SIGPIPE and ends by that signal, writing nothing on standard error. The
# named pipe is opened for reading and writing, then for writing, and the
# first descriptor closed, so no reader remains and no open blocks.
fifo=$scratch/fifo
rm -f "$fifo"
mkfifo "$fifo"
exec 3<>"$fifo"
exec 4>"$fifo"
exec 3<&-
rc=0
"$program" >&4 2>"$err" </dev/null || rc=$?
exec 4>&-
if [ "$rc" -ne $((128 + 13)) ]; then
  fail "pipe without reader: exit status $rc, expected 141 (SIGPIPE)"
elif [ -s "$err" ]; then
  fail "pipe without reader: standard error not empty:"
  cat "$err"
else
  echo "ok   pipe without reader: ended by SIGPIPE"
fi

# A reader that takes the first line: it gets that line, and the program
# writes nothing on standard error and exits 0. Its whole output goes out in
# one write, at the final flush, so the reader cannot have gone before that
# write, and nothing is written after it.
first=$({
  "$program" 2>"$err" </dev/null
  echo $? >"$scratch/head_status"
} | head -1)
rc=$(cat "$scratch/head_status")
if [ "$first" != "$(head -1 "$expected")" ]; then
  fail "head -1: got '$first'"
elif [ "$rc" -ne 0 ]; then
  fail "head -1: exit status $rc, expected 0"
elif [ -s "$err" ]; then
  fail "head -1: standard error not empty:"
  cat "$err"
else
  echo "ok   head -1: first line, status $rc"
fi

# Writable output: the five lines, nothing on standard error, status 0.
rc=0
"$program" >"$scratch/out" 2>"$err" </dev/null || rc=$?
if [ "$rc" -ne 0 ] || [ -s "$err" ] || ! cmp -s "$scratch/out" "$expected"; then
  fail "plain run: status $rc, or output or standard error not as expected"
else
  echo "ok   plain run"
fi

exit $((failures != 0))

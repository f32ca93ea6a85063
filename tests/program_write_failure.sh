#!/usr/bin/env bash
# The program when standard output cannot be written: a full device, a closed descriptor, a pipe whose reader has gone.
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

# A write that cannot be done: exit status not 0 and exactly one line on
# standard error, naming the program and the error.
for case in "full device:/dev/full:No space left on device" "closed descriptor::Bad file descriptor"; do
  IFS=: read -r name target reason <<<"$case"
  rc=0
  if [ -n "$target" ]; then
    "$program" >"$target" 2>"$err" </dev/null || rc=$?
  else
    "$program" >&- 2>"$err" </dev/null || rc=$?
  fi
  want="TBOOK1: cannot write standard output: $reason"
  if [ "$rc" -eq 0 ]; then
    fail "$name: exit status 0"
  elif [ "$rc" -gt 128 ]; then
    fail "$name: ended by signal $((rc - 128))"
  fi
  if [ "$(cat "$err")" != "$want" ] || [ "$(wc -l <"$err")" -ne 1 ]; then
    fail "$name: standard error is not the one line '$want':"
    cat "$err"
  fi
  [ "$failures" -eq 0 ] && echo "ok   $name: status $rc, $(cat "$err")"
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

# A reader that takes the first line: it gets that line, the program writes
# nothing on standard error and ends normally or by SIGPIPE, whichever the
# timing gives.
first=$({
  "$program" 2>"$err" </dev/null
  echo $? >"$scratch/head_status"
} | head -1)
rc=$(cat "$scratch/head_status")
if [ "$first" != "$(head -1 "$expected")" ]; then
  fail "head -1: got '$first'"
elif [ "$rc" -ne 0 ] && [ "$rc" -ne 141 ]; then
  fail "head -1: exit status $rc"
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

#!/usr/bin/env bash
# Runs gdb -batch on the printers' test programs and compares the printed lines byte for byte with the CHECK lines of the command files.
# Usage: check_printers.sh SOURCE_ROOT SCRATCH_DIR [--layout PROGRAM] NAME PROGRAM CARRIER [NAME PROGRAM CARRIER]...
#
# Each program is the same test program (values.cc), built as one unit with
# the runtime's body or linked with the runtime as a library; CARRIER is the
# file whose .debug_gdb_scripts section gdb auto-loads the printers from (the
# program itself, or the shared runtime). For each program the printers are
# loaded three ways: from the carrier's section (auto-load, with the
# directories of program and carrier added to the safe-path), by `source
# gdb/kvt_printers.py` with auto-loading off, and from the section again on a
# core file, where no function of the program can be called. A fourth run with
# neither shows gdb's raw form, so the others did use the printers. The section
# must hold one entry although two units may carry it. With --layout, the
# printers' declared node layouts are compared with the descriptions in the
# debug information of PROGRAM, which must describe every node class (the
# one-unit build does).
set -uo pipefail
root=$1
scratch=$2
shift 2
here=$root/gdb/test
mkdir -p "$scratch"
rm -f "$scratch"/*.txt "$scratch"/*.expected "$scratch"/*.printed "$scratch"/*.core
failures=0

if ! command -v gdb >/dev/null; then
  echo "FAIL gdb not found (bash .ci/prerequisites.sh installs it)"
  exit 1
fi

# run_gdb NAME options...: the log of the command file in $scratch/NAME.txt,
# gdb's own output in $scratch/NAME.gdb.out.
run_gdb() {
  local name=$1
  shift
  gdb -nx -batch -iex 'set debuginfod enabled off' -ex "set logging file $scratch/$name.txt" "$@" \
    >"$scratch/$name.gdb.out" 2>&1 </dev/null
}

# compare NAME COMMANDS: the log $scratch/NAME.txt, each line without a leading
# "$N = ", must equal the `# CHECK:` lines of COMMANDS.
compare() {
  local name=$1 commands=$2
  sed -n -e 's/^# CHECK: //p' -e 's/^# CHECK:$//p' "$commands" >"$scratch/$name.expected"
  if [ ! -f "$scratch/$name.txt" ]; then
    echo "FAIL $name: gdb wrote no log"
    cat "$scratch/$name.gdb.out"
    failures=$((failures + 1))
    return
  fi
  sed 's/^\$[0-9]* = //' "$scratch/$name.txt" >"$scratch/$name.printed"
  if cmp -s "$scratch/$name.expected" "$scratch/$name.printed"; then
    echo "ok   $name: $(wc -l <"$scratch/$name.expected") lines as in $(basename "$commands")"
  else
    echo "FAIL $name: printed lines differ from the CHECK lines of $(basename "$commands")"
    diff -u "$scratch/$name.expected" "$scratch/$name.printed"
    tail -n 20 "$scratch/$name.gdb.out"
    failures=$((failures + 1))
  fi
}

# check_program NAME PROGRAM CARRIER: the four runs and the section of one program.
check_program() {
  local name=$1 program=$2 carrier=$3
  local trust=(-iex "add-auto-load-safe-path $(dirname "$program")" -iex "add-auto-load-safe-path $(dirname "$carrier")")
  local core=$scratch/$name.core

  run_gdb "$name.auto" "${trust[@]}" -x "$here/values.gdb" -ex "gcore $core" "$program"
  compare "$name.auto" "$here/values.gdb"

  run_gdb "$name.manual" -iex 'set auto-load python-scripts off' -ex "source $root/gdb/kvt_printers.py" \
    -x "$here/values.gdb" "$program"
  compare "$name.manual" "$here/values.gdb"

  if [ -f "$core" ]; then
    run_gdb "$name.core" "${trust[@]}" -x "$here/core.gdb" "$program" "$core"
    compare "$name.core" "$here/core.gdb"
    rm -f "$core"
  else
    echo "FAIL $name.core: gcore wrote no core file"
    failures=$((failures + 1))
  fi

  run_gdb "$name.raw" -iex 'set auto-load python-scripts off' -x "$here/values.gdb" "$program"
  if [ "$(head -n 1 "$scratch/$name.raw.txt" 2>/dev/null | cut -c1-30)" = '$1 = {<core_list> = {first = 0' ]; then
    echo "ok   $name.raw: without the printers gdb shows the raw structure"
  else
    echo "FAIL $name.raw: the first line without printers is not gdb's raw form:"
    head -n 1 "$scratch/$name.raw.txt"
    failures=$((failures + 1))
  fi

  local entries
  entries=$(objcopy --dump-section ".debug_gdb_scripts=$scratch/$name.section" "$carrier" "$scratch/copy" 2>&1 >/dev/null &&
    grep -a -o 'kvt_runtime/gdb/kvt_printers.py' "$scratch/$name.section" | wc -l)
  rm -f "$scratch/copy"
  if [ "$entries" = 1 ]; then
    echo "ok   $name.section: one entry in $(basename "$carrier")"
  else
    echo "FAIL $name.section: $entries entries of the printers' script in $(basename "$carrier")"
    failures=$((failures + 1))
  fi
}

if [ "${1-}" = --layout ]; then
  run_gdb layout -iex "add-auto-load-safe-path $(dirname "$2")" -x "$here/layout.gdb" "$2"
  compare layout "$here/layout.gdb"
  shift 2
fi
while [ $# -ge 3 ]; do
  check_program "$1" "$2" "$3"
  shift 3
done

exit $((failures != 0))

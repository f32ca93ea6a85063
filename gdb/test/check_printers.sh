#!/usr/bin/env bash
# Runs gdb -batch on the printers' test program and compares the printed lines byte for byte with the CHECK lines of its command files.
# Usage: check_printers.sh PROGRAM SOURCE_ROOT SCRATCH_DIR
#
# The printers are loaded three ways: from the program's .debug_gdb_scripts
# section (auto-load, with the program's directory added to the safe-path),
# by `source gdb/kvt_printers.py` with auto-loading off, and from the section
# again on a core file, where no function of the program can be called. A
# fourth run with neither shows gdb's raw form, so the others did use the
# printers. The section must hold one entry although two units carry it.
set -uo pipefail
program=$1
root=$2
scratch=$3
here=$root/gdb/test
mkdir -p "$scratch"
rm -f "$scratch"/*.txt "$scratch"/*.expected "$scratch"/*.printed "$scratch/core"
failures=0

if ! command -v gdb >/dev/null; then
  echo "FAIL gdb not found (bash .ci/prerequisites.sh installs it)"
  exit 1
fi

# run_gdb NAME options...: the log of the command file in $scratch/$name.txt, gdb's
# own output in $scratch/$name.gdb.out.
run_gdb() {
  local name=$1
  shift
  gdb -nx -batch -iex 'set debuginfod enabled off' "$@" >"$scratch/$name.gdb.out" 2>&1 </dev/null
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

run_gdb auto -iex "add-auto-load-safe-path $(dirname "$program")" \
  -ex "set logging file $scratch/auto.txt" -x "$here/values.gdb" -ex "gcore $scratch/core" "$program"
compare auto "$here/values.gdb"

run_gdb manual -iex 'set auto-load python-scripts off' -ex "source $root/gdb/kvt_printers.py" \
  -ex "set logging file $scratch/manual.txt" -x "$here/values.gdb" "$program"
compare manual "$here/values.gdb"

if [ -f "$scratch/core" ]; then
  run_gdb core -iex "add-auto-load-safe-path $(dirname "$program")" \
    -ex "set logging file $scratch/core.txt" -x "$here/core.gdb" "$program" "$scratch/core"
  compare core "$here/core.gdb"
  rm -f "$scratch/core"
else
  echo "FAIL core: gcore wrote no core file"
  failures=$((failures + 1))
fi

run_gdb raw -iex 'set auto-load python-scripts off' \
  -ex "set logging file $scratch/raw.txt" -x "$here/values.gdb" "$program"
if [ "$(head -n 1 "$scratch/raw.txt" 2>/dev/null | cut -c1-30)" = '$1 = {<core_list> = {first = 0' ]; then
  echo "ok   raw: without the printers gdb shows the raw structure"
else
  echo "FAIL raw: the first line without printers is not gdb's raw form:"
  head -n 1 "$scratch/raw.txt"
  failures=$((failures + 1))
fi

entries=$(objcopy --dump-section ".debug_gdb_scripts=$scratch/section.bin" "$program" "$scratch/copy" 2>&1 >/dev/null &&
  grep -a -o 'kvt_runtime/gdb/kvt_printers.py' "$scratch/section.bin" | wc -l)
rm -f "$scratch/copy"
if [ "$entries" = 1 ]; then
  echo "ok   section: one entry from two units"
else
  echo "FAIL section: $entries entries of the printers' script"
  failures=$((failures + 1))
fi

exit $((failures != 0))

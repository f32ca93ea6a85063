#!/usr/bin/env bash
# README commands: every marked code block of README.md run verbatim in a scratch copy of the repository, output compared
#
# Each fenced block of README.md follows a marker comment on the line before it:
#   <!-- ci: run -->          run the block with bash -e, in the copy's root
#   <!-- ci: output -->       the last run block's standard output ends with these lines
#   <!-- ci: file PATH -->    write the block to PATH (~/ is the scratch home) for later blocks
#   <!-- ci: skip (REASON) -->  not run, for the reason given
# A block without a marker fails the check (except in the Performance section,
# whose blocks are listed as not run), and so does a run block that exits
# non-zero or prints a warning (a line with "CMake Warning" or "warning:").
# HOME is a scratch directory, so "$HOME/kvt" and ~/mymodule stay inside it.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy=$work/repo
mkdir -p "$copy" "$work/home"
# The tracked files and any new ones not ignored: what a fresh clone would hold.
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] && printf '%s\0' "$f"
done | tar -c --null -T - | tar -x -C "$copy"
cp README.md "$work/README.md"

export HOME=$work/home
failures=0
blocks=0
ran=0
last_out=
section=
marker=
in_block=0
line_no=0

fail() {
  echo "FAIL README.md:$*"
  failures=$((failures + 1))
}

# Acts on one finished block: its marker, its first line number, its body file.
finish() {
  local kind=$1 arg=$2 start=$3 body=$4
  blocks=$((blocks + 1))
  case $kind in
  run)
    ran=$((ran + 1))
    echo "--- README.md:$start: run"
    sed 's/^/    /' "$body"
    last_out=$work/out.$start
    local rc=0
    (cd "$copy" && bash -e "$body") >"$last_out" 2>"$work/err.$start" || rc=$?
    if [ "$rc" -ne 0 ]; then
      tail -n 40 "$last_out" "$work/err.$start"
      fail "$start: the block exited with status $rc"
    elif grep -E 'CMake Warning|warning:' "$last_out" "$work/err.$start"; then
      fail "$start: the block printed a warning"
    fi
    ;;
  output)
    if [ -z "$last_out" ]; then
      fail "$start: an output block with no run block before it"
      return
    fi
    local n
    n=$(wc -l <"$body")
    if tail -n "$n" "$last_out" | cmp -s - "$body"; then
      echo "--- README.md:$start: output as shown ($n lines)"
    else
      fail "$start: the output shown is not how the last run block's output ends:"
      diff -u "$body" <(tail -n "$n" "$last_out") || true
    fi
    ;;
  file)
    local path=${arg/#\~\//$HOME/}
    case $path in /*) ;; *) path=$copy/$path ;; esac
    mkdir -p "$(dirname "$path")"
    cp "$body" "$path"
    echo "--- README.md:$start: wrote $arg"
    ;;
  skip)
    echo "--- README.md:$start: not run $arg"
    ;;
  none)
    if [ "$section" = "## Performance" ]; then
      echo "--- README.md:$start: not run (no marker, in the Performance section)"
    else
      fail "$start: a code block without a <!-- ci: ... --> marker"
    fi
    ;;
  *)
    fail "$start: unknown marker '$kind'"
    ;;
  esac
}

body=$work/block
kind=none
arg=
start=0
while IFS= read -r line || [ -n "$line" ]; do
  line_no=$((line_no + 1))
  if [ "$in_block" -eq 1 ]; then
    if [[ $line == '```' ]]; then
      in_block=0
      finish "$kind" "$arg" "$start" "$body"
      kind=none
      arg=
    else
      printf '%s\n' "$line" >>"$body"
    fi
    continue
  fi
  if [[ $line =~ ^\`\`\` ]]; then
    in_block=1
    start=$line_no
    : >"$body"
    if [ -n "$marker" ]; then
      kind=${marker%% *}
      arg=${marker#"$kind"}
      arg=${arg# }
    fi
    marker=
    continue
  fi
  if [[ $line =~ ^\<\!--\ ci:\ (.*)\ --\>$ ]]; then
    marker=${BASH_REMATCH[1]}
    continue
  fi
  [[ $line =~ ^\#\#\  ]] && section=$line
  [ -n "$line" ] && marker=
done <"$work/README.md"
[ "$in_block" -eq 0 ] || fail "$start: the block is not closed"

if [ "$ran" -eq 0 ]; then
  fail " no run block found"
fi
if [ "$failures" -ne 0 ]; then
  echo "readme: $failures failure(s) in $blocks blocks"
  exit 1
fi
echo "readme: $blocks blocks, $ran run, all as shown"

# Sourced by the checks that build against an installed runtime: makes a scratch directory $work (removed on
# exit) and sets $prefix to an installed runtime, static and shared. .ci/run installs it once for every such
# check and names it in KVT_CI_PREFIX; a check run alone installs its own into $work.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${KVT_CI_PREFIX:-}" ]; then
  prefix=$KVT_CI_PREFIX
else
  prefix=$work/prefix
  bash .ci/install-runtime.sh "$work/runtime" "$prefix"
fi

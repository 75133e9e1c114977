#!/usr/bin/env bash
# Fuzzes one target over its corpus for SECONDS:  tests/fuzz/run.sh painting|config|store|svg SECONDS [libFuzzer flags]
# Build first: cmake --preset fuzz && cmake --build --preset fuzz (FUZZ_BUILD overrides build/fuzz).
# New inputs are found in a scratch copy of the corpus; afterwards those that reach new code are merged into
# tests/fuzz/corpus/TARGET. Crashes, leaks, timeouts and out-of-memory inputs land in tests/fuzz/crashes/TARGET/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
target=${1:?usage: run.sh painting|config|store|svg SECONDS [libFuzzer flags]}
seconds=${2:?usage: run.sh TARGET SECONDS [libFuzzer flags]}
shift 2
binary=${FUZZ_BUILD:-$here/../../build/fuzz}/tests/fuzz/fuzz_$target
[ -x "$binary" ] || { echo "run.sh: $binary is not built (cmake --build --preset fuzz)" >&2; exit 2; }

corpus=$here/corpus/$target
crashes=$here/crashes/$target
mkdir -p "$corpus" "$crashes"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/

dict=()
case $target in
  svg) dict=(-dict="$here/svg.dict") ;;
  painting | config) dict=(-dict="$here/json.dict") ;;
esac
# The targets write their scratch files under TMPDIR; memory is faster than disk, and the store syncs.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

status=0
"$binary" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$crashes/" "${dict[@]}" "$@" || status=$?
"$binary" -merge=1 -use_counters=0 "$corpus" "$work" 2>&1 | grep -E 'MERGE-OUTER: [0-9]+ new files' || true
exit $status

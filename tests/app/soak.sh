#!/usr/bin/env bash
# A long soak, not part of ctest: chaos autoplay without drawing, normally on the asan build; reports the
# process's resident memory after level 20 and after the last level, and any sanitizer report.
# Usage: tests/app/soak.sh PAINTDUDES [LEVELS=200] [SEED=11]     e.g. tests/app/soak.sh build/asan/app/paintdudes
set -u
bin=$1
levels=${2:-200}
seed=${3:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One level more than measured, so the process is still alive when the last measured level is won.
"$bin" --headless --no-render --autoplay --chaos --levels $((levels + 1)) --seed "$seed" --frames 1000000000 \
  --data-dir "$work/data" >"$work/out" 2>"$work/err" &
pid=$!
early=""
late=""
while kill -0 $pid 2>/dev/null; do
  if [ -z "$early" ] && grep -q "^level 20 won" "$work/out"; then
    early=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
  fi
  if [ -z "$late" ] && grep -q "^level $levels won" "$work/out"; then
    late=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
  fi
  sleep 0.2
done
wait $pid
status=$?
echo "exit $status, $(grep -c ' won' "$work/out") levels won"
echo "resident after level 20: ${early:-?} kB, after level $levels: ${late:-?} kB"
if [ -n "$early" ] && [ -n "$late" ]; then
  awk -v a="$early" -v b="$late" 'BEGIN { printf "growth %+.1f %%\n", (b - a) * 100 / a }'
fi
if grep -qi "AddressSanitizer\|LeakSanitizer\|runtime error" "$work/err"; then
  echo "sanitizer report:"
  grep -i -A20 "AddressSanitizer\|LeakSanitizer\|runtime error" "$work/err" | head -60
  exit 1
fi
exit $status

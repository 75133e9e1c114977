#!/usr/bin/env bash
# A painting half painted survives a kill: headless autoplay is killed (SIGKILL) in the middle of a level
# once the store holds painted regions; the next run starts with those regions painted and their waypoints
# visited, so the level is won with only the taps the other regions need.
# Usage: resume.sh PAINTDUDES ASSETS_DIR STORE_DUMP
set -u
bin=$1
assets=$2
dump=$3
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# entry KEY [DUMP]: the stored value of KEY, from the store or from a dump taken before.
entry() {
  if [ $# -gt 1 ]; then printf '%s\n' "$2"; else "$dump" "$work/data/prefs.sqlite3" 2>/dev/null; fi |
    awk -F'\t' -v k="$1" '$1 == k { print $3 }'
}
regions() { grep -o '"index"' <<<"$1" | wc -l; }

# The second level (the first is the tutorial, won quickly), played until it has a painted region.
"$bin" --headless --no-render --autoplay --frames 1000000 --seed 7 --data-dir "$work/data" --assets "$assets" \
  >"$work/first.out" 2>"$work/first.err" &
pid=$!
# in_level_2 DUMP: level 2 is being played and has a painted region (one reading of the store: the first
# level has a painting in progress too, until its win).
in_level_2() { [ "$(entry PaintingsCollected "$1")" = 2 ] && [ -n "$(entry PaintingInProgress "$1")" ]; }
# Bounded (about 5 minutes, a hang guard: a loaded machine running the asan build beside other tests has
# taken over a minute): the painted regions come within a few thousand frames. The game runs on while the
# store is read (a loaded machine can take long over it, and the game may have won level 2 by then), so it
# is stopped first and the store read again: only a stopped game's store is what the kill leaves.
for _ in $(seq 3000); do
  if in_level_2 "$("$dump" "$work/data/prefs.sqlite3" 2>/dev/null)"; then
    kill -STOP "$pid" 2>/dev/null
    in_level_2 "$("$dump" "$work/data/prefs.sqlite3" 2>/dev/null)" && break
    kill -CONT "$pid" 2>/dev/null
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
status=$?
pid=
[ $status -eq 137 ] || fail "the first run was not killed (status $status): $(tail -3 "$work/first.err")"

stored=$(entry PaintingInProgress)
painted=$(regions "$stored")
hash=$(sed -n 's/^{"hashCode":\(-\?[0-9]*\),.*/\1/p' <<<"$stored")
file=$(grep -l "\"hashCode\": *$hash," "$assets"/paintings/*/painting.json 2>/dev/null | head -1)
total=$(grep -c '"maskColor"' "$file" 2>/dev/null)
[ "$painted" -ge 1 ] && [ -n "$file" ] || fail "after the kill the store holds no painting in progress: '$stored'"
echo "killed with $painted of ${total:-?} regions of painting $hash painted"

# The next run: the level comes back as it was and needs only the other regions' taps.
"$bin" --headless --no-render --autoplay --levels 1 --frames 20000 --seed 7 --data-dir "$work/data" --assets "$assets" \
  >"$work/second.out" 2>"$work/second.err"
status=$?
[ $status -eq 0 ] || fail "the second run exited $status: $(tail -3 "$work/second.err")"
grep -q "PaintingInProgress: painting $hash resumed with $painted of its $total regions painted" "$work/second.err" ||
  fail "no resume in the second run: $(grep PaintingInProgress "$work/second.err")"
grep -q '^\[warning\] PaintingInProgress' "$work/second.err" && fail "a warning: $(grep PaintingInProgress "$work/second.err")"
# The second level is a tutorial without bombs: every tap paints one unpainted region.
taps=$(sed -n 's/^level 2 won: .* \([0-9]*\) taps.*/\1/p' "$work/second.out")
[ -n "$taps" ] && [ "$taps" -eq $((total - painted)) ] ||
  fail "level 2 took '${taps}' taps, not the $((total - painted)) of its unpainted regions: $(cat "$work/second.out")"
# The win clears it, and nothing was set aside.
[ -z "$(entry PaintingInProgress)" ] || fail "after the win the store still holds '$(entry PaintingInProgress)'"
[ -z "$(entry PaintingInProgress.corrupt)" ] || fail "the stored level was set aside: $(entry PaintingInProgress.corrupt)"
[ "$(entry PaintingsCollected)" = 3 ] || fail "PaintingsCollected is '$(entry PaintingsCollected)', not 3"

[ $failures -eq 0 ] && echo "resume: all passed"
exit $((failures > 0))

#!/usr/bin/env bash
# The built-in player, end to end: headless autoplay wins levels through the real input path, records them
# in the store, and a run is reproducible for its seed.
# Usage: autoplay.sh PAINTDUDES ASSETS_DIR STORE_DUMP
set -u
bin=$1
assets=$2
dump=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A stalled player must fail here, not at the test's time-out: 2 levels take about 2300 frames.
cap=20000
won_line='^level [0-9]+ won: [a-z_]+ in [0-9]+\.[0-9] s, [0-9]+ taps(, [0-9]+ restarts?)?$'

# play NAME ARGS...: one autoplay run into $work/NAME; its status in $work/NAME.status.
play() {
  local name=$1
  shift
  local start=$SECONDS
  "$bin" --headless --no-render --autoplay --frames "${frames:-$cap}" --data-dir "$work/$name" --assets "$assets" "$@" \
    >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  echo "run $name ($*): $((SECONDS - start)) s"
}
# What a run leaves: the won-level lines, the store's entries and the analytics.
digest() {
  { grep -E "$won_line" "$work/$1.out"; "$dump" "$work/$1/prefs.sqlite3"; cat "$work/$1/analytics.jsonl"; } | sha256sum
}
entry() { "$dump" "$work/$1/prefs.sqlite3" | awk -F'\t' -v k="$2" '$1 == k { print $3 }'; }
hash_of() { sed -n 's/^ *"hashCode": *\(-\?[0-9]*\).*/\1/p' "$assets/paintings/$1/painting.json"; }

# The first two configured paintings, in order.
mapfile -t first < <(sed -n '/"paintings"/,/]/p' "$assets/configs/PaintingsConfig.json" | grep -o '"[a-z_]*"' | tr -d '"' | sed -n '2,3p')
[ ${#first[@]} -eq 2 ] || fail "could not read the first two paintings of PaintingsConfig.json"

# Two won levels: exit 0, one line for each, in order, and the store holds the progress.
play a --levels 2 --seed 7
[ "$(cat "$work/a.status")" = 0 ] || fail "--levels 2 exited $(cat "$work/a.status"): $(cat "$work/a.err")"
grep -E '^level ' "$work/a.out" >"$work/a.lines"
[ "$(grep -cE "$won_line" "$work/a.lines")" -eq 2 ] && [ "$(wc -l <"$work/a.lines")" -eq 2 ] ||
  fail "expected two won-level lines, got: $(cat "$work/a.out")"
[ "$(sed -n 1p "$work/a.lines" | cut -d' ' -f2,4)" = "1 ${first[0]}" ] || fail "first line: $(sed -n 1p "$work/a.lines")"
[ "$(sed -n 2p "$work/a.lines" | cut -d' ' -f2,4)" = "2 ${first[1]}" ] || fail "second line: $(sed -n 2p "$work/a.lines")"
[ "$(entry a PaintingsCollected)" = 3 ] || fail "PaintingsCollected is '$(entry a PaintingsCollected)', not 3"
[ "$(entry a PaintingIndex)" = 2 ] || fail "PaintingIndex is '$(entry a PaintingIndex)', not 2"
expected="{\"list\":[$(hash_of "${first[0]}"),$(hash_of "${first[1]}")]}"
[ "$(entry a CompletedPaintings)" = "$expected" ] ||
  fail "CompletedPaintings is '$(entry a CompletedPaintings)', not '$expected'"
[ "$(grep -c '"event":"level_complete"' "$work/a/analytics.jsonl" 2>/dev/null)" = 2 ] ||
  fail "analytics: $(cat "$work/a/analytics.jsonl" 2>/dev/null)"
# The gallery: one picture a won painting, named by its hash code, the newest last in the listing.
hex_of() { printf '%08x' $(($(hash_of "$1") & 0xffffffff)); }
pictures() { ls -A "$work/$1/gallery" 2>/dev/null | tr '\n' ' '; }
expected="00000001-$(hex_of "${first[0]}").png 00000002-$(hex_of "${first[1]}").png "
[ "$(pictures a)" = "$expected" ] || fail "gallery holds '$(pictures a)', not '$expected'"

# The same seed again: the same lines, store and analytics; another seed plays another game.
play b --levels 2 --seed 7
[ "$(cat "$work/b.status")" = 0 ] || fail "second seed-7 run exited $(cat "$work/b.status")"
outcome() { "$dump" "$work/$1/prefs.sqlite3"; cat "$work/$1.out"; }
[ "$(digest a)" = "$(digest b)" ] || fail "two runs with seed 7 differ: $(diff <(outcome a) <(outcome b))"
play c --levels 2 --seed 8
[ "$(cat "$work/c.status")" = 0 ] || fail "seed-8 run exited $(cat "$work/c.status")"
[ "$(digest a)" != "$(digest c)" ] || fail "seeds 7 and 8 gave the same game"

# Chaos (random taps, a restart now and then) still wins its levels.
play chaos --levels 2 --chaos --seed 3
[ "$(cat "$work/chaos.status")" = 0 ] || fail "--chaos exited $(cat "$work/chaos.status"): $(cat "$work/chaos.err")"
[ "$(grep -cE "$won_line" "$work/chaos.out")" -eq 2 ] || fail "--chaos: $(cat "$work/chaos.out")"

# Each level's painting is brought in ahead, during the completion sequence before it, never all in one
# frame when the loop takes it up (the debug log says when that happens).
play ahead --levels 4 --chaos --seed 7 --verbose
[ "$(cat "$work/ahead.status")" = 0 ] || fail "--verbose run exited $(cat "$work/ahead.status")"
[ "$(grep -cE "$won_line" "$work/ahead.out")" -eq 4 ] || fail "--verbose run: $(grep -E '^level ' "$work/ahead.out")"
spot=$(grep -h 'loaded on the spot' "$work/ahead.out" "$work/ahead.err")
[ -z "$spot" ] || fail "a level's painting was not loaded ahead: $spot"

# Frames that run out before the levels are won: a failure that says so.
frames=100 play short --levels 2 --seed 7
[ "$(cat "$work/short.status")" = 1 ] || fail "frames run out: exited $(cat "$work/short.status"), not 1"
grep -q 'autoplay won 0 of 2 levels in 100 frames' "$work/short.err" || fail "frames run out: $(cat "$work/short.err")"

# A disk with little room (files may not grow past 64 KiB): the store folds its log in and keeps every win.
(trap '' XFSZ; ulimit -f 64; play small --levels 2 --seed 7)
[ "$(cat "$work/small.status")" = 0 ] || fail "little room: exited $(cat "$work/small.status"): $(cat "$work/small.err")"
[ "$(grep -E '^level ' "$work/small.out")" = "$(cat "$work/a.lines")" ] || fail "little room: $(cat "$work/small.out")"
[ "$(entry small PaintingsCollected)" = 3 ] || fail "little room: PaintingsCollected is '$(entry small PaintingsCollected)'"

# No room at all: play goes on from the stored level, the win says it was not saved, and the run fails.
cp -r "$work/a" "$work/full"
(trap '' XFSZ; ulimit -f 8; play full --levels 1 --seed 7)
[ "$(cat "$work/full.status")" = 1 ] || fail "full disk: exited $(cat "$work/full.status"), not 1"
grep -qE '^level 3 won: [a-z_]+ in .*; not saved: the disk is full$' "$work/full.out" || fail "full disk: $(cat "$work/full.out")"
grep -q 'progress could not be saved: the disk is full' "$work/full.err" || fail "full disk: $(cat "$work/full.err")"
[ "$(entry full PaintingsCollected)" = 3 ] || fail "full disk: PaintingsCollected is '$(entry full PaintingsCollected)'"
ls "$work/full" | grep -q corrupt && fail "full disk: the store was moved aside"
[ "$(pictures full)" = "$(pictures a)" ] || fail "full disk: the gallery holds '$(pictures full)', not '$(pictures a)'"

# The player's options need the player.
for args in "--levels 2" "--chaos"; do
  # shellcheck disable=SC2086
  "$bin" --headless --frames 1 --data-dir "$work/x" --assets "$assets" $args >/dev/null 2>&1
  status=$?
  [ $status -eq 2 ] || fail "$args without --autoplay exited $status, not 2"
done

[ $failures -eq 0 ] && echo "autoplay: all passed"
exit $((failures > 0))

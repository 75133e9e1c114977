#!/usr/bin/env bash
# Runs the real program: headless runs, the demo's screenshot, and the bad-input exits.
# Usage: smoke.sh PAINTDUDES ASSETS_DIR
set -u
bin=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A fresh copy of the assets in $work/assets, to break.
fresh_assets() { rm -rf "$work/assets" && cp -r "$assets" "$work/assets"; }

# expect_bad WHAT PATTERN ARGS...: the program run with ARGS exits 2 and its stderr matches PATTERN.
expect_bad() {
  local what=$1 pattern=$2
  shift 2
  "$bin" "$@" --data-dir "$work/data" >/dev/null 2>"$work/err"
  local status=$?
  [ $status -eq 2 ] || fail "$what exited $status, not 2"
  grep -q -- "$pattern" "$work/err" || fail "$what message: $(cat "$work/err")"
}

# Width and height of a PNG, from its IHDR.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }

# A plain headless run ends well and writes its store.
"$bin" --headless --frames 20 --data-dir "$work/data" --assets "$assets" >"$work/out" 2>&1 || fail "headless run exited $?"
[ -f "$work/data/prefs.sqlite3" ] || fail "no store written"

# The demo: a screenshot of the requested size, and the scripted click hits a capsule.
"$bin" --demo --headless --frames 30 --window 360x640 --screenshot "$work/demo.png" --data-dir "$work/data" \
  --assets "$assets" >"$work/demo.out" 2>&1 || fail "demo exited $?"
[ "$(png_size "$work/demo.png" 2>/dev/null)" = "360x640" ] || fail "demo screenshot is $(png_size "$work/demo.png" 2>/dev/null), not 360x640"
grep -q "demo: hit Capsule" "$work/demo.out" || fail "the demo's click did not hit a capsule: $(cat "$work/demo.out")"

# --no-render runs the frames without a GL context.
"$bin" --headless --no-render --demo --frames 15 --data-dir "$work/data" --assets "$assets" >/dev/null 2>&1 \
  || fail "--no-render exited $?"

# Bad input: exit 2 with one line naming the file and the field. The game scene loads behind the loading
# screen, a step a frame: runs that check its assets give it the frames to get there.
load=150
fresh_assets
sed -i 's/"dudeSpeed": *[0-9.]*/"dudeSpeed": "fast"/' "$work/assets/configs/DudesConfig.json"
expect_bad "bad config" 'DudesConfig.json: field "dudeSpeed"' --headless --frames $load --assets "$work/assets"

fresh_assets
echo "this is not GLSL" >"$work/assets/shaders/Toon.shader"
expect_bad "broken shader" 'Toon.shader' --demo --headless --frames 1 --assets "$work/assets"

fresh_assets
rm "$work/assets/fonts/Quicksand-Bold.ttf"
expect_bad "missing font" 'Quicksand-Bold.ttf' --demo --headless --frames 1 --assets "$work/assets"

env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --frames 1 --data-dir "$work/data" --assets "$assets" >/dev/null 2>"$work/err"
status=$?
[ $status -eq 2 ] || fail "no display exited $status, not 2"
grep -q 'no display' "$work/err" || fail "no display message: $(cat "$work/err")"

"$bin" --window 12x34x --frames 1 >/dev/null 2>&1
[ $? -eq 2 ] || fail "bad --window did not exit 2"

# A run that stops while the dudes walk, die and are spawned ends well (their tasks are torn down first).
for frames in 120 500; do
  "$bin" --headless --no-render --frames $frames --seed 1 --painting apple_tree --data-dir "$work/walk" --reset \
    --assets "$assets" >/dev/null 2>"$work/err" || fail "dudes run of $frames frames exited $?: $(tail -3 "$work/err")"
done

# (No frame limit to speak of: a scene that fails to load ends the run, the loading screen does not wait.)
expect_bad "unknown --painting" 'no painting "no_such_painting"' --headless --no-render --frames 1000000 \
  --painting no_such_painting --assets "$assets"

# Broken dude and effect templates stop the start-up, naming the file and the field.
fresh_assets
sed -i 's/"speed": *[0-9.]*/"speed": "fast"/' "$work/assets/templates/Dude.json"
expect_bad "bad dude template" 'Dude.json: agent.speed' --headless --no-render --frames $load --assets "$work/assets"

fresh_assets
sed -i '0,/"duration": *[0-9.]*/s//"duration": "long"/' "$work/assets/templates/Prefabs/Effects/DudeDeath.json"
expect_bad "bad effect template" 'DudeDeath.json: .*duration' --headless --no-render --frames $load \
  --assets "$work/assets"

# Asset names and links that lead out of the assets folder, and names of things that are not there, stop
# the start-up naming the config's file and field.
while IFS='|' read -r what pattern edit; do
  fresh_assets
  rm -rf "$work/outside" && mkdir -p "$work/outside"
  (cd "$work/assets" && eval "$edit")
  expect_bad "$what" "$pattern" --headless --no-render --frames $load --assets "$work/assets"
done <<'CASES'
painting up and out|PaintingsConfig.json: field "paintings\[0\]": "../../outside" steps out|sed -i 's#"sunny_hill"#"../../outside"#' configs/PaintingsConfig.json
painting folder linked out|PaintingsConfig.json: field "paintings": painting "sunny_hill": .*leads outside|mv paintings/sunny_hill ../outside/ && ln -s "$work/outside/sunny_hill" paintings/sunny_hill
missing painting folder|PaintingsConfig.json: field "paintings": painting "sunny_hill": no painting folder .*paintings/sunny_hill|rm -r paintings/sunny_hill
missing dude template|DudesConfig.json: field "dudePrefab": template "NoSuchDude" not found|sed -i 's#"Dude"#"NoSuchDude"#' configs/DudesConfig.json
template linked out|UIConfig.json: field "rateUs": template ".*" refused: .*leads outside|f=$(sed -n 's#.*"rateUs": *"\([^"]*\)".*#\1#p' configs/UIConfig.json).json; mv "templates/$f" ../outside/t.json && ln -s "$work/outside/t.json" "templates/$f"
death sound linked out|DudesConfig.json: field "deathSounds\[0\]": .*leads outside|mv sounds/pop1.wav ../outside/ && ln -s "$work/outside/pop1.wav" sounds/pop1.wav
CASES

# A config read only by the activation, after the level loop has started, stops the start-up too: the
# loop's suspended tasks go before the services they use.
fresh_assets
echo '{ "broken": ' >"$work/assets/configs/ScreenShotSizes.json"
expect_bad "bad screenshot sizes" 'ScreenShotSizes.json: malformed JSON' --headless --frames $load --assets "$work/assets"

# A broken loading screen stops the start-up at once.
fresh_assets
sed -i 's/"minLoadingTime": *[0-9.]*/"minLoadingTime": -1/' "$work/assets/templates/UI/Loading.json"
expect_bad "bad loading screen" 'Loading.json: minLoadingTime' --headless --no-render --frames 1 --assets "$work/assets"

# Broken files stop the start-up with exit 2 and exactly one line that names the file and says what is wrong
# (a shader's driver log may follow that line, naming no file).
break_file() {
  local a=$work/assets
  case $1 in
    png-chunk-2^31) printf '\200\000\000\000' | dd of="$a/$2" bs=1 seek=33 conv=notrunc status=none ;;
    config-1e400) sed -i 's/"paintTime": *[0-9.]*/"paintTime": 1e400/' "$a/$2" ;;
    renderer-1e400) sed -i '0,/": *[0-9][0-9.]*/s//": 1e400/' "$a/$2" ;;
    no-paintings) printf '{"paintings": [], "paintTime": 0.6, "canvas": "PaintingCanvas", "noiseTexture": "Textures/noise", "creatives": []}' >"$a/$2" ;;
    description-folder) rm "$a/$2" && mkdir "$a/$2" ;;
    deep-description) { printf '{"hashCode": '; head -c 100000 /dev/zero | tr '\0' '['; head -c 100000 /dev/zero | tr '\0' ']'; printf '}'; } >"$a/$2" ;;
    broken-glsl) sed -i '0,/void main() {/s//void main() { not glsl;/' "$a/$2" ;;
  esac
}
for c in "png-chunk-2^31 paintings/sunny_hill/mask.png chunk" "config-1e400 configs/PaintingsConfig.json 1e400" \
         "renderer-1e400 render/Renderer.json 1e400" "no-paintings configs/PaintingsConfig.json empty" \
         "description-folder paintings/sunny_hill/painting.json regular" \
         "deep-description paintings/sunny_hill/painting.json nested" "broken-glsl shaders/Toon.shader error"; do
  set -- $c
  fresh_assets
  break_file "$1" "$2"
  expect_bad "$1" "$2" --headless --frames $load --assets "$work/assets"
  [ "$(grep -c -- "$2" "$work/err")" = 1 ] || fail "$1: not one line naming $2: $(cat "$work/err")"
  grep -- "$2" "$work/err" | grep -q -- "$3" || fail "$1: the line naming $2 does not say \"$3\": $(cat "$work/err")"
done

# A missing effect is warned about once, and the game goes on without it.
fresh_assets
rm "$work/assets/templates/Prefabs/Effects/Footprint.json"
"$bin" --headless --no-render --frames 400 --seed 1 --painting apple_tree --data-dir "$work/walk" --reset \
  --assets "$work/assets" >"$work/out" 2>&1 || fail "run without the footprint effect exited $?"
[ "$(grep -c 'Effect prefab not found: Prefabs/Effects/Footprint' "$work/out")" = 1 ] \
  || fail "missing effect not warned about exactly once: $(grep -c 'not found' "$work/out")"

# A missing sound is named at start-up, and the game goes on without it.
fresh_assets
rm -f "$work/assets/sounds/pop2.wav"
"$bin" --headless --no-render --frames $load --data-dir "$work/data" --assets "$work/assets" >"$work/out" 2>&1 \
  || fail "run without a death sound exited $?"
grep -q 'no sound file .*pop2.wav' "$work/out" || fail "missing sound not named: $(grep -i sound "$work/out")"

# The store screenshots: one PNG per enabled entry, each of its size, from a game under way; then the run
# ends by itself (on the smallest painting, which the built-in player gets nearly done soonest). A folder that cannot be made is named, and the run says so in its status.
fresh_assets
cat >"$work/assets/configs/ScreenShotSizes.json" <<'JSON'
{"ScreenShotSizes": [{"Name": "Small", "Size": [270, 480]}, {"Name": "Off", "Enable": false, "Size": [64, 64]},
                     {"Name": "Wide", "Size": [480, 270]}]}
JSON
"$bin" --headless --screenshots "$work/shots" --painting sunny_hill --seed 2 --data-dir "$work/shotdata" --assets "$work/assets" \
  >"$work/out" 2>&1 || fail "--screenshots exited $?: $(tail -3 "$work/out")"
[ "$(ls "$work/shots" | wc -l)" = 2 ] || fail "--screenshots wrote $(ls "$work/shots" | tr '\n' ' '), not two files"
[ "$(png_size "$work"/shots/Small_270x480_*.png 2>/dev/null)" = "270x480" ] || fail "Small screenshot: $(ls "$work/shots")"
[ "$(png_size "$work"/shots/Wide_480x270_*.png 2>/dev/null)" = "480x270" ] || fail "Wide screenshot: $(ls "$work/shots")"
touch "$work/plainfile"
"$bin" --headless --screenshots "$work/plainfile/shots" --painting sunny_hill --seed 2 --data-dir "$work/shotdata" --assets "$work/assets" \
  >"$work/out" 2>&1
status=$?
[ $status -eq 2 ] || fail "unwritable --screenshots folder exited $status, not 2"
grep -q "plainfile/shots" "$work/out" || fail "unwritable --screenshots folder not named: $(tail -3 "$work/out")"

# A store that is not a database is moved aside, and the run goes on.
mkdir -p "$work/bad"
head -c 2048 /dev/urandom >"$work/bad/prefs.sqlite3"
"$bin" --headless --frames 2 --data-dir "$work/bad" --assets "$assets" >/dev/null 2>&1 || fail "corrupt store run exited $?"
ls "$work/bad" | grep -q 'prefs.sqlite3.corrupt-' || fail "corrupt store was not moved aside"

if [ $failures -eq 0 ]; then
  echo "app smoke: all checks passed"
fi
exit $failures

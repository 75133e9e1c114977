#!/usr/bin/env bash
# Writes seed inputs for the fuzz targets, made from the shipped assets, into OUT/<target>/:
#   tests/fuzz/seed.sh OUT [PAINT_IMPORT]
# PAINT_IMPORT is a built paint-import (default build/dev/tools/paint-import/paint-import). The committed
# corpora were made by merging these into tests/fuzz/corpus/<target>/ (run.sh does that after a run):
#   build/fuzz/tests/fuzz/fuzz_<target> -merge=1 tests/fuzz/corpus/<target> OUT/<target>
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:?usage: seed.sh OUT [PAINT_IMPORT]}
paint_import=${2:-$root/build/dev/tools/paint-import/paint-import}
mkdir -p "$out"/{painting,config,store,svg}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A file of parts as the targets split them: each a 4-byte little-endian length, then its bytes.
pack() {
  python3 - "$@" <<'PY'
import struct, sys
out = sys.argv[1]
head = sys.argv[2].encode('latin-1').decode('unicode_escape').encode('latin-1')
with open(out, 'wb') as f:
    f.write(head)
    for part in sys.argv[3:]:
        data = open(part, 'rb').read() if part != '-' else b''
        f.write(struct.pack('<I', len(data)) + data)
PY
}

# Paintings: every drawing imported small (the shipped folders are 1024 wide, too slow to fuzz).
for svg in "$root"/assets/art/*.svg; do
  name=$(basename "$svg" .svg)
  "$paint_import" "$svg" --out "$work/$name" --width 48 --min-radius 2 >/dev/null
  pack "$out/painting/$name" "" "$work/$name/painting.json" "$work/$name/mask.png" "$work/$name/outline.png" -
done

# Configurations: the selector byte, then the shipped file.
i=0
for config in DudesConfig BombsConfig PaintingsConfig EnvironmentConfig UIConfig; do
  { printf "\\x0$i"; cat "$root/assets/configs/$config.json"; } >"$out/config/$config"
  i=$((i + 1))
done

# Stored values: the default shuffle state, a won list, a store file and the four keys in memory.
printf '\x00{"s0":-84652898,"s1":1108502381,"s2":626203079,"s3":1209481446}' >"$out/store/shuffle-state"
printf '\x01{"list":[-37001218,1967827784]}' >"$out/store/completed"
sqlite3 "$work/prefs.sqlite3" <<'SQL'
CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL);
INSERT INTO prefs VALUES ('ShuffleState', 'string', '{"s0":-84652898,"s1":1108502381,"s2":626203079,"s3":1209481446}');
INSERT INTO prefs VALUES ('CompletedPaintings', 'string', '{"list":[-37001218]}');
INSERT INTO prefs VALUES ('PaintingsCollected', 'int', 2);
INSERT INTO prefs VALUES ('PaintingIndex', 'int', 1);
INSERT INTO prefs VALUES ('Volume', 'float', 0.5);
SQL
{ printf '\x02'; cat "$work/prefs.sqlite3"; } >"$out/store/sqlite"
printf '{"s0":1,"s1":2,"s2":3,"s3":4}' >"$work/state"
printf '{"list":[-37001218,1967827784,64338276]}' >"$work/list"
printf '\x05\x00\x00\x00' >"$work/collected"
printf '\x01\x00\x00\x00' >"$work/index"
pack "$out/store/memory" '\x03' "$work/state" "$work/list" "$work/collected" "$work/index"

# Drawings: the shipped art and the importer's test drawings.
cp "$root"/assets/art/*.svg "$root"/tests/data/svg/*.svg "$out/svg/"

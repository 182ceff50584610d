#!/bin/sh
# The main job in batch: plots examples/data/SAMPLE to HP-GL with its preview
# PNG, and to JWC through the built-in converter, then says where they are.
# Usage: sh examples/demo.sh BUILD_DIR
set -e
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
TAVIK_BIN="$BUILD/bin/tavik"
HOME_DIR="$ROOT/examples/home"
OUT="$BUILD/demo"

if [ ! -x "$TAVIK_BIN" ]; then
    echo "demo: $TAVIK_BIN is missing; build first (make)" >&2
    exit 1
fi

# A batch run reads and writes in the current directory: work on a copy, so
# the example files stay as they are.
rm -rf "$OUT"
mkdir -p "$OUT"
cp "$ROOT"/examples/data/SAMPLE.* "$OUT"/

cd "$OUT"
# J first: the converter writes SAMPLE.jwc and removes the .hpl it read;
# then F writes the HP-GL file (and the preview again).
TAVIK="$HOME_DIR" "$TAVIK_BIN" SAMPLE J > jwc.log 2>&1 || { cat jwc.log >&2; echo "demo: the JWC run failed" >&2; exit 1; }
TAVIK="$HOME_DIR" "$TAVIK_BIN" SAMPLE F > hpgl.log 2>&1 || { cat hpgl.log >&2; echo "demo: the HP-GL run failed" >&2; exit 1; }

echo "Plotted examples/data/SAMPLE in batch (tavik SAMPLE F, tavik SAMPLE J):"
for f in SAMPLE.hpl SAMPLE.png SAMPLE.jwc; do
    if [ -f "$OUT/$f" ]; then
        echo "  $OUT/$f"
    else
        echo "demo: $OUT/$f was not written" >&2
        exit 1
    fi
done
echo
echo "The full-screen program (from the repository root, in a terminal of 80 x 24 or more; Ctrl-G shows help on every screen):"
echo "  cd $ROOT && PATH=$BUILD/bin:\$PATH TAVIK=$HOME_DIR $TAVIK_BIN"
echo "(build/bin on PATH: D and H run tavkdxf and hpglp from there)"

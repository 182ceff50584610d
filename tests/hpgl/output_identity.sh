#!/bin/sh
# The outputs of the plot output and the three plot converters (sorvak,
# tavkdxf, hpglp) on the bundled projects, the benchmark plots and a few
# hostile files, made with the programs of this build into WORK/out:
#
#   sh output_identity.sh BIN SOURCE WORK
#
# BIN holds tavik, sorvak, tavkdxf, hpglp and gen_max_project; SOURCE is the
# source tree; WORK an empty scratch directory.
#
# What depends only on our code is kept as it is: the plots (NAME.hpl), the
# JWC and DXF files and what each converter printed (NAME.sorvak.txt,
# NAME.tavkdxf.txt, NAME.hpglp.txt). Of each PDF, whose bytes carry a date
# and whose pixels come from the installed cairo, poppler and fonts, the
# words with their boxes as pdftotext reads them (NAME.pdf.words: "xMin yMin
# xMax yMax word" in points, one a line, "page" before each page) and a
# render by pdftoppm (NAME.pdf.png: 50 dpi for the bundled projects, 10 for
# the maximum-size ones, 20 for the rest). output_identity_test.cpp
# compares WORK/out with the expectations.
set -eu
BIN=$1
SRC=$2
WORK=$3
mkdir -p "$WORK/data" "$WORK/home" "$WORK/bighome"
cp "$SRC"/examples/home/* "$WORK/home/"
cp "$SRC"/examples/data/SAMPLE.* "$SRC"/examples/data/OLDROAD.* "$WORK/data/"
rm -f "$WORK"/data/*.hpl "$WORK"/data/*.png
# The benchmarks' frame and a work file plotting to /dev/null.
printf ' 0             0             33640         23760\r\n' >"$WORK/bighome/waku.mem"
printf '\r\ntemp_fil.tmp\r\n/dev/null\r\nPEN1:7\r\nPEN2:2\r\nPEN3:4\r\nPEN4:1\r\nPEN5:6\r\nPEN6:5\r\nPEN7:3\r\nPEN8:10\r\nPEN9:12\r\n' \
    >"$WORK/bighome/work.mem"
cd "$WORK/data"
# The maximum-capacity project, and the one of 86 stations: the largest plot
# of this project whose labels still fit the JWC string area.
"$BIN/gen_max_project" ./ MAXPROJ
"$BIN/gen_max_project" ./ LARGEJWC 86
TAVIK="$WORK/home" "$BIN/tavik" SAMPLE F </dev/null >/dev/null 2>&1
TAVIK="$WORK/home" "$BIN/tavik" OLDROAD F </dev/null >/dev/null 2>&1
TAVIK="$WORK/bighome" "$BIN/tavik" MAXPROJ F </dev/null >/dev/null 2>&1
TAVIK="$WORK/bighome" "$BIN/tavik" LARGEJWC F </dev/null >/dev/null 2>&1
cp "$SRC"/tests/data/hpgl/identity/*.hpl ./
# 50 MB of one instruction, and 50 MB of one line of labels ended by a
# pen-up (a label's text takes the rest of its line: the reader's limits).
python3 - <<'EOF'
n = 50 * 1024 * 1024
u = b'PU 1234,5678;'
open('repeated.hpl', 'wb').write((u * (n // len(u) + 1))[:n])
l = b'LBX\x03;'
open('labelline.hpl', 'wb').write(b'SS;' + (l * (n // len(l) + 1))[:n - 9] + b'\r\nPU;\r\n')
# Two million instructions: 500,000 pen-up/pen-down pairs.
with open('twomillion.hpl', 'w', newline='') as f:
    f.write('IN;\r\nIW 0,0,33640,23760;\r\nSP 1;\r\nPA;\r\n')
    for k in range(500000):
        x = (k * 37) % 33000
        y = (k * 53) % 23000
        f.write('PU %d,%d;\r\nPD %d,%d;\r\n' % (x, y, x + 200, y + 100))
    f.write('SP 0;\r\nNR;\r\n')
EOF

OUT="$WORK/out"
mkdir -p "$OUT"
for f in SAMPLE OLDROAD MAXPROJ LARGEJWC truncated_label number_at_end only_semicolon repeated labelline twomillion; do
    case $f in SAMPLE|OLDROAD|MAXPROJ|LARGEJWC) cp $f.hpl "$OUT/" ;; esac
    # sorvak: its lines and exit status, and the JWC when it wrote one.
    status=0
    TAVIK="$WORK/none" "$BIN/sorvak" $f.hpl >sorvak.out 2>&1 || status=$?
    echo "sorvak exit $status" >>sorvak.out
    sed "s|$WORK|WORK|g" sorvak.out >"$OUT/$f.sorvak.txt"
    [ -f $f.jwc ] && cp $f.jwc "$OUT/"
    status=0
    "$BIN/tavkdxf" $f.hpl >tavkdxf.out 2>&1 || status=$?
    echo "tavkdxf exit $status" >>tavkdxf.out
    cp tavkdxf.out "$OUT/$f.tavkdxf.txt"
    [ -f $f.dxf ] && cp $f.dxf "$OUT/"
    HOME="$WORK" "$BIN/hpglp" -o $f.pdf $f.hpl >hpglp.out 2>&1 || echo "hpglp exit $?" >>hpglp.out
    # Every page must be sound as qpdf reads it: what it finds stands in the
    # compared lines (nothing, when the page is sound).
    [ -f $f.pdf ] && { qpdf --check $f.pdf >qpdf.out 2>&1 || { echo "qpdf --check $f.pdf:"; cat qpdf.out; } >>hpglp.out; }
    cp hpglp.out "$OUT/$f.hpglp.txt"
    pdftotext -bbox $f.pdf $f.bbox.html 2>/dev/null
    python3 - $f.bbox.html "$OUT/$f.pdf.words" <<'EOF'
import html, re, sys
text = open(sys.argv[1], encoding='utf-8').read()
with open(sys.argv[2], 'w', encoding='utf-8', newline='\n') as out:
    for page in re.split(r'<page ', text)[1:]:
        out.write('page\n')
        for m in re.finditer(r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*?)</word>', page):
            out.write('%.1f %.1f %.1f %.1f %s\n' % (float(m[1]), float(m[2]), float(m[3]), float(m[4]), html.unescape(m[5])))
EOF
    case $f in SAMPLE|OLDROAD) dpi=50 ;; MAXPROJ|LARGEJWC) dpi=10 ;; *) dpi=20 ;; esac
    pdftoppm -r $dpi -png -singlefile $f.pdf $f.render
    mv $f.render.png "$OUT/$f.pdf.png"
done

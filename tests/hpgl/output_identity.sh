#!/bin/sh
# The outputs of the three plot converters (sorvak, tavkdxf, hpglp) on the
# bundled projects, the benchmark plots and a few hostile files, as SHA-256
# sums, one line per output: "<sum>  <name>".
#
#   sh output_identity.sh BIN SOURCE WORK
#
# BIN holds tavik, sorvak, tavkdxf, hpglp and gen_max_project; SOURCE is the
# source tree; WORK an empty scratch directory (the outputs stay there).
#
# tests/data/hpgl/identity/expected.sha256 is this script's output with the
# converters of the build the reading rework started from (on the plots of
# today's tavik: the general number form's single rounding changed the
# maximum plot, and the sums were made again from it): every output must stay byte for
# byte as it was (the PDFs by their page content: the text pdftotext reads
# and the pixels pdftoppm renders, since a PDF carries its creation date).
# The large plots are generated here, deterministically, so only their sums
# can be kept; the small outputs are also kept whole beside the sums.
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

sum() { sha256sum "$1" | sed "s|  .*|  $2|"; }
for f in SAMPLE OLDROAD MAXPROJ LARGEJWC truncated_label number_at_end only_semicolon repeated labelline twomillion; do
    case $f in SAMPLE|OLDROAD|MAXPROJ|LARGEJWC) sum $f.hpl $f.hpl ;; esac
    # sorvak: its lines and exit status, and the JWC when it wrote one.
    status=0
    TAVIK="$WORK/none" "$BIN/sorvak" $f.hpl >sorvak.out 2>&1 || status=$?
    echo "sorvak exit $status" >>sorvak.out
    sed "s|$WORK|WORK|g" sorvak.out >$f.sorvak.txt
    sum $f.sorvak.txt $f.sorvak.txt
    [ -f $f.jwc ] && sum $f.jwc $f.jwc
    status=0
    "$BIN/tavkdxf" $f.hpl >tavkdxf.out 2>&1 || status=$?
    echo "tavkdxf exit $status" >>tavkdxf.out
    sum tavkdxf.out $f.tavkdxf.txt
    [ -f $f.dxf ] && sum $f.dxf $f.dxf
    HOME="$WORK" "$BIN/hpglp" -o $f.pdf $f.hpl >hpglp.out 2>&1 || echo "hpglp exit $?" >>hpglp.out
    sum hpglp.out $f.hpglp.txt
    pdftotext $f.pdf $f.pdf.txt
    sum $f.pdf.txt $f.pdf.txt
    case $f in SAMPLE|OLDROAD) dpi=50 ;; *) dpi=20 ;; esac
    pdftoppm -r $dpi -singlefile $f.pdf $f.render
    sum $f.render.ppm "$f.pdf at $dpi dpi"
done

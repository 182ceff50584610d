#!/bin/sh
# Runs the benchmarks; each prints one line of results.
# Usage: sh bench/run.sh BUILD_DIR
# BENCH_BIN=DIR times the converters installed there instead of the built ones.
set -e
BUILD=${1:-build}
BIN="$BUILD/bin"

# Bytes the data grid sends to an 80 x 25 terminal on the largest project.
"$BIN/terminal_bytes_bench"

# Load + save of the maximum-capacity project against cp of the same files.
"$BIN/data_files_bench"

# HP-GL -> JWC conversion of a large plot file against hp2xx -m dxf.
"$BIN/jwc_convert_bench"

# Batch plot of the maximum-capacity project against cp of its plot file and
# hp2xx reading it; peak memory of the plot.
"$BIN/plot_bench"

# The three converters against hp2xx on the same plots, as ratios, with their
# peak memory: sorvak and tavkdxf against hp2xx -m dxf, hpglp against -m eps.
"$BIN/outputs_bench" ${BENCH_BIN:+"$BENCH_BIN"}

# tavcsv export and import of the maximum project against cp of its files.
"$BIN/csv_tables_bench"

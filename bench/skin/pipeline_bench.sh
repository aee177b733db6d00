#!/bin/sh
# The skin pipeline bench on every core, then on two cores only.
# Usage: bench/skin/pipeline_bench.sh [build folder] [runs]
set -eu
build=${1:-build}
runs=${2:-9}
bench="$build/bench/skin/skin_pipeline_bench"
echo "== all cores"
"$bench" "$runs"
echo "== two cores (taskset -c 0,1)"
taskset -c 0,1 "$bench" "$runs"

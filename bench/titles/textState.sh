#!/usr/bin/env bash
# Median time of the text state of 1,000 generated title clips at one frame, in Node and in headless
# Chromium, beside structuredClone of the same clips. RUNS, WARMUP, CLIPS and SEED change the measurement.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/titles/textState.vite.config.ts
node bench/titles/textStateDrive.mjs "$work"

#!/usr/bin/env bash
# Median time to draw one styled 1080p caption by the text card renderer in headless Chromium, beside the
# same caption with its fill alone. RUNS and WARMUP change the measurement.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/titles/caption.vite.config.ts
node bench/titles/captionDrive.mjs "$work"

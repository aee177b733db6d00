#!/usr/bin/env bash
# Median time of aligning a 50,000-character script with 1,000 caption characters in headless
# Chromium and the editor's WebKitGTK web view, alternated run by run. SCRIPT, CAPTIONS and RUNS
# change the measurement; $1 is the build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/captionTools/scriptAlign.vite.config.ts
scripts/with-display node bench/captionTools/scriptAlignDrive.mjs "$work" "$build"

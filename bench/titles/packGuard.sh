#!/usr/bin/env bash
# Median time of the text pack guard over 2,000 bound captions per commit in Node, headless Chromium
# and the editor's WebKitGTK web view. CLIPS and RUNS change the measurement; $1 is the build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/titles/packGuard.vite.config.ts
scripts/with-display node bench/titles/packGuardDrive.mjs "$work" "$build"

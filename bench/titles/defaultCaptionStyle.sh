#!/usr/bin/env bash
# Median time of the default caption style put on the captions of one SRT import of 2,000 cues in
# Node, headless Chromium and the editor's WebKitGTK web view. CUES and RUNS change the measurement;
# $1 is the build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/titles/defaultCaptionStyle.vite.config.ts
scripts/with-display node bench/titles/defaultCaptionStyleDrive.mjs "$work" "$build"

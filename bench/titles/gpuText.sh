#!/usr/bin/env bash
# Frames per second of 1080p title cards whose bevel and perspective 3D side are drawn on the GPU
# (WebGL 2 on Mesa's llvmpipe, as WebKitGTK draws them here), beside the same cards drawn by the SVG
# bevel filter and the CSS perspective copies, in headless Chromium. FRAMES and WARMUP change it.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/titles/gpuText.vite.config.ts
node bench/titles/gpuTextDrive.mjs "$work"

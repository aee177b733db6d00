#!/usr/bin/env bash
# The style library panel's first paint with every built-in card and its hover-to-preview latency, in
# the editor's WebKitGTK web view beside headless Chromium on the same bundle, with WebKitGTK's ratio
# to Chromium. Needs a built editor in the build folder ($1, default build/). PAINTS, HOVERS and
# WARMUP change the measurement.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/titles/styleLibrary.vite.config.ts >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  scripts/with-display dbus-run-session -- node bench/titles/styleLibraryDrive.mjs "$work" "$build"
else
  dbus-run-session -- node bench/titles/styleLibraryDrive.mjs "$work" "$build"
fi

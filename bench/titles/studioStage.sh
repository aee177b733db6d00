#!/usr/bin/env bash
# Frames per second of Text Studio's stage playing a three-layer animated card on a 1080p canvas,
# drawn by the studio's stage component and by the card renderer's markup alone, in the editor's
# WebKitGTK web view and in headless Chromium taking turns, with WebKitGTK's ratio to Chromium.
# Needs a built editor in the build folder ($1, default build/). ROUNDS and FRAMES change the
# measurement.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/titles/studioStage.vite.config.ts >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  scripts/with-display dbus-run-session -- node bench/titles/studioStageDrive.mjs "$work" "$build"
else
  dbus-run-session -- node bench/titles/studioStageDrive.mjs "$work" "$build"
fi

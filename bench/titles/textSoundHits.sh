#!/usr/bin/env bash
# Text sound hit lookup per played frame over 2,000 captions: the playback's hit table beside a scan
# of every caption, in Node, headless Chromium and the editor's WebKitGTK web view. Needs a built
# editor in the build folder ($1, default build/). CAPTIONS, ROUNDS, TABLE_FRAMES and SCAN_FRAMES
# change the measurement.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/titles/textSoundHits.vite.config.ts >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  scripts/with-display dbus-run-session -- node bench/titles/textSoundHitsDrive.mjs "$work" "$build"
else
  dbus-run-session -- node bench/titles/textSoundHitsDrive.mjs "$work" "$build"
fi

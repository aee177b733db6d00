#!/usr/bin/env bash
# The font picker's search per keystroke over a machine-sized face list, in the editor's WebKitGTK
# web view and in headless Chromium taking turns, with WebKitGTK's ratio to Chromium. Needs a built
# editor in the build folder ($1, default build/). ROUNDS and QUERY change the measurement.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KORVEL_BENCH_OUT=$work node_modules/.bin/vite build --config bench/titles/fontSearch.vite.config.ts >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  scripts/with-display dbus-run-session -- node bench/titles/fontSearchDrive.mjs "$work" "$build"
else
  dbus-run-session -- node bench/titles/fontSearchDrive.mjs "$work" "$build"
fi

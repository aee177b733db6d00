#!/usr/bin/env bash
# Frames per second of 1080p text cards from glyphhost (a moving card photographed every frame, and a
# still card whose unchanged frames are copied) beside a headless-Chromium screenshot loop of the same
# text-render page. Needs the built glyphhost and pages ($1: the build folder, default build/).
# FRAMES changes the measurement.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
exec scripts/with-display node bench/titles/cardHostDrive.mjs "$build"

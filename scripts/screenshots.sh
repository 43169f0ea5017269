#!/usr/bin/env bash
# Renders the screenshot tour of the typical road (host, main dialog tabs,
# results dialog, matrix browser, circular plot, line plots, the filter and
# nodes tabs, the histogram, both views at 116 regions and an exported SVG
# figure) into
# docs/screenshots, by running the end-to-end test under Xvfb on a real X display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target tst_endtoend weftmap_plugin

out=$PWD/docs/screenshots
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= WEFTMAP_SCREENSHOT_DIR=$out \
  xvfb-run -a -s "-screen 0 1600x1000x24" build/release/bin/tst_endtoend
ls "$out"

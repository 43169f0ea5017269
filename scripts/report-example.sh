#!/usr/bin/env bash
# The README's example study report: builds the tools, writes the demo
# dataset and a study of two groups over it, runs it with weftmap-batch and
# prints the path of the report to open in a browser. With --atlas, the
# demo's regions cut into 116 pieces (an atlas-sized study).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target weftmap-batch corvana
/usr/bin/python3 tests/report/check_report.py example --bin build/release/bin --work build/report-example "$@"

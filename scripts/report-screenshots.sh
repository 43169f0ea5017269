#!/usr/bin/env bash
# The report's pictures in docs/screenshots: the study page and a subject page
# of the demo study at 116 regions, in headless Chromium, one figure for a
# paper as the report renders it (PNG through cairo), and the quality-control
# section of the denoising's worked example (docs/denoising.md).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/report-example.sh --atlas >/dev/null
out=build/report-example/out
build/release/bin/weftmap-batch report build/report-example/study.json "$out" --formats png --dpi 110
/usr/bin/python3 tests/report/check_report.py screenshots --bin build/release/bin --work build/report-example \
  --out "$out" --target docs/screenshots
mv docs/screenshots/report-study.png docs/screenshots/16-report-study-116.png
mv docs/screenshots/report-subject.png docs/screenshots/17-report-subject-116.png
cp "$out/report/subjects/sub-01/edges_Motor.png" docs/screenshots/18-paper-circular-116.png
cp "$out/report/study/mean_group_first_Motor.png" docs/screenshots/19-paper-matrix-116.png
motion=build/motion-example
bash scripts/denoising-example.sh "$motion" build/release/bin >/dev/null
/usr/bin/python3 tests/report/check_report.py screenshots --bin build/release/bin --work "$motion" \
  --out "$motion/out-36p-scrubbing" --target "$motion/screenshots" --subject sub-01_task-rest --section quality
mv "$motion/screenshots/report-study.png" docs/screenshots/20-report-quality.png
ls -la docs/screenshots/1[6-9]-* docs/screenshots/20-*

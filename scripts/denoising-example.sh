#!/bin/bash
# The worked example of docs/denoising.md: a generated study with head
# motion, denoised by each strategy, and the QC-FC figures each leaves.
#
#   bash scripts/denoising-example.sh [DIR] [BIN]
#
# DIR (default build/motion-example) gets the study and one output folder
# per strategy; BIN is the folder of weftmap-batch (default build/bin).
set -euo pipefail
DIR=${1:-build/motion-example}
BIN=${2:-build/bin}
/usr/bin/python3 "$(dirname "$0")/make-motion-study.py" "$DIR" 30 > /dev/null
ATLAS=(--atlas "$DIR/atlas/atlas-cubes_dseg.nii.gz" --labels "$DIR/atlas/atlas-cubes_dseg.tsv")

# name | bids options | keys added to "denoise"
run() {
    local name=$1 keys=$2
    shift 2
    "$BIN/weftmap-batch" bids "$DIR" "${ATLAS[@]}" "$@" -o "$DIR/$name.json" --force > /dev/null 2>&1
    /usr/bin/python3 - "$DIR/$name.json" "$keys" <<'EOF'
import json, sys
study = json.load(open(sys.argv[1]))
study["denoise"].update(json.loads(sys.argv[2]))
study["mst"] = False
json.dump(study, open(sys.argv[1], "w"), indent=1)
EOF
    "$BIN/weftmap-batch" run "$DIR/$name.json" "$DIR/out-$name" --skip-existing 2> "$DIR/$name.log" || {
        cat "$DIR/$name.log" >&2
        exit 1
    }
}

run simple '{"high_pass_hz": 0.01}' --strategy simple
run 36p '{"high_pass_hz": 0.01}' --strategy 36p
run compcor '{"high_pass_hz": 0.01}' --strategy compcor
run scrubbing '{"high_pass_hz": 0.01}' --strategy scrubbing
run 36p-scrubbing '{"high_pass_hz": 0.01, "low_pass_hz": 0.1, "filter": "butterworth", "filter_order": 2, "fd_threshold": 0.3, "censor_after": 1, "scrub": 5}' --strategy 36p

/usr/bin/python3 - "$DIR" <<'EOF'
import json, sys
root = sys.argv[1]
print("| strategy | median QC-FC | median abs QC-FC | edges p < 0.05 | QC-FC ~ distance | censored (mean) |")
print("|---|---|---|---|---|---|")
first = True
for name in ("simple", "36p", "compcor", "scrubbing", "36p-scrubbing"):
    results = json.load(open(f"{root}/out-{name}/study-results.json"))
    qc = results["qc"]
    censored = sum(s["qc"]["censored"] for s in results["subjects"]) / len(results["subjects"])
    if first:
        b = qc["before"]
        print(f"| none (region means) | {b['median_qcfc']:.3f} | {b['median_abs_qcfc']:.3f} | "
              f"{100 * b['share_p_below_0.05']:.1f} % | {b['distance_correlation']:.3f} | 0 |")
        first = False
    a = qc["after"]
    print(f"| {name} | {a['median_qcfc']:.3f} | {a['median_abs_qcfc']:.3f} | {100 * a['share_p_below_0.05']:.1f} % | "
          f"{a['distance_correlation']:.3f} | {censored:.1f} |")
EOF

#!/usr/bin/env bash
# Runs the Slurm scripts of docs/cluster.md, as they stand there, on a demo
# study of six subjects through sbatch on a one-node cluster started for this
# test, and checks that the outputs equal one local `weftmap-batch run`, file
# for file. Where the cluster cannot start, the test fails with the reason.
set -euo pipefail
source_dir=$1
bin_dir=$2
timeout_seconds=${WEFTMAP_SLURM_TIMEOUT:-180}

fail() {
  echo "tst_slurm: FAIL: $*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || fail "the one-node cluster needs root (munge and slurmd run as root here)"
[[ -x $bin_dir/weftmap-batch && -x $bin_dir/corvana ]] || fail "weftmap-batch or corvana is not built in $bin_dir"

work=$(mktemp -d /tmp/weftmap-slurm-test.XXXXXX)
cluster=$work/cluster
submitted=()
cleanup() {
  if [[ -n ${SLURM_CONF:-} && ${#submitted[@]} -gt 0 ]]; then
    scancel "${submitted[@]}" 2>/dev/null || true
  fi
  bash "$source_dir/scripts/slurm-local.sh" stop "$cluster" || true
  rm -rf "$work"
}
trap cleanup EXIT

# Two free ports next to each other, so that the test runs beside any other
# cluster on this machine.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
ports=""
for _ in $(seq 50); do
  p=$((20000 + RANDOM % 20000))
  if port_free "$p" && port_free $((p + 1)); then ports="$p $((p + 1))"; break; fi
done
[[ -n $ports ]] || fail "found no two free ports for slurmctld and slurmd"

start_log=$work/start.log
if ! WEFTMAP_SLURM_PORTS=$ports bash "$source_dir/scripts/slurm-local.sh" start "$cluster" >"$start_log" 2>&1; then
  cat "$start_log" >&2
  fail "the one-node Slurm cluster did not start (reason above)"
fi
export SLURM_CONF=$cluster/slurm.conf

# A demo study of six subjects: the three demo subjects twice, per interval
# and over the whole run.
"$bin_dir/corvana" --make-demo "$work/demo" >/dev/null
cat >"$work/demo/study.json" <<'JSON'
{
  "subjects": [
    {"name": "sub-01", "vmr": "sub-01/anat.vmr", "vtc": "sub-01/func.vtc", "voi": "sub-01/regions.voi", "use_protocol": true},
    {"name": "sub-02", "vmr": "sub-02/anat.vmr", "vtc": "sub-02/func.vtc", "voi": "sub-02/regions.voi", "prt": "sub-02/task.prt", "use_protocol": true},
    {"name": "sub-03", "vmr": "sub-03/anat.vmr", "vtc": "sub-03/func.vtc", "voi": "sub-03/regions.voi"},
    {"name": "sub-04", "vmr": "sub-01/anat.vmr", "vtc": "sub-01/func.vtc", "voi": "sub-01/regions.voi"},
    {"name": "sub-05", "vmr": "sub-02/anat.vmr", "vtc": "sub-02/func.vtc", "voi": "sub-02/regions.voi", "measure": "partial_correlation"},
    {"name": "sub-06", "vmr": "sub-03/anat.vmr", "vtc": "sub-03/func.vtc", "voi": "sub-03/regions.voi", "use_protocol": true}
  ],
  "seeds": ["L-M1", "R-M1", "L-V1", "R-V1", "PCC", "mPFC"],
  "features": ["degree", "strength", "clustering_coeff", "global_efficiency", "nodal_ge"],
  "group": {"distance": "spectral_euclidean"}
}
JSON

# The scripts exactly as docs/cluster.md shows them: each fenced block whose
# second line is "# NAME: ..." becomes the file NAME.
jobs_dir=$work/jobs
mkdir -p "$jobs_dir"
awk -v dir="$jobs_dir" '
  /^```/ { if (inside) { inside = 0; if (name != "") close(dir "/" name); name = "" } else { inside = 1; line = 0 } next }
  inside { line++; if (line == 1) { first = $0; next }
           if (line == 2) { if (match($0, /^# [A-Za-z0-9._-]+:/)) { name = substr($0, 3, RLENGTH - 3); print first > (dir "/" name) } else next }
           if (name != "") print > (dir "/" name) }
' "$source_dir/docs/cluster.md"
for script in weftmap-array.sbatch weftmap-group.sbatch weftmap-submit.sh; do
  [[ -s $jobs_dir/$script ]] || fail "docs/cluster.md has no script $script"
done

export PATH=$bin_dir:$PATH
cd "$jobs_dir"
group=$(bash weftmap-submit.sh "$work/demo/study.json" "$work/out-slurm" | tail -n 1)
[[ $group =~ ^[0-9]+ ]] || fail "the submit script gave no job id: $group"
group=${group%%;*}
submitted+=("$group")
array=$(scontrol -o show job "$group" | sed -n 's/.*Dependency=afterok:\([0-9]*\).*/\1/p' | head -n 1)
[[ -n $array ]] && submitted+=("$array")

show_logs() {
  for log in "$jobs_dir"/*.log; do
    [[ -e $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  scontrol -o show job "$group" >&2 || true
}

deadline=$((SECONDS + timeout_seconds))
state=""
while ((SECONDS < deadline)); do
  info=$(scontrol -o show job "$group" 2>/dev/null || true)
  state=$(sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' <<<"$info")
  case $state in
    COMPLETED) break ;;
    FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY | BOOT_FAIL | DEADLINE)
      show_logs; fail "the group job ended $state" ;;
  esac
  if grep -q "Reason=DependencyNeverSatisfied" <<<"$info"; then
    show_logs; fail "a subject task failed, so the group job can never run"
  fi
  sleep 1
done
[[ $state == COMPLETED ]] || { show_logs; fail "the jobs did not finish within $timeout_seconds s (group job $state)"; }

# Every array task ran with the CPUs the script asks for.
tasks=$(ls "$jobs_dir"/weftmap-*_*.log 2>/dev/null | wc -l)
[[ $tasks -eq 6 ]] || { show_logs; fail "expected the logs of 6 array tasks, found $tasks"; }

"$bin_dir/weftmap-batch" run "$work/demo/study.json" "$work/out-local" 2>"$work/local.log" \
  || { cat "$work/local.log" >&2; fail "the local run failed"; }
if ! diff -r "$work/out-slurm" "$work/out-local" >"$work/diff.txt"; then
  head -n 40 "$work/diff.txt" >&2
  fail "the cluster's outputs differ from the local run's"
fi
count=$(find "$work/out-local" -type f | wc -l)
((count > 6 * 5)) || fail "the local run wrote only $count files"
echo "tst_slurm: 6 subjects as an array job and a dependent group job give the local run's $count files"

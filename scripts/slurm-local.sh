#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for trying the job scripts of
# docs/cluster.md and for the tests: munge and Slurm's two daemons, run as root
# without systemd, with every file (keys, sockets, state, logs) in one folder.
#
#   bash scripts/slurm-local.sh start [DIR]   # prints the line that points sbatch at it
#   bash scripts/slurm-local.sh stop  [DIR]
#
# DIR defaults to $WEFTMAP_SLURM_DIR or /tmp/weftmap-slurm. The ports default
# to 6817 and 6818; set WEFTMAP_SLURM_PORTS="CTLD SLURMD" for others (the tests
# pick free ones). `start` installs slurm-wlm and munge when they are missing
# and fails with the reason when a daemon does not come up.
set -euo pipefail

command=${1:-}
dir=${2:-${WEFTMAP_SLURM_DIR:-/tmp/weftmap-slurm}}
read -r ctld_port slurmd_port <<<"${WEFTMAP_SLURM_PORTS:-6817 6818}"

fail() {
  echo "slurm-local: $*" >&2
  exit 1
}

show_log() {
  local file=$1
  [[ -s $file ]] && { echo "--- last lines of $file:" >&2; tail -n 15 "$file" >&2; }
  return 0
}

install_packages() {
  local missing=()
  for p in slurm-wlm munge; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  [[ $(id -u) -eq 0 ]] || fail "slurm-wlm and munge are missing and only root can install them"
  echo "slurm-local: installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

alive() {
  [[ -s $1 ]] && kill -0 "$(cat "$1")" 2>/dev/null
}

write_config() {
  local host cpus memory node
  host=$(hostname -s)
  # The node as slurmd sees this machine: CPUs, their layout and memory.
  node=$(slurmd -C | head -n 1)
  [[ $node == NodeName=* ]] || fail "slurmd -C gave no node description: $node"
  node=${node#NodeName=* }
  cpus=$(sed -n 's/.*CPUs=\([0-9]*\).*/\1/p' <<<"$node")
  memory=$(sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p' <<<"$node")
  cat >"$dir/slurm.conf" <<EOF
ClusterName=weftmap-local
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
DefMemPerCPU=$((memory / cpus))
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
MailProg=/bin/true
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
MinJobAge=300
KillWait=5
NodeName=$host NodeAddr=127.0.0.1 $node State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP OverSubscribe=NO
EOF
}

start() {
  [[ $(id -u) -eq 0 ]] || fail "must run as root (the daemons run as root here)"
  install_packages
  if alive "$dir/slurmctld.pid" || alive "$dir/slurmd.pid" || alive "$dir/munged.pid"; then
    fail "daemons of $dir are already running; stop them first"
  fi
  rm -rf "$dir"
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
  chmod 700 "$dir/munge"

  # munge: a fresh key of its own, beside its socket.
  dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$dir/munge/munge.key"
  munged --force --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
    --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge/munge.seed" \
    || { show_log "$dir/munged.log"; fail "munged did not start"; }
  wait_for 10 munge -n -S "$dir/munge/munge.socket" \
    || { show_log "$dir/munged.log"; fail "munged gives no credentials on $dir/munge/munge.socket"; }

  write_config
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -c -f "$SLURM_CONF" || { show_log "$dir/slurmctld.log"; fail "slurmctld did not start"; }
  wait_for 20 scontrol ping \
    || { show_log "$dir/slurmctld.log"; fail "slurmctld does not answer on port $ctld_port"; }
  slurmd -c -f "$SLURM_CONF" || { show_log "$dir/slurmd.log"; fail "slurmd did not start"; }
  if ! wait_for 30 bash -c 'sinfo -h -o %T | grep -qx idle'; then
    show_log "$dir/slurmd.log"
    show_log "$dir/slurmctld.log"
    fail "the node did not become idle within 30 s (state: $(sinfo -h -o %T 2>&1 | head -n 1))"
  fi
  echo "export SLURM_CONF=$dir/slurm.conf"
}

# Ends a daemon by the pid its file holds, and waits until it is gone.
stop_daemon() {
  local file=$1
  alive "$file" || return 0
  local pid
  pid=$(cat "$file")
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
  kill -KILL "$pid" 2>/dev/null || true
}

stop() {
  stop_daemon "$dir/slurmd.pid"
  stop_daemon "$dir/slurmctld.pid"
  stop_daemon "$dir/munged.pid"
  rm -rf "$dir"
}

case $command in
  start) start ;;
  stop) stop ;;
  *) echo "usage: bash scripts/slurm-local.sh start|stop [DIR]" >&2; exit 2 ;;
esac

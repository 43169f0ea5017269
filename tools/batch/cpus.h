#pragma once

#include <QProcessEnvironment>

// How many CPUs this process may keep busy: those of its affinity mask (what
// taskset, cgroups and the schedulers' CPU binding leave it), fewer when
// SLURM_CPUS_PER_TASK or OMP_NUM_THREADS says so.
namespace batch {

int usableCpus(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

} // namespace batch

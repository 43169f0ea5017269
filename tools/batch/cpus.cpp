/*
 * Takes the CPU count from the affinity mask, or from Qt when the mask gives none, and lets the
 * two environment variables lower it but never raise it.
 */
#include "tools/batch/cpus.h"

#include <QThread>

#include <sched.h>

namespace batch {
namespace {

// A positive whole number from the variable, or 0.
int fromVariable(const QProcessEnvironment &environment, const char *name)
{
    bool ok = false;
    // A list such as OMP_NUM_THREADS=4,2 does not parse as one number, so it sets no limit.
    const int value = environment.value(QLatin1String(name)).trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

int usableCpus(const QProcessEnvironment &environment)
{
    int cpus = 0;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0)
        cpus = CPU_COUNT(&mask);
    if (cpus < 1)
        cpus = qMax(1, QThread::idealThreadCount());
    for (const char *name : {"SLURM_CPUS_PER_TASK", "OMP_NUM_THREADS"}) {
        const int limit = fromVariable(environment, name);
        if (limit > 0 && limit < cpus)
            cpus = limit;
    }
    return cpus;
}

} // namespace batch

#pragma once

#include "core/groupdistance.h"

#include <QVector>

class ConnectivityObject;

namespace groupcomparison {

// The comparison of the core (core/groupdistance.h) on the dialog's results.
group::Comparison compareResults(const QVector<const ConnectivityObject *> &results, bool useFiltered);

} // namespace groupcomparison

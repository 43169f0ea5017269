#pragma once

#include "core/groupdistance.h"
#include "core/groupstatistics.h"

#include <QVector>

class ConnectivityObject;

namespace groupcomparison {

// The comparison of the core (core/groupdistance.h) on the dialog's results.
group::Comparison compareResults(const QVector<const ConnectivityObject *> &results, bool useFiltered);

// A result as the core's group tests read it (core/groupstatistics.h): its
// full matrices, its nodes' labels and its segments named as weftmap-batch
// names them ("run", or "<k>_<interval label>" per interval or window).
core::GroupSubject groupSubject(const ConnectivityObject &result, int group);

} // namespace groupcomparison

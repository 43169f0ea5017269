#pragma once

#include "core/groupdistance.h"

#include <QVector>

class ConnectivityObject;

namespace group {

// The comparison of the core (core/groupdistance.h) on the dialog's results.
Comparison compareResults(const QVector<const ConnectivityObject *> &results, bool useFiltered);

} // namespace group

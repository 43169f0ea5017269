/*
 * Copies each result's name, matrices and trees into plain members, so that the core can compare
 * them without knowing the dialog's result objects.
 */
#include "engine/groupcomparison.h"

#include "engine/connectivityobject.h"

namespace group {

Comparison compareResults(const QVector<const ConnectivityObject *> &results, bool useFiltered)
{
    QVector<Member> members;
    members.reserve(results.size());
    // The pointers must not be null; the order given is kept.
    for (const ConnectivityObject *result : results)
        members.append(Member{result->name(), result->matrices(), result->hasMst(), result->mstMatrices()});
    return compareMembers(members, useFiltered);
}

} // namespace group

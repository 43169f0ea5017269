#include "engine/groupcomparison.h"

#include "engine/connectivityobject.h"

namespace groupcomparison {

group::Comparison compareResults(const QVector<const ConnectivityObject *> &results, bool useFiltered)
{
    QVector<group::Member> members;
    members.reserve(results.size());
    for (const ConnectivityObject *result : results)
        members.append(group::Member{result->name(), result->matrices(), result->hasMst(), result->mstMatrices()});
    return group::compareMembers(members, useFiltered);
}

} // namespace groupcomparison

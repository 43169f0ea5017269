#include "engine/groupcomparison.h"

#include "core/exportnames.h"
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

core::GroupSubject groupSubject(const ConnectivityObject &result, int group)
{
    core::GroupSubject subject;
    subject.name = result.name();
    subject.group = group;
    subject.nodeLabels = seedLabels(&result);
    subject.matrices = result.matrices();
    if (usesProtocol(&result) || !result.segments().isEmpty()) {
        const QStringList labels = intervalsOf(&result).labels();
        for (int k = 0; k < subject.matrices.size(); ++k)
            subject.segments.append(exportnames::segmentName(k, labels.value(k)));
    } else {
        subject.segments.append(QStringLiteral("run"));
    }
    return subject;
}

} // namespace groupcomparison

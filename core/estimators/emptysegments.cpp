/*
 * Turns the list of segments left empty into one translated sentence: the first few in detail with
 * the wording of refusalReason(), the rest as a count.
 */
#include "core/estimators/emptysegments.h"

#include <QCoreApplication>

namespace estimators {

QString describeEmptySegments(const QVector<EmptySegment> &empty, int segments, int described)
{
    if (empty.isEmpty())
        return QString();
    auto tr = [](const char *text) { return QCoreApplication::translate("estimators", text); };
    // Only 1 takes the singular, so 0 reads "0 volumes".
    auto count = [&](int n, const char *one, const char *many) { return (n == 1 ? tr(one) : tr(many)).arg(n); };
    QStringList parts;
    for (int k = 0; k < empty.size() && k < described; ++k) {
        const EmptySegment &e = empty.at(k);
        // The space belongs to the quoted name, so a segment without a condition leaves no gap.
        const QString condition = e.condition.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(e.condition);
        parts.append(tr("index %1%2 (%3, %4): %5")
                         .arg(e.index)
                         .arg(condition)
                         .arg(count(e.volumes, "%1 volume", "%1 volumes"), count(e.seeds, "%1 seed", "%1 seeds"))
                         .arg(refusalReason(e.refusal)));
    }
    QString text = tr("%1 of %2 segments left empty (NaN): ").arg(empty.size()).arg(segments) +
                   parts.join(QStringLiteral("; "));
    // With 5 empty segments and 3 described this adds "; and 2 more".
    if (empty.size() > described)
        text += tr("; and %1 more").arg(empty.size() - described);
    return text + QLatin1Char('.');
}

} // namespace estimators

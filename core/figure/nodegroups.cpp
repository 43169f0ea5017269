/*
 * Puts nodes into network groups for drawing, and shortens labels and formats numbers for figures.
 * Grouping runs in two passes: the first numbers the groups as their names appear, the second
 * lists the nodes group by group and notes where each group starts. Group sizes are not stored but
 * worked out from those starts.
 */
#include "core/figure/nodegroups.h"

#include <QHash>

#include <cmath>

namespace figure {

int NodeGroups::sizeOf(int group) const
{
    // The last group has no successor, so it ends where the order ends. The group must be between
    // 0 and count() - 1.
    const int next = group + 1 < count() ? firstSlot[size_t(group) + 1] : int(order.size());
    return next - firstSlot[size_t(group)];
}

NodeGroups groupNodes(int nodes, const QStringList &networks)
{
    NodeGroups groups;
    groups.groupOf.assign(size_t(std::max(0, nodes)), 0);
    if (networks.size() != nodes || nodes == 0) {
        groups.names = QStringList{QString()};
        for (int k = 0; k < nodes; ++k)
            groups.order.push_back(k);
        groups.firstSlot = {0};
        return groups;
    }
    QHash<QString, int> index;
    for (int k = 0; k < nodes; ++k) {
        // Names are compared trimmed, so "A" and " A " share a group.
        const QString name = networks.at(k).trimmed().isEmpty() ? QStringLiteral("(none)") : networks.at(k).trimmed();
        auto it = index.constFind(name);
        if (it == index.constEnd()) {
            it = index.insert(name, int(groups.names.size()));
            groups.names.append(name);
        }
        groups.groupOf[size_t(k)] = *it;
    }
    // Networks B, A, B give the names B, A, the order 0, 2, 1 and the first slots 0, 2.
    for (int g = 0; g < groups.count(); ++g) {
        groups.firstSlot.push_back(int(groups.order.size()));
        for (int k = 0; k < nodes; ++k) {
            if (groups.groupOf[size_t(k)] == g)
                groups.order.push_back(k);
        }
    }
    return groups;
}

QString abbreviated(const QString &label, int most)
{
    if (most < 2 || label.size() <= most)
        return label;
    return label.left(most - 1) + QChar(0x2026);
}

QString formatNumber(double value, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::abs(value);
    if (magnitude >= 1e-4 && magnitude < 1e6) {
        // Decimals left after the digits before the point: with 3 digits, 0.01234 has exponent -2
        // and gets 4 decimals, "0.0123". Large values keep their whole part, so 123456 is printed
        // in full.
        const int decimals = std::max(0, digits - 1 - int(std::floor(std::log10(magnitude))));
        QString text = QString::number(value, 'f', decimals);
        // Zeros are stripped only after a decimal point, otherwise 100 would become 1.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    return QString::number(value, 'g', digits);
}

} // namespace figure

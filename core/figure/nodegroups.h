#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace figure {

// Nodes grouped by network (or module): the groups in the order of their
// first node, and the nodes in group order, each group's nodes in their own
// order. Figures draw the nodes in this order and mark the groups.
struct NodeGroups
{
    QStringList names;          // one per group; a single unnamed group when none are given
    std::vector<int> groupOf;   // per node (input order)
    std::vector<int> order;     // node indices in drawing order
    std::vector<int> firstSlot; // per group: its first position in `order`

    int count() const { return int(names.size()); }
    int sizeOf(int group) const;
    bool grouped() const { return names.size() > 1 || (names.size() == 1 && !names.first().isEmpty()); }
};

// `networks` holds one name per node; empty (or of another length) gives a
// single unnamed group in node order. An empty name counts as its own group,
// "(none)".
NodeGroups groupNodes(int nodes, const QStringList &networks);

// Labels longer than `most` characters are cut to most - 1 and end in "…".
QString abbreviated(const QString &label, int most);

// A number as figures print it: up to `digits` significant digits, no
// exponent for ordinary sizes, "NaN" for NaN.
QString formatNumber(double value, int digits = 3);

} // namespace figure

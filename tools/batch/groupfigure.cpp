#include "tools/batch/groupfigure.h"

#include "core/figure/circularfigure.h"
#include "core/figure/svgwriter.h"

#include <algorithm>
#include <cmath>

namespace batch {

QByteArray circularFigureSvg(const CircularFigure &figure)
{
    const int n = int(figure.labels.size());
    figure::CircularSpec spec;
    spec.title = figure.title;
    spec.labels = figure.labels;
    spec.networks = figure.networks;
    spec.valueName = QStringLiteral("t");
    double largest = figure.threshold;
    for (const auto &component : figure.components) {
        for (const auto &[i, j] : component.edges) {
            if (i < n && j < n && i < figure.t.rows() && j < figure.t.cols()) {
                spec.edges.push_back({i, j, double(figure.t(i, j))});
                largest = std::max(largest, std::abs(double(figure.t(i, j))));
            }
        }
    }
    // Red for the first group greater, blue for the second, on one scale for every segment's sign.
    spec.hasScale = true;
    spec.scale.kind = figure::ColourScale::Kind::Diverging;
    spec.scale.low = -largest;
    spec.scale.high = largest;
    spec.scale.label = QStringLiteral("t (%1 minus %2)").arg(figure.groups.value(0), figure.groups.value(1));
    const QString first = figure.groups.value(0), second = figure.groups.value(1);
    spec.notes.append(QStringLiteral("Red: %1 > %2, blue: %1 < %2 (|t| > %3); wider for larger |t|.")
                          .arg(first, second, QString::number(figure.threshold, 'g', 4)));
    if (figure.components.empty())
        spec.notes.append(QStringLiteral("No component with family-wise error p < %1.").arg(figure.alpha, 0, 'g', 4));
    for (size_t c = 0; c < figure.components.size(); ++c) {
        const auto &component = figure.components[c];
        spec.notes.append(QStringLiteral("Component %1 (%2 %3 %4): %5 edges, %6 nodes, p = %7")
                              .arg(c + 1)
                              .arg(first, component.direction > 0 ? QStringLiteral(">") : QStringLiteral("<"), second)
                              .arg(component.edges.size())
                              .arg(component.nodes.size())
                              .arg(QString::number(component.p, 'g', 4)));
    }
    return figure::toSvg(figure::circularFigure(spec).figure);
}

} // namespace batch

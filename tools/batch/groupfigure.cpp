/*
 * Turns the components of an edge-wise test into a circular drawing: it copies labels and
 * networks, collects the components' edges with their statistic, sets the colour scale, adds notes
 * as a legend, and has core/figure lay it out as SVG.
 */
#include "tools/batch/groupfigure.h"

#include "core/figure/circularfigure.h"
#include "core/figure/svgwriter.h"

#include <algorithm>
#include <cmath>

namespace batch {

QByteArray circularFigureSvg(const CircularFigure &figure)
{
    const int n = int(figure.labels.size());
    figure::CircularContent content;
    content.title = figure.title;
    content.labels = figure.labels;
    content.networks = figure.networks;
    const QString statistic = figure.f ? QStringLiteral("F") : QStringLiteral("t");
    content.valueName = statistic;
    // Starts at the threshold so that the scale has a width even without edges: with threshold 3
    // and no components a t scale runs from -3 to 3, with edges of 4.2 and -5.1 from -5.1 to 5.1.
    double largest = figure.threshold;
    for (const auto &component : figure.components) {
        for (const auto &[i, j] : component.edges) {
            // An edge whose index reaches past the labels or the matrix is left out of the drawing
            // and of the scale; the component's note further down still counts it.
            if (i < n && j < n && i < figure.t.rows() && j < figure.t.cols()) {
                content.edges.push_back({i, j, double(figure.t(i, j))});
                largest = std::max(largest, std::abs(double(figure.t(i, j))));
            }
        }
    }
    // A t from blue (negative) through red (positive), on one scale for both
    // signs; an F, never negative, on a scale from 0.
    content.hasScale = true;
    content.scale.kind = figure.f ? figure::ColourScale::Kind::Sequential : figure::ColourScale::Kind::Diverging;
    content.scale.low = figure.f ? 0.0 : -largest;
    content.scale.high = largest;
    content.scale.label = statistic;
    const QString threshold = QString::number(figure.threshold, 'g', 4);
    content.notes.append(figure.f ? QStringLiteral("F > %1; wider for larger F.").arg(threshold)
                               : QStringLiteral("Red: t > %1 (positive), blue: t < -%1 (negative); wider for larger "
                                                "|t|.")
                                     .arg(threshold));
    if (figure.components.empty())
        content.notes.append(QStringLiteral("No component with family-wise error p < %1.").arg(figure.alpha, 0, 'g', 4));
    // Components are numbered from 1 in the order given. The sign is named for a t alone, where a
    // direction above 0 is positive and any other counts as negative.
    for (size_t c = 0; c < figure.components.size(); ++c) {
        const auto &component = figure.components[c];
        content.notes.append(QStringLiteral("Component %1%2: %3 edges, %4 nodes, intensity %5, p = %6")
                              .arg(c + 1)
                              .arg(figure.f                  ? QString()
                                   : component.direction > 0 ? QStringLiteral(" (positive)")
                                                             : QStringLiteral(" (negative)"))
                              .arg(component.edges.size())
                              .arg(component.nodes.size())
                              .arg(QString::number(component.intensity, 'g', 4), QString::number(component.p, 'g', 4)));
    }
    return figure::toSvg(figure::circularFigure(content).figure);
}

} // namespace batch

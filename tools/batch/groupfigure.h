#pragma once

#include "tessela/groupstats.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The significant components of the network-based statistic as a circular
// figure (core/figure): the nodes on a circle with their labels, each
// component edge a curve coloured by its statistic, red where the contrast's
// t is positive (or F) and blue where it is negative, with the components
// listed under it.
namespace batch {

struct CircularFigure
{
    QString title;                 // first line: the segment and the contrast
    QStringList labels;            // one per node, in circle order
    QStringList networks;          // one per node, or empty: the nodes ungrouped
    bool f = false;                // an F contrast (one sign), else t
    double threshold = 3.0;        // the primary threshold, for the legend
    double alpha = 0.05;
    Eigen::MatrixXf t;             // the edge-wise statistic, n x n
    std::vector<tessela::groupstats::Component> components; // the significant ones
};

// The figure as a standalone SVG document.
QByteArray circularFigureSvg(const CircularFigure &figure);

} // namespace batch

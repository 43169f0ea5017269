#pragma once

#include "core/figure/circularfigure.h"

#include <Eigen/Dense>

#include <QString>
#include <QStringList>

// The circular plot's matrix as the figure for a paper that the batch tool's
// report draws too (core/figure): the nodes grouped and coloured by module
// (Louvain on the absolute values), the strongest edges coloured by value
// with a colour bar. The interactive plot stays as it is.
namespace paperfigure {

constexpr int StrongestEdges = 40;

figure::CircularContent circularContent(const Eigen::MatrixXf &matrix, const QStringList &labels, const QString &title,
                                  int strongest = StrongestEdges);

} // namespace paperfigure

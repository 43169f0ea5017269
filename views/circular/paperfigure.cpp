/*
 * Turns a square value matrix into the content of a circular figure: node names, one edge per pair
 * of nodes, a radius and, from three nodes on, a module name per node. Drawing is left to whoever
 * takes the content.
 */
#include "views/circular/paperfigure.h"

#include "core/graphfeatures.h"

#include <cmath>

namespace paperfigure {

figure::CircularContent circularContent(const Eigen::MatrixXf &matrix, const QStringList &labels, const QString &title,
                                  int strongest)
{
    figure::CircularContent content;
    content.title = title;
    content.labels = labels;
    // Rows without a name get their number counted from 1: two labels for three rows add "3".
    for (int k = int(content.labels.size()); k < matrix.rows(); ++k)
        content.labels.append(QString::number(k + 1));
    const int n = int(std::min<Eigen::Index>(matrix.rows(), content.labels.size()));
    // Only entries above the diagonal are read; 4 nodes give 6 edges.
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j; ++i)
            content.edges.push_back({i, j, double(matrix(i, j))});
    content.strongest = strongest;
    content.valueName = QStringLiteral("value");
    // 18 units of circumference per node within fixed limits: 60 nodes give 171.9, 20 nodes the
    // lower limit of 150.
    content.radius = std::clamp(18.0 * n / (2 * M_PI), 150.0, 300.0);
    // Modules of the absolute values group the nodes.
    if (n >= 3) {
        // NaN and infinite values count as no connection.
        Eigen::MatrixXf weights = matrix.topLeftCorner(n, n).cwiseAbs().unaryExpr([](float v) {
            return std::isfinite(v) ? v : 0.0f;
        });
        weights.diagonal().setZero();
        if (weights.maxCoeff() > 0) {
            const FeatureValues modules = graphfeatures::values(QStringLiteral("module"), {weights});
            if (!modules.isEmpty() && modules.first().size() == n) {
                for (const float module : modules.first())
                    content.networks.append(std::isfinite(module) ? QStringLiteral("module %1").arg(int(module))
                                                               : QStringLiteral("no module"));
                content.notes.append(QStringLiteral("Nodes grouped by module (Louvain, absolute values)."));
            }
        }
    }
    content.labels = content.labels.mid(0, n);
    return content;
}

} // namespace paperfigure

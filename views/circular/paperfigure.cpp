#include "views/circular/paperfigure.h"

#include "core/graphfeatures.h"

#include <cmath>

namespace paperfigure {

figure::CircularSpec circularSpec(const Eigen::MatrixXf &matrix, const QStringList &labels, const QString &title,
                                  int strongest)
{
    figure::CircularSpec spec;
    spec.title = title;
    spec.labels = labels;
    for (int k = int(spec.labels.size()); k < matrix.rows(); ++k)
        spec.labels.append(QString::number(k + 1));
    const int n = int(std::min<Eigen::Index>(matrix.rows(), spec.labels.size()));
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j; ++i)
            spec.edges.push_back({i, j, double(matrix(i, j))});
    spec.strongest = strongest;
    spec.valueName = QStringLiteral("value");
    spec.radius = std::clamp(18.0 * n / (2 * M_PI), 150.0, 300.0);
    // Modules of the absolute values group the nodes.
    if (n >= 3) {
        Eigen::MatrixXf weights = matrix.topLeftCorner(n, n).cwiseAbs().unaryExpr([](float v) {
            return std::isfinite(v) ? v : 0.0f;
        });
        weights.diagonal().setZero();
        if (weights.maxCoeff() > 0) {
            const FeatureValues modules = graphfeatures::values(QStringLiteral("module"), {weights});
            if (!modules.isEmpty() && modules.first().size() == n) {
                for (const float module : modules.first())
                    spec.networks.append(std::isfinite(module) ? QStringLiteral("module %1").arg(int(module))
                                                               : QStringLiteral("no module"));
                spec.notes.append(QStringLiteral("Nodes grouped by module (Louvain, absolute values)."));
            }
        }
    }
    spec.labels = spec.labels.mid(0, n);
    return spec;
}

} // namespace paperfigure

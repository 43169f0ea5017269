/*
 * Works out, for one feature, a curve over density thresholds and the area under it for each
 * matrix. curves() appends exactly one entry per matrix, in their order, so a curve can be matched
 * to its matrix by index. Excluded nodes are cut out before the sweep, so the densities apply to
 * the graph that remains.
 */
#include "results/densitysweep.h"

#include "core/graphfeatures.h"
#include "core/leftempty.h"
#include "core/nodesubset.h"

#include <limits>

namespace densitysweep {

QStringList offeredKeys()
{
    QStringList keys;
    for (const QString &key : graphfeatures::keys()) {
        const tessela::Feature *feature = graphfeatures::featureOf(key);
        // A key without a table entry is skipped.
        if (feature && (feature->kind == tessela::FeatureKind::PerNode || feature->isScalar()))
            keys.append(key);
    }
    return keys;
}

QVector<Curve> curves(const QString &key, const QVector<Eigen::MatrixXf> &matrices, const QVector<bool> &included,
                      const std::vector<double> &densities)
{
    QVector<Curve> list;
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (const Eigen::MatrixXf &matrix : matrices) {
        const QVector<int> nodes = core::includedNodes(matrix, included);
        Curve curve;
        // A matrix the measure left empty has no graph: its curve is missing, not 0.
        if (nodes.isEmpty() || core::leftEmpty(matrix)) {
            curve.values = QVector<float>(int(densities.size()), none);
            curve.area = double(none);
            list.append(curve);
            continue;
        }
        const Eigen::MatrixXf graph = nodes.size() == matrix.rows() ? matrix : core::subgraph(matrix, nodes);
        // Every core: the dialog waits for this one computation.
        const tessela::density::Sweep sweep = graphfeatures::densitySweep(key, graph, densities, {}, 0);
        std::vector<double> y;
        for (Eigen::Index k = 0; k < sweep.values.rows(); ++k) {
            // Averages the row over its columns, so 0.2, 0.4 and 0.6 give 0.4; without columns
            // there is nothing to average and the value is NaN.
            const float value = sweep.values.cols() > 0 ? sweep.values.row(k).mean() : none;
            curve.values.append(value);
            y.push_back(double(value));
        }
        curve.area = tessela::density::area_under_curve(densities, y);
        list.append(curve);
    }
    return list;
}

} // namespace densitysweep

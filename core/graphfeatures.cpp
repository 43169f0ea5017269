#include "core/graphfeatures.h"

#include <tessela/tessela.h>

#include <functional>

namespace graphfeatures {
namespace {

const QString GlobalEfficiency = QStringLiteral("global_efficiency");

using NodeFunction = std::function<Eigen::VectorXf(const Eigen::MatrixXf &)>;

NodeFunction nodeFunction(const QString &key)
{
    if (key == QLatin1String("clustering_coeff"))
        return [](const Eigen::MatrixXf &m) { return tessela::clustering_coeff(m); };
    if (key == QLatin1String("local_efficiency"))
        return [](const Eigen::MatrixXf &m) { return tessela::local_efficiency(m); };
    if (key == QLatin1String("degree"))
        return [](const Eigen::MatrixXf &m) { return tessela::degree(m); };
    if (key == QLatin1String("eigenvector_centrality"))
        return [](const Eigen::MatrixXf &m) { return tessela::eigenvector_centrality(m); };
    if (key == QLatin1String("strength"))
        return [](const Eigen::MatrixXf &m) { return tessela::strength(m); };
    if (key == QLatin1String("nodal_ge"))
        return [](const Eigen::MatrixXf &m) { return tessela::nodal_global_efficiency(m); };
    return {};
}

} // namespace

QStringList keys()
{
    return {QStringLiteral("clustering_coeff"), QStringLiteral("local_efficiency"), GlobalEfficiency,
            QStringLiteral("degree"), QStringLiteral("eigenvector_centrality"), QStringLiteral("strength"),
            QStringLiteral("nodal_ge")};
}

bool isScalar(const QString &key)
{
    return key == GlobalEfficiency;
}

void registerTypes()
{
    qRegisterMetaType<FeatureValues>("FeatureValues");
}

bool computable(const QVector<Eigen::MatrixXf> &matrices)
{
    if (matrices.isEmpty())
        return false;
    for (const Eigen::MatrixXf &m : matrices) {
        if (m.rows() == 0 || m.rows() != m.cols())
            return false;
    }
    return true;
}

FeatureValues nodeWise(const QString &key, const QVector<Eigen::MatrixXf> &matrices)
{
    const NodeFunction function = nodeFunction(key);
    FeatureValues values;
    if (!function)
        return values;
    for (const Eigen::MatrixXf &m : matrices) {
        const Eigen::MatrixXf copy = m;
        const Eigen::VectorXf v = function(copy);
        values.append(QVector<float>(v.data(), v.data() + v.size()));
    }
    return values;
}

QVector<float> globalEfficiency(const QVector<Eigen::MatrixXf> &matrices)
{
    QVector<float> values;
    values.reserve(matrices.size());
    for (const Eigen::MatrixXf &m : matrices)
        values.append(tessela::global_efficiency(m));
    return values;
}

} // namespace graphfeatures

#include "core/graphfeatures.h"

#include "core/nodesubset.h"

#include <tessela/features.h>

namespace graphfeatures {
namespace {

const tessela::Feature *featureOf(const QString &key, tessela::FeatureKind kind)
{
    const tessela::Feature *feature = key.isEmpty() ? nullptr : tessela::findFeature(key.toStdString());
    // Only by key: the tool's longer name is no key of a study or a catalogue.
    return feature && key == QLatin1String(feature->key) && feature->kind == kind ? feature : nullptr;
}

} // namespace

QStringList keys()
{
    QStringList list;
    for (const tessela::Feature &feature : tessela::features())
        list.append(QString::fromLatin1(feature.key));
    return list;
}

bool isScalar(const QString &key)
{
    return featureOf(key, tessela::FeatureKind::Global) != nullptr;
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
    FeatureValues values;
    const tessela::Feature *feature = featureOf(key, tessela::FeatureKind::PerNode);
    if (!feature)
        return values;
    for (const Eigen::MatrixXf &m : matrices) {
        const Eigen::VectorXf v = feature->compute(m);
        values.append(QVector<float>(v.data(), v.data() + v.size()));
    }
    return values;
}

QVector<float> scalar(const QString &key, const QVector<Eigen::MatrixXf> &matrices)
{
    QVector<float> values;
    const tessela::Feature *feature = featureOf(key, tessela::FeatureKind::Global);
    if (!feature)
        return values;
    values.reserve(matrices.size());
    for (const Eigen::MatrixXf &m : matrices)
        values.append(feature->compute(m)(0));
    return values;
}

QVector<float> globalEfficiency(const QVector<Eigen::MatrixXf> &matrices)
{
    return scalar(QStringLiteral("global_efficiency"), matrices);
}

FeatureValues nodeWise(const QString &key, const QVector<Eigen::MatrixXf> &matrices,
                       const QVector<bool> &included)
{
    FeatureValues values;
    const tessela::Feature *feature = featureOf(key, tessela::FeatureKind::PerNode);
    if (!feature)
        return values;
    for (const Eigen::MatrixXf &m : matrices)
        values.append(core::onIncludedNodes(feature->compute, m, included));
    return values;
}

QVector<float> scalar(const QString &key, const QVector<Eigen::MatrixXf> &matrices, const QVector<bool> &included)
{
    QVector<float> values;
    const tessela::Feature *feature = featureOf(key, tessela::FeatureKind::Global);
    if (!feature)
        return values;
    values.reserve(matrices.size());
    const auto value = [feature](const Eigen::MatrixXf &m) { return feature->compute(m)(0); };
    for (const Eigen::MatrixXf &m : matrices)
        values.append(core::onIncludedGraph(value, m, included));
    return values;
}

} // namespace graphfeatures

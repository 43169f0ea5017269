/*
 * Computes graph features from connectivity matrices by looking a key up in the tessela library
 * and running the feature found on each matrix. An unknown key, or one of the wrong kind for the
 * call, gives an empty result rather than an error. Otherwise the list functions give one entry
 * per matrix in the same order, so callers can pair results with their inputs by index. Matrices
 * that core::leftEmpty reports go through a common path that yields NaN instead of computed
 * numbers. The overloads with `included` restrict the graph to chosen nodes first.
 */
#include "core/graphfeatures.h"

#include "core/leftempty.h"
#include "core/nodesubset.h"

#include <tessela/features.h>

#include <algorithm>
#include <limits>

namespace graphfeatures {
namespace {

// Only the single-valued globals count as Global here: the others have
// vectors, as node-wise features do.
const tessela::Feature *featureOf(const QString &key, tessela::FeatureKind kind)
{
    // The qualified name is needed: inside this unnamed namespace, a plain featureOf would find
    // only the two-argument function and hide the public one.
    const tessela::Feature *feature = graphfeatures::featureOf(key);
    if (!feature || feature->kind != kind)
        return nullptr;
    // Callers that ask for Global read element 0 alone, so a feature with several values must not
    // get through here.
    return kind != tessela::FeatureKind::Global || feature->isScalar() ? feature : nullptr;
}

// What a feature gives for a graph without values: NaN per node or per
// value of the graph, and no degree level.
Eigen::VectorXf noValues(const tessela::Feature &feature, Eigen::Index nodes)
{
    // The length follows the kind: for 90 nodes a per-node feature gives 90 NaNs, and a global one
    // with three value names gives three. A global feature without value names still has one
    // value, hence the maximum with 1 below.
    const float none = std::numeric_limits<float>::quiet_NaN();
    switch (feature.kind) {
    case tessela::FeatureKind::PerNode:
        return Eigen::VectorXf::Constant(nodes, none);
    case tessela::FeatureKind::Global:
        return Eigen::VectorXf::Constant(Eigen::Index(std::max<std::size_t>(1, feature.valueNames.size())), none);
    case tessela::FeatureKind::PerLevel:
        break;
    }
    // The number of levels comes from the graph's values, so without them the vector is empty
    // rather than filled with NaN.
    return Eigen::VectorXf();
}

// The feature of a graph, none for a segment left empty: its zeros would
// pass for measured values in the group tests.
Eigen::VectorXf measured(const tessela::Feature &feature, const Eigen::MatrixXf &m,
                         const tessela::FeatureParameters &parameters = {})
{
    // The check comes before compute, so the library is never run on an empty segment from here.
    return core::leftEmpty(m) ? noValues(feature, m.rows()) : feature.compute(m, parameters);
}

} // namespace

const tessela::Feature *featureOf(const QString &key)
{
    // Returns null for an empty or unknown key, and callers test for that. The pointer is passed
    // on, not owned.
    const tessela::Feature *feature = key.isEmpty() ? nullptr : tessela::findFeature(key.toStdString());
    // Only by key: the tool's longer name is no key of a study or a catalogue.
    return feature && key == QLatin1String(feature->key) ? feature : nullptr;
}

QStringList valueNames(const QString &key)
{
    QStringList names;
    if (const tessela::Feature *feature = featureOf(key)) {
        for (const char *name : feature->valueNames)
            names.append(QString::fromLatin1(name));
    }
    return names;
}

FeatureValues values(const QString &key, const QVector<Eigen::MatrixXf> &matrices, const QVector<bool> &included,
                     const tessela::FeatureParameters &parameters)
{
    FeatureValues list;
    // The public lookup is used, so all three kinds are accepted, global features with several
    // values included.
    const tessela::Feature *feature = featureOf(key);
    if (!feature)
        return list;
    const auto compute = [feature, &parameters](const Eigen::MatrixXf &m) { return measured(*feature, m, parameters); };
    for (const Eigen::MatrixXf &m : matrices) {
        // Per-node results belong to particular nodes, so the restriction and the placing of
        // values are left to core::onIncludedNodes. The other kinds have no node positions and are
        // computed on the reduced graph below.
        if (feature->kind == tessela::FeatureKind::PerNode) {
            list.append(core::onIncludedNodes(compute, m, included));
            continue;
        }
        const QVector<int> nodes = core::includedNodes(m, included);
        Eigen::VectorXf v;
        // With every node included the matrix is used as it is, which spares building a subgraph.
        // With none included, a global feature gives its usual number of NaNs and a per-level one
        // leaves `v` empty.
        if (nodes.size() == m.rows())
            v = compute(m);
        else if (!nodes.isEmpty())
            v = compute(core::subgraph(m, nodes));
        else if (feature->kind == tessela::FeatureKind::Global)
            v = Eigen::VectorXf::Constant(Eigen::Index(std::max<std::size_t>(1, feature->valueNames.size())),
                                          std::numeric_limits<float>::quiet_NaN());
        // Appended even when `v` is empty: skipping it would shift the entries of all later
        // matrices.
        list.append(QVector<float>(v.data(), v.data() + v.size()));
    }
    return list;
}

QStringList keys()
{
    QStringList list;
    for (const tessela::Feature &feature : tessela::features())
        list.append(QString::fromLatin1(feature.key));
    return list;
}

bool isScalar(const QString &key)
{
    // A global feature with several values answers false, since the lookup lets only single-valued
    // ones through.
    return featureOf(key, tessela::FeatureKind::Global) != nullptr;
}

void registerTypes()
{
    // Qt needs the type registered before a queued signal can carry it between threads, and it
    // looks it up under this exact name.
    qRegisterMetaType<FeatureValues>("FeatureValues");
}

// One unusable matrix rules out the whole list: a 90 x 90 matrix beside a 90 x 89 one gives false,
// and so does an empty list. Only the shapes are looked at, not the values.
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

// Whole-graph form: each entry has the length the feature gives for all rows of its matrix. A key
// of another kind returns an empty list, not a list of empty entries.
FeatureValues nodeWise(const QString &key, const QVector<Eigen::MatrixXf> &matrices)
{
    FeatureValues values;
    const tessela::Feature *feature = featureOf(key, tessela::FeatureKind::PerNode);
    if (!feature)
        return values;
    for (const Eigen::MatrixXf &m : matrices) {
        const Eigen::VectorXf v = measured(*feature, m);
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
    // Element 0 exists for an empty segment too, because noValues gives at least one NaN for a
    // global feature.
    for (const Eigen::MatrixXf &m : matrices)
        values.append(measured(*feature, m)(0));
    return values;
}

bool sweepable(const QString &key)
{
    const tessela::Feature *feature = featureOf(key);
    // Per-level features are left out: a sweep holds one row per density with a fixed number of
    // columns, and their length is not fixed in advance.
    return feature && feature->kind != tessela::FeatureKind::PerLevel;
}

tessela::density::Sweep densitySweep(const QString &key, const Eigen::MatrixXf &matrix,
                                     const std::vector<double> &densities,
                                     const tessela::FeatureParameters &parameters, int threads)
{
    // This also rules out an unknown key, so the feature looked up next is not null.
    if (!sweepable(key))
        return {};
    const tessela::Feature *feature = featureOf(key);
    // Must come before the sweep, whose callback calls compute directly and so skips the check in
    // `measured`.
    if (core::leftEmpty(matrix)) {
        // No value at any density, so no area either.
        tessela::density::Sweep none;
        none.densities = densities;
        // noValues is called only for its length. Three densities and a per-node feature on 90
        // nodes give a 3 x 90 table of NaN and 90 NaN areas, so a caller finds one row per density
        // here too.
        const Eigen::Index columns = noValues(*feature, matrix.rows()).size();
        none.values = Eigen::MatrixXf::Constant(Eigen::Index(densities.size()), columns,
                                                std::numeric_limits<float>::quiet_NaN());
        none.area = Eigen::VectorXf::Constant(columns, std::numeric_limits<float>::quiet_NaN());
        return none;
    }
    // `threads` is passed on to the library; the callback only reads the feature and the
    // parameters it captures.
    return tessela::density::sweep(
        matrix, densities, [feature, &parameters](const Eigen::MatrixXf &m) { return feature->compute(m, parameters); },
        threads);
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
    // The empty-segment check sits inside the callback, so it applies to whatever matrix
    // core::onIncludedNodes passes in, not to `m` directly.
    const auto compute = [feature](const Eigen::MatrixXf &m) { return measured(*feature, m); };
    for (const Eigen::MatrixXf &m : matrices)
        values.append(core::onIncludedNodes(compute, m, included));
    return values;
}

QVector<float> scalar(const QString &key, const QVector<Eigen::MatrixXf> &matrices, const QVector<bool> &included)
{
    QVector<float> values;
    const tessela::Feature *feature = featureOf(key, tessela::FeatureKind::Global);
    if (!feature)
        return values;
    values.reserve(matrices.size());
    // Reduces the feature's vector to its single number, the form in which core::onIncludedGraph
    // supplies one value per matrix.
    const auto value = [feature](const Eigen::MatrixXf &m) { return measured(*feature, m)(0); };
    for (const Eigen::MatrixXf &m : matrices)
        values.append(core::onIncludedGraph(value, m, included));
    return values;
}

} // namespace graphfeatures

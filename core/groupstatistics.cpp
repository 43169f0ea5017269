/*
 * Expresses a comparison of two groups as a linear model and leaves the testing to testModel.
 * compareGroups checks the groups, builds the design from the subjects that belong to one of them,
 * and afterwards fills in the group means, which the model itself does not know. Subjects of other
 * groups are dropped before the design is built, so its rows follow the filtered list and not the
 * caller's.
 */
#include "core/groupstatistics.h"

#include "core/groupmodel.h"
#include "core/validation.h"

#include <cmath>

namespace core {

QString groupContrastName(const QStringList &groups)
{
    return groups.value(0) + QLatin1Char('-') + groups.value(1);
}

Eigen::MatrixXf componentMatrix(const tessela::groupstats::Component &component, const Eigen::MatrixXf &statistic)
{
    Eigen::MatrixXf matrix = Eigen::MatrixXf::Zero(statistic.rows(), statistic.cols());
    // Each edge is written to both triangles, so the matrix stays symmetric although an edge is
    // listed as one pair.
    for (const auto &[i, j] : component.edges)
        matrix(i, j) = matrix(j, i) = statistic(i, j);
    return matrix;
}

Result<GroupStatistics> compareGroups(const GroupComparison &comparison)
{
    if (const Error refused = firstProblem(validate(comparison.parameters)); refused.isSet())
        return refused;
    QVector<int> sizes(2, 0);
    for (const GroupSubject &subject : comparison.subjects) {
        if (subject.group == 0 || subject.group == 1)
            ++sizes[subject.group];
    }
    const QVector<ChoiceProblem> groupProblems = validateGroups(comparison.groups, sizes);
    if (!groupProblems.isEmpty())
        return Error::plain(groupProblems.first().reason);

    // The intercept and the first group's indicator: the indicator's
    // coefficient is the difference of the means, and its t Student's.
    ModelTest model;
    model.columns = QStringList{QStringLiteral("intercept"), QStringLiteral("group[%1]").arg(comparison.groups.at(0))};
    model.features = comparison.features;
    model.featureParameters = comparison.featureParameters;
    model.parameters = comparison.parameters;
    model.threads = comparison.threads;
    for (const GroupSubject &subject : comparison.subjects) {
        // The same condition as in the count above, so the sizes that were validated are those of
        // the subjects in the model.
        if (subject.group == 0 || subject.group == 1)
            model.subjects.append(subject);
    }
    model.design.resize(model.subjects.size(), 2);
    for (int s = 0; s < model.subjects.size(); ++s)
        model.design.row(s) << 1.0, model.subjects.at(s).group == 0 ? 1.0 : 0.0;
    ModelContrast contrast;
    contrast.name = groupContrastName(comparison.groups);
    // With group means 5 and 3 the intercept fits 3 and the indicator 2; these weights pick out
    // the 2, first minus second.
    contrast.weights = Eigen::RowVector2d(0.0, 1.0);
    model.contrasts = {contrast};
    Result<GroupStatistics> tested = testModel(model);
    if (!tested)
        return tested;
    tested.value().groups = comparison.groups;
    for (SegmentStatistics &segment : tested.value().segments) {
        // Feature test c is read from column c of the values; the second bound guards against
        // fewer columns than tests.
        for (int c = 0; c < segment.features.size() && c < segment.featureValues.cols(); ++c) {
            double sum[2] = {0, 0}, count[2] = {0, 0};
            for (int s = 0; s < model.subjects.size(); ++s) {
                const double value = segment.featureValues(s, c);
                const int group = model.subjects.at(s).group;
                // A subject without the value counts in neither sum nor count: 2, NaN and 4
                // average to 3.
                if (!std::isnan(value)) {
                    sum[group] += value;
                    ++count[group];
                }
            }
            // A group in which no subject has the value divides 0 by 0 in floating point, which
            // yields NaN, the mark for no mean.
            segment.features[c].meanFirst = sum[0] / count[0];
            segment.features[c].meanSecond = sum[1] / count[1];
        }
    }
    return tested;
}

} // namespace core

/*
 * Tests contrasts between conditions that the same participants went through. testWithin refuses a
 * faulty request first, then gathers the members' matrices and, for each segment, averages them in
 * Cells to one mean per participant and condition. From those means it builds one block per
 * contrast for modelsegment::test: a t contrast becomes one weighted sum per participant, an F
 * contrast a linear model with participant and condition columns. When the factor is the segments,
 * the segments themselves are sorted into conditions and a single result segment remains;
 * otherwise each segment is tested on its own.
 */
#include "core/groupmodel.h"

#include "core/leftempty.h"
#include "core/modelsegment.h"
#include "core/validation.h"

#include <QHash>

#include <cmath>

namespace core {
namespace {

// The mean per participant and condition of the matrices and feature rows
// given to it, segments left empty aside.
struct Cells
{
    // Cells lie participant by participant: with 3 conditions, participant 2's condition 1 is at 2
    // * 3 + 1 = 7. In the initialisers `conditions` is the parameter, so it does not matter that
    // the field of that name is set last.
    Cells(int participants, int conditions, int nodes, int featureColumns)
        : matrices(participants * conditions, Eigen::MatrixXd::Zero(nodes, nodes)),
          features(participants * conditions, Eigen::RowVectorXd::Zero(featureColumns)),
          counts(participants * conditions, 0), conditions(conditions)
    {
    }

    void add(int participant, int condition, const Eigen::MatrixXf &matrix, const Eigen::RowVectorXd &row)
    {
        // A matrix left empty is neither summed nor counted, so it does not pull the cell's mean
        // towards 0.
        if (leftEmpty(matrix))
            return;
        const int k = participant * conditions + condition;
        // Sums are kept in double so that adding many single-precision matrices loses little to
        // rounding.
        matrices[k] += matrix.cast<double>();
        features[k] += row;
        ++counts[k];
    }

    // The cell must hold at least one matrix, otherwise this divides 0 by 0 and gives NaN.
    // testWithin refuses empty cells before it asks for a mean.
    Eigen::MatrixXd meanMatrix(int participant, int condition) const
    {
        const int k = participant * conditions + condition;
        return matrices.at(k) / double(counts.at(k));
    }

    Eigen::RowVectorXd meanFeatures(int participant, int condition) const
    {
        const int k = participant * conditions + condition;
        return features.at(k) / double(counts.at(k));
    }

    int count(int participant, int condition) const { return counts.at(participant * conditions + condition); }

    QVector<Eigen::MatrixXd> matrices;
    QVector<Eigen::RowVectorXd> features;
    QVector<int> counts;
    int conditions;
};

// Returns the first problem found, or a null string when the weights of every contrast fit.
// testWithin relies on the shapes checked here when it indexes the weights by condition.
QString weightsProblem(const WithinTest &test)
{
    const int k = test.conditions.size();
    for (const ModelContrast &contrast : test.contrasts) {
        if (contrast.weights.cols() != k || contrast.weights.rows() == 0)
            return QStringLiteral("contrast %1 has %2 weights for the %3 conditions %4")
                .arg(contrast.name)
                .arg(contrast.weights.cols())
                .arg(k)
                .arg(test.conditions.join(QStringLiteral(", ")));
        if (!contrast.f && contrast.weights.rows() != 1)
            return QStringLiteral("contrast %1 has %2 rows; a t contrast has one (several rows are an F test)")
                .arg(contrast.name)
                .arg(contrast.weights.rows());
        // This has to come before the sums below: a NaN sum compares false with any tolerance and
        // would pass.
        if (!contrast.weights.allFinite())
            return QStringLiteral("contrast %1 holds a weight that is not a finite number").arg(contrast.name);
        if (contrast.f) {
            for (Eigen::Index r = 0; r < contrast.weights.rows(); ++r) {
                const double sum = contrast.weights.row(r).sum();
                // The tolerance grows with the weights, because decimal fractions seldom cancel
                // exactly: for 0.3, 0.3, -0.6 it is 1e-9 * 1.2, for 1000, -1000 it is 2e-6. A t
                // contrast is not held to this; weights 1, 0 test the first condition's mean
                // against 0.
                if (std::abs(sum) > 1e-9 * std::max(1.0, contrast.weights.row(r).cwiseAbs().sum()))
                    return QStringLiteral("row %1 of contrast %2 sums to %3; an F contrast between conditions "
                                          "compares them, so each row sums to 0")
                        .arg(r + 1)
                        .arg(contrast.name)
                        .arg(sum);
            }
        }
    }
    return QString();
}

} // namespace

// The one segment name reported when the segments serve as the conditions and so cannot name the
// results.
QString conditionsSegmentName()
{
    return QStringLiteral("conditions");
}

// Returns the tests of each contrast in each segment, or the first error met. averages may be
// null; otherwise it receives the participants and the number of matrices behind each mean. It is
// filled before the tests run, so after an error it may hold counts although there is no result.
Result<GroupStatistics> testWithin(const WithinTest &test, WithinAverages *averages)
{
    if (const Error refused = firstProblem(validate(test.parameters)); refused.isSet())
        return refused;
    QStringList participants;
    QHash<QString, int> participantOf;
    for (const WithinMember &member : test.members) {
        // Participants are numbered in the order they first appear: members A, B, A give A = 0 and
        // B = 1. This number is the participant's row in every table below.
        if (!participantOf.contains(member.participant)) {
            participantOf.insert(member.participant, participants.size());
            participants.append(member.participant);
        }
    }
    if (const Error refused =
            firstProblem(validateWithin(test.conditions.size(), participants.size(), test.contrasts.size()));
        refused.isSet())
        return refused;
    if (const QString problem = modelsegment::contrastNameProblem(test.contrasts); !problem.isEmpty())
        return Error::plain(problem);
    if (const QString problem = weightsProblem(test); !problem.isEmpty())
        return Error::plain(problem);
    QHash<QString, int> conditionOf;
    for (int c = 0; c < test.conditions.size(); ++c) {
        // A repeated name would overwrite the first index, and the first of the two columns would
        // never receive a matrix.
        if (conditionOf.contains(test.conditions.at(c)))
            return Error::plain(QStringLiteral("the condition %1 is listed twice").arg(test.conditions.at(c)));
        conditionOf.insert(test.conditions.at(c), c);
    }

    const bool bySegments = test.factor == WithinFactor::Segments;
    // Pointers into test.members, which outlives this call, so no result is copied here.
    QVector<const GroupSubject *> results;
    for (const WithinMember &member : test.members)
        results.append(&member.result);
    Result<modelsegment::Members> gathered = modelsegment::gather(results, bySegments);
    if (!gathered)
        return gathered.error();
    const modelsegment::Members &members = gathered.value();
    const int P = participants.size(), K = test.conditions.size(), n = members.labels.size();
    const modelsegment::FeatureColumns columns = modelsegment::featureColumns(test.features, members.labels);
    const QStringList segments = bySegments ? QStringList{conditionsSegmentName()} : members.segments;

    GroupStatistics statistics;
    statistics.subjects = participants;
    statistics.nodeLabels = members.labels;
    statistics.features = test.features;
    statistics.columns = test.conditions;
    for (const ModelContrast &contrast : test.contrasts) {
        ContrastTest record;
        record.contrast = contrast;
        record.exchange = contrast.f ? tessela::glm::Exchange::Permutations : tessela::glm::Exchange::SignFlips;
        record.withinBlocks = contrast.f;
        record.effectDegrees = int(contrast.weights.rows());
        // For F, the P * K rows less the P + K - 1 design columns; for t, the participants less
        // one. With 12 participants and 3 conditions that is 36 - 14 = 22 and 11.
        record.errorDegrees = contrast.f ? (P - 1) * (K - 1) : P - 1;
        statistics.contrasts.append(record);
    }
    if (averages) {
        averages->participants = participants;
        averages->segments = QVector<QVector<int>>(P, QVector<int>(K, 0));
    }

    // Collected per contrast, since the loop runs segment by segment but the statistics list all
    // segments of one contrast before the next contrast.
    QVector<QVector<SegmentStatistics>> byContrast(test.contrasts.size());
    for (int s = 0; s < segments.size(); ++s) {
        Cells cells(P, K, n, columns.names.size());
        for (int m = 0; m < test.members.size(); ++m) {
            const WithinMember &member = test.members.at(m);
            const int p = participantOf.value(member.participant);
            const auto add = [&](int condition, const Eigen::MatrixXf &matrix) {
                // No features are computed from an empty matrix; the row of zeros only fills the
                // argument, as Cells::add drops it along with the matrix.
                const Eigen::RowVectorXd row = columns.names.isEmpty() || leftEmpty(matrix)
                                                   ? Eigen::RowVectorXd::Zero(columns.names.size())
                                                   : modelsegment::featureRow(columns, matrix, test.featureParameters);
                cells.add(p, condition, matrix, row);
            };
            if (bySegments) {
                for (int k = 0; k < member.result.segments.size(); ++k) {
                    // A segment whose condition is not among those tested gets -1 and is passed
                    // over.
                    const int c = conditionOf.value(member.segmentConditions.value(k), -1);
                    if (c >= 0)
                        add(c, *members.matrices.at(m).at(k));
                }
            } else if (conditionOf.contains(member.condition)) {
                add(conditionOf.value(member.condition), *members.matrices.at(m).at(s));
            }
        }
        // Every cell is checked before any contrast is built, because the means below divide by
        // the counts and the F design expects a row for each participant and condition.
        for (int p = 0; p < P; ++p) {
            for (int c = 0; c < K; ++c) {
                if (cells.count(p, c) == 0)
                    return Error::plain(
                        bySegments
                            ? QStringLiteral("%1 has no segment of condition %2 (or only segments left empty); every "
                                             "participant needs each condition")
                                  .arg(participants.at(p), test.conditions.at(c))
                            : QStringLiteral("%1 has no result of condition %2 in segment %3 (or only one left "
                                             "empty); every participant needs each condition")
                                  .arg(participants.at(p), test.conditions.at(c), segments.at(s)));
                // With several segments, the counts of the first one are those reported.
                if (averages && (bySegments || s == 0))
                    averages->segments[p][c] = cells.count(p, c);
            }
        }

        for (int t = 0; t < test.contrasts.size(); ++t) {
            const ModelContrast &contrast = test.contrasts.at(t);
            modelsegment::Block block;
            block.contrast = contrast.name;
            block.segment = segments.at(s);
            if (!contrast.f) {
                // Each participant's weighted sum of its condition means, tested against 0.
                block.design = Eigen::MatrixXd::Ones(P, 1);
                block.weights = tessela::glm::Contrast{Eigen::MatrixXd::Ones(1, 1), false};
                block.exchange = tessela::glm::Exchange::SignFlips;
                block.features.resize(P, columns.names.size());
                for (int p = 0; p < P; ++p) {
                    Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(n, n);
                    Eigen::RowVectorXd row = Eigen::RowVectorXd::Zero(columns.names.size());
                    for (int c = 0; c < K; ++c) {
                        const double w = contrast.weights(0, c);
                        // Skipping is more than a saving: 0 times a NaN is NaN, so a condition
                        // with weight 0 could otherwise still spoil the sum.
                        if (w == 0)
                            continue;
                        // For weights 1, -1 and condition means of 0.5 and 0.3 at a connection,
                        // the participant's value is 0.2.
                        sum += w * cells.meanMatrix(p, c);
                        row += w * cells.meanFeatures(p, c);
                    }
                    block.matrices.push_back(sum.cast<float>());
                    block.features.row(p) = row;
                }
            } else {
                // A column per participant and per condition but the last (the
                // reference): a row of weights summing to 0 is then the same
                // weights on the conditions' columns.
                block.design = Eigen::MatrixXd::Zero(P * K, P + K - 1);
                block.features.resize(P * K, columns.names.size());
                for (int p = 0; p < P; ++p) {
                    for (int c = 0; c < K; ++c) {
                        // With 2 participants and 3 conditions the design is 6 x 4. Participant 1
                        // in condition 0 is row 3, with ones in columns 1 and 2; in condition 2 it
                        // is row 5, with a one in column 1 alone.
                        const int row = p * K + c;
                        block.design(row, p) = 1.0;
                        // A column for the last condition too would make the condition columns add
                        // up to the same as the participant columns, and the effects could not be
                        // told apart.
                        if (c < K - 1)
                            block.design(row, P + c) = 1.0;
                        // Marks the row's participant, so that permutations exchange conditions
                        // within a participant and not between participants.
                        block.blocks.push_back(p);
                        block.matrices.push_back(cells.meanMatrix(p, c).cast<float>());
                        block.features.row(row) = cells.meanFeatures(p, c);
                    }
                }
                Eigen::MatrixXd weights = Eigen::MatrixXd::Zero(contrast.weights.rows(), P + K - 1);
                // Weights 1, 0, -1 become 1, 0 on the condition columns; the reference's effect is
                // 0 by construction, so its weight drops out. The participant columns keep weight
                // 0.
                weights.rightCols(K - 1) = contrast.weights.leftCols(K - 1);
                block.weights = tessela::glm::Contrast{weights, true};
                block.exchange = tessela::glm::Exchange::Permutations;
            }
            Result<SegmentStatistics> tested =
                modelsegment::test(block, columns, members.labels, test.parameters, test.threads);
            if (!tested)
                return tested.error();
            byContrast[t].append(std::move(tested).value());
        }
    }
    // Gives contrast A in segments 1 and 2, then contrast B in segments 1 and 2, in the order of
    // test.contrasts.
    for (const QVector<SegmentStatistics> &part : qAsConst(byContrast))
        statistics.segments += part;
    return statistics;
}

} // namespace core

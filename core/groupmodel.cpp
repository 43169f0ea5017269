/*
 * Tests a linear model across subjects: the request is checked, the subjects' matrices are
 * gathered by segment, and each contrast is run on each segment. The helpers that look for a
 * problem return a text that is empty when there is none, and testModel ends with the first one
 * that is not. Design row, subject and exchange block are tied together only by their position, so
 * reordering one of them alone would assign values to the wrong subject.
 */
#include "core/groupmodel.h"

#include "core/modelsegment.h"
#include "core/validation.h"

#include <algorithm>

namespace core {
namespace {

// Three names a, b, c become "a, b and c"; a single name stands alone and an empty list gives an
// empty text.
QString nameList(const QStringList &names)
{
    if (names.size() <= 1)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// An explicit choice is taken as it is; only Automatic lets the design and the contrast decide, by
// leaving the switch.
tessela::glm::Exchange exchangeFor(ModelExchange chosen, const Eigen::MatrixXd &design,
                                   const tessela::glm::Contrast &contrast)
{
    switch (chosen) {
    case ModelExchange::Permutations:
        return tessela::glm::Exchange::Permutations;
    case ModelExchange::SignFlips:
        return tessela::glm::Exchange::SignFlips;
    case ModelExchange::Automatic:
        break;
    }
    return tessela::glm::suited_exchange(design, contrast);
}

} // namespace

QString dependenceProblem(const QStringList &columns, const Eigen::MatrixXd &design)
{
    const tessela::glm::Dependence dependence = tessela::glm::dependent_column(design);
    // A negative column is the library's answer for independent columns.
    if (dependence.column < 0)
        return QString();
    // A column without a name is shown by its number counted from 1, so index 2 reads as "3".
    const QString name = columns.value(dependence.column, QString::number(dependence.column + 1));
    // A dependent column that needs no other column to form it can only be zero, hence the
    // separate wording.
    if (dependence.combination.empty())
        return QStringLiteral("the design's column %1 is 0 for every subject taking part").arg(name);
    QStringList others;
    for (const int k : dependence.combination)
        others.append(columns.value(k, QString::number(k + 1)));
    return QStringLiteral("the design's columns are not independent: %1 is %2 for every subject taking part; "
                          "leave one of them out")
        .arg(name, dependence.combination.size() == 1 ? QStringLiteral("a multiple of ") + others.first()
                                                      : QStringLiteral("a combination of ") + nameList(others));
}

QString contrastWidthProblem(const QVector<ModelContrast> &contrasts, const QStringList &columns)
{
    for (const ModelContrast &contrast : contrasts) {
        // A contrast without rows is refused here too, with the same message as a wrong width.
        if (contrast.weights.cols() != columns.size() || contrast.weights.rows() == 0)
            return QStringLiteral("contrast %1 has %2 weights for the %3 columns %4")
                .arg(contrast.name)
                .arg(contrast.weights.cols())
                .arg(columns.size())
                .arg(columns.join(QStringLiteral(", ")));
        // One row with f set passes and is an F test; several rows without f are refused rather
        // than silently turned into one.
        if (!contrast.f && contrast.weights.rows() != 1)
            return QStringLiteral("contrast %1 has %2 rows; a t contrast has one (several rows are an F test)")
                .arg(contrast.name)
                .arg(contrast.weights.rows());
    }
    return QString();
}

Result<GroupStatistics> testModel(const ModelTest &test)
{
    if (const Error refused = firstProblem(validate(test.parameters)); refused.isSet())
        return refused;
    if (const Error refused = firstProblem(validateModel(int(test.design.rows()), int(test.design.cols()),
                                                         int(test.contrasts.size())));
        refused.isSet())
        return refused;
    // The counts are compared before anything is indexed by them: later steps pair design rows
    // with subjects and design columns with names by position.
    if (test.design.rows() != test.subjects.size())
        return Error::plain(QStringLiteral("the design has %1 rows for %2 subjects; one row per subject")
                                .arg(test.design.rows())
                                .arg(test.subjects.size()));
    if (test.design.cols() != test.columns.size())
        return Error::plain(QStringLiteral("the design has %1 columns but %2 names")
                                .arg(test.design.cols())
                                .arg(test.columns.size()));
    // No blocks at all means unrestricted exchange. The cast keeps the comparison between signed
    // numbers, as Eigen's row count is signed and the vector's size is not.
    if (!test.blocks.empty() && Eigen::Index(test.blocks.size()) != test.design.rows())
        return Error::plain(QStringLiteral("there are %1 exchange blocks for %2 subjects; one block per subject")
                                .arg(test.blocks.size())
                                .arg(test.design.rows()));
    // Comes before the dependence check, since a NaN or an infinity would spread through its
    // arithmetic and make the answer meaningless.
    if (!test.design.allFinite())
        return Error::plain(QStringLiteral("the design holds a value that is not a finite number"));
    if (const QString problem = modelsegment::contrastNameProblem(test.contrasts); !problem.isEmpty())
        return Error::plain(problem);
    if (const QString problem = contrastWidthProblem(test.contrasts, test.columns); !problem.isEmpty())
        return Error::plain(problem);
    if (const QString problem = dependenceProblem(test.columns, test.design); !problem.isEmpty())
        return Error::plain(problem);

    // Pointers spare a copy of each subject's matrices; they point into test.subjects, which
    // therefore has to outlive their use here.
    QVector<const GroupSubject *> subjects;
    for (const GroupSubject &subject : test.subjects)
        subjects.append(&subject);
    Result<modelsegment::Members> gathered = modelsegment::gather(subjects);
    if (!gathered)
        return gathered.error();
    const modelsegment::Members &members = gathered.value();

    GroupStatistics statistics;
    for (const GroupSubject *subject : members.subjects)
        statistics.subjects.append(subject->name);
    statistics.nodeLabels = members.labels;
    statistics.features = test.features;
    statistics.columns = test.columns;
    for (const ModelContrast &contrast : test.contrasts) {
        ContrastTest record;
        record.contrast = contrast;
        record.exchange = exchangeFor(test.exchange, test.design, modelsegment::glmContrast(contrast));
        // Blocks restrict permutations only, so a contrast tested by sign flips is recorded as not
        // within blocks even when blocks were given.
        record.withinBlocks = !test.blocks.empty() && record.exchange == tessela::glm::Exchange::Permutations;
        record.effectDegrees = int(contrast.weights.rows());
        // The columns are known to be independent by now, so their count is the rank: 20 subjects
        // and 3 columns leave 17 error degrees.
        record.errorDegrees = int(test.design.rows() - test.design.cols());
        statistics.contrasts.append(record);
    }

    // Laid out once for all segments, so a column index means the same feature value for each
    // subject and segment.
    const modelsegment::FeatureColumns columns = modelsegment::featureColumns(test.features, members.labels);
    // The loop below goes segment by segment so that matrices and feature rows are built once and
    // shared by the contrasts, while the result is ordered by contrast; these lists do the
    // regrouping.
    QVector<QVector<SegmentStatistics>> byContrast(test.contrasts.size());
    for (int s = 0; s < members.segments.size(); ++s) {
        modelsegment::Block block;
        block.segment = members.segments.at(s);
        block.design = test.design;
        block.blocks = test.blocks;
        block.features.resize(members.subjects.size(), columns.names.size());
        // Matrix m and feature row m belong to design row m, which relies on the gathered subjects
        // being in the design's order.
        for (int m = 0; m < members.subjects.size(); ++m) {
            block.matrices.push_back(*members.matrices.at(m).at(s));
            // Without feature columns the block keeps a feature matrix of zero columns and no
            // features are computed.
            if (!columns.names.isEmpty())
                block.features.row(m) = modelsegment::featureRow(columns, block.matrices.back(), test.featureParameters);
        }
        // Only the name, weights and exchange change between contrasts; the data in the block
        // stays as filled above.
        for (int c = 0; c < test.contrasts.size(); ++c) {
            block.contrast = test.contrasts.at(c).name;
            block.weights = modelsegment::glmContrast(test.contrasts.at(c));
            block.exchange = statistics.contrasts.at(c).exchange;
            Result<SegmentStatistics> tested =
                modelsegment::test(block, columns, members.labels, test.parameters, test.threads);
            // One failing test gives up the whole result, including the segments already tested.
            if (!tested)
                return tested.error();
            byContrast[c].append(std::move(tested).value());
        }
    }
    // With two contrasts and three segments, the entry for contrast c and segment s ends up at
    // index 3c + s.
    for (const QVector<SegmentStatistics> &segments : qAsConst(byContrast))
        statistics.segments += segments;
    return statistics;
}

} // namespace core

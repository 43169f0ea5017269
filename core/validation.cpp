#include "core/validation.h"

#include <tessela/density.h>

#include <cmath>
#include <string>

namespace core {
namespace {

QString expectedParameter(tessela::FeatureParameter parameter)
{
    return QStringLiteral("expected ") + QString::fromStdString(tessela::parameter_range(parameter));
}

bool within(double value, double lowest, double highest)
{
    return std::isfinite(value) && value >= lowest && value <= highest;
}

} // namespace

QString expectation(ChoiceField field)
{
    switch (field) {
    case ChoiceField::Seeds:
        return QStringLiteral("expected %1 to %2 seeds, or none for all regions")
            .arg(limits::FewestSeeds)
            .arg(limits::MostSeeds);
    case ChoiceField::FisherZ:
        return QStringLiteral("applies to %1 and %2 only")
            .arg(measureName(Measure::Correlation), measureName(Measure::PartialCorrelation));
    case ChoiceField::WindowLength:
        return QStringLiteral("expected a whole number of volumes from %1 to %2")
            .arg(limits::FewestWindowVolumes)
            .arg(limits::MostWindowVolumes);
    case ChoiceField::WindowStep:
        return QStringLiteral("expected a whole number of volumes from %1 to %2")
            .arg(limits::FewestWindowStep)
            .arg(limits::MostWindowVolumes);
    case ChoiceField::Densities:
        return QStringLiteral("expected fractions of the possible connections with 0 < from <= to <= 1 and a step "
                              "above 0 (0.05 is 5 %)");
    case ChoiceField::Resolution:
        return expectedParameter(tessela::UsesResolution);
    case ChoiceField::FeatureSeed:
        return expectedParameter(tessela::UsesSeed);
    case ChoiceField::Randomisations:
        return expectedParameter(tessela::UsesRandomisations);
    case ChoiceField::Threshold:
        return QStringLiteral("expected a primary threshold on |t| above 0, such as 3");
    case ChoiceField::Alpha:
        return QStringLiteral("expected a family-wise error level between 0 and 1, such as 0.05");
    case ChoiceField::FdrQ:
        return QStringLiteral("expected a false-discovery level between 0 and 1, such as 0.05");
    case ChoiceField::Permutations:
        return QStringLiteral("expected a whole number of permutations from %1 to %2, such as 5000")
            .arg(limits::FewestPermutations)
            .arg(limits::MostPermutations);
    case ChoiceField::PermutationSeed:
        return QStringLiteral("expected a whole number from 0 to 2^53");
    case ChoiceField::Groups:
        return QStringLiteral("expected two groups of at least %1 subjects each").arg(limits::FewestGroupSubjects);
    }
    return QString();
}

QString fieldLabel(ChoiceField field)
{
    switch (field) {
    case ChoiceField::Seeds:
        return QStringLiteral("seeds");
    case ChoiceField::FisherZ:
        return QStringLiteral("Fisher's z");
    case ChoiceField::WindowLength:
        return QStringLiteral("window length");
    case ChoiceField::WindowStep:
        return QStringLiteral("window step");
    case ChoiceField::Densities:
        return QStringLiteral("densities");
    case ChoiceField::Resolution:
        return QStringLiteral("modularity resolution");
    case ChoiceField::FeatureSeed:
        return QStringLiteral("feature seed");
    case ChoiceField::Randomisations:
        return QStringLiteral("randomisations");
    case ChoiceField::Threshold:
        return QStringLiteral("primary threshold");
    case ChoiceField::Alpha:
        return QStringLiteral("alpha");
    case ChoiceField::FdrQ:
        return QStringLiteral("false-discovery level");
    case ChoiceField::Permutations:
        return QStringLiteral("permutations");
    case ChoiceField::PermutationSeed:
        return QStringLiteral("permutation seed");
    case ChoiceField::Groups:
        return QStringLiteral("groups");
    }
    return QString();
}

QVector<ChoiceProblem> validate(const AnalysisChoice &choice)
{
    QVector<ChoiceProblem> problems;
    const int seeds = choice.seeds.size();
    if (choice.voxelRegion < 0 && seeds > 0 && (seeds < limits::FewestSeeds || seeds > limits::MostSeeds))
        problems.append({ChoiceField::Seeds, QStringLiteral("%1 seeds listed; list %2 to %3, or leave them out for "
                                                            "all regions")
                                                 .arg(seeds)
                                                 .arg(limits::FewestSeeds)
                                                 .arg(limits::MostSeeds)});
    if (choice.fisherZ && !measureTakesFisherZ(choice.measure))
        problems.append({ChoiceField::FisherZ, expectation(ChoiceField::FisherZ)});
    if (choice.scope == Scope::Windows) {
        if (!within(choice.windows.length, limits::FewestWindowVolumes, limits::MostWindowVolumes))
            problems.append({ChoiceField::WindowLength, expectation(ChoiceField::WindowLength)});
        if (!within(choice.windows.step, limits::FewestWindowStep, limits::MostWindowVolumes))
            problems.append({ChoiceField::WindowStep, expectation(ChoiceField::WindowStep)});
    }
    return problems;
}

QVector<ChoiceProblem> validate(const FeatureChoice &choice)
{
    QVector<ChoiceProblem> problems;
    if (choice.densitySweep) {
        std::string why;
        const DensityRange &range = choice.densities;
        if (tessela::density::steps(range.from, range.to, range.step, why).empty())
            problems.append({ChoiceField::Densities,
                             QString::fromStdString(why)
                                 + QStringLiteral(" (fractions of the possible connections: 0.05 is 5 %)")});
    }
    const struct
    {
        tessela::FeatureParameter parameter;
        ChoiceField field;
    } parameters[] = {{tessela::UsesResolution, ChoiceField::Resolution},
                      {tessela::UsesSeed, ChoiceField::FeatureSeed},
                      {tessela::UsesRandomisations, ChoiceField::Randomisations}};
    for (const auto &entry : parameters) {
        if (!tessela::parameter_in_range(choice.parameters, entry.parameter))
            problems.append({entry.field, expectation(entry.field)});
    }
    return problems;
}

QVector<ChoiceProblem> validate(const GroupStatisticsParameters &parameters)
{
    QVector<ChoiceProblem> problems;
    const auto check = [&](bool good, ChoiceField field) {
        if (!good)
            problems.append({field, expectation(field)});
    };
    check(std::isfinite(parameters.threshold) && parameters.threshold > 0, ChoiceField::Threshold);
    check(std::isfinite(parameters.alpha) && parameters.alpha > 0 && parameters.alpha < 1, ChoiceField::Alpha);
    check(std::isfinite(parameters.fdrQ) && parameters.fdrQ > 0 && parameters.fdrQ < 1, ChoiceField::FdrQ);
    check(parameters.permutations >= limits::FewestPermutations && parameters.permutations <= limits::MostPermutations,
          ChoiceField::Permutations);
    check(parameters.seed >= 0 && parameters.seed <= limits::MostPermutationSeed, ChoiceField::PermutationSeed);
    return problems;
}

QVector<ChoiceProblem> validateGroups(const QStringList &groups, const QVector<int> &sizes)
{
    static_assert(limits::FewestGroupSubjects == 2, "the message below says two");
    QVector<ChoiceProblem> problems;
    if (groups.size() != 2) {
        problems.append({ChoiceField::Groups, QStringLiteral("%1 group%2 (%3); the two-sample tests compare exactly "
                                                             "two groups")
                                                  .arg(groups.size())
                                                  .arg(groups.size() == 1 ? QString() : QStringLiteral("s"))
                                                  .arg(groups.join(QStringLiteral(", ")))});
        return problems;
    }
    for (int g = 0; g < groups.size(); ++g) {
        const int size = sizes.value(g);
        if (size < limits::FewestGroupSubjects)
            problems.append({ChoiceField::Groups, QStringLiteral("group \"%1\" has %2 subject%3; each group needs at "
                                                                 "least two")
                                                      .arg(groups.at(g))
                                                      .arg(size)
                                                      .arg(size == 1 ? QString() : QStringLiteral("s"))});
    }
    return problems;
}

Error firstProblem(const QVector<ChoiceProblem> &problems)
{
    if (problems.isEmpty())
        return Error();
    QString label = fieldLabel(problems.first().field);
    label[0] = label.at(0).toUpper();
    return Error::plain(QStringLiteral("%1: %2.").arg(label, problems.first().reason));
}

} // namespace core

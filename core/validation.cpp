/*
 * Checks the settings of an analysis before it runs and puts each fault into words. The validate
 * functions collect problems, each a field with a reason, and go on after a fault so that a caller
 * can show several at once. Most reasons come from expectation, which builds its text largely from
 * the same limits that the checks compare with. firstProblem turns such a list into a single
 * error, with the field's label in front. Nothing is changed or corrected here, and an empty list
 * means that no problem was found.
 */
#include "core/validation.h"

#include <tessela/density.h>

#include <cmath>
#include <limits>
#include <string>

namespace core {
namespace {

// The range text comes from tessela, as does the parameter_in_range check in validate, so the
// bounds are not repeated here.
QString expectedParameter(tessela::FeatureParameter parameter)
{
    return QStringLiteral("expected ") + QString::fromStdString(tessela::parameter_range(parameter));
}

// Both ends count as inside, and NaN or an infinity is outside. Callers that must refuse the lower
// end add their own test for it.
bool within(double value, double lowest, double highest)
{
    return std::isfinite(value) && value >= lowest && value <= highest;
}

} // namespace

// Gives the general rule for a field, without the value that broke it. Some checks word their own
// reasons instead, where counts or a clash between two settings say more.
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
        // The step has its own lowest value but shares its highest with the window length, as in
        // validate.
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
        return QStringLiteral("expected a primary threshold above 0 (on |t|, or on F for an F contrast), such as 3");
    case ChoiceField::Alpha:
        return QStringLiteral("expected a family-wise error level between 0 and 1, such as 0.05");
    case ChoiceField::FdrQ:
        return QStringLiteral("expected a false-discovery level between 0 and 1, such as 0.05");
    case ChoiceField::Permutations:
        return QStringLiteral("expected a whole number of permutations from %1 to %2, such as 5000")
            .arg(limits::FewestPermutations)
            .arg(limits::MostPermutations);
    case ChoiceField::PermutationSeed:
        // The upper bound is written out here, while validate compares with
        // limits::MostPermutationSeed. A change to that limit needs a change to this text.
        return QStringLiteral("expected a whole number from 0 to 2^53");
    case ChoiceField::Groups:
        return QStringLiteral("expected two groups of at least %1 subjects each").arg(limits::FewestGroupSubjects);
    case ChoiceField::Design:
        return QStringLiteral("expected more subjects than design columns, and at most %1 columns")
            .arg(limits::MostDesignColumns);
    case ChoiceField::Contrasts:
        return QStringLiteral("expected 1 to %1 contrasts").arg(limits::MostContrasts);
    case ChoiceField::Conditions:
        return QStringLiteral("expected at least %1 conditions and %2 participants with results of each")
            .arg(limits::FewestConditions)
            .arg(limits::FewestParticipants);
    // validate gives this reason for a negative or non-finite cut-off. A cut-off of 0 passes
    // there, as it stands for none.
    case ChoiceField::HighPass:
        return QStringLiteral("expected a cut-off above 0 Hz, such as 0.01");
    case ChoiceField::LowPass:
        return QStringLiteral("expected a cut-off above 0 Hz, such as 0.1");
    case ChoiceField::Filter:
        return QStringLiteral("a Butterworth filter needs a high-pass cut-off, a low-pass cut-off or both");
    case ChoiceField::FilterOrder:
        return QStringLiteral("expected a whole number from %1 to %2")
            .arg(limits::FewestFilterOrder)
            .arg(limits::MostFilterOrder);
    // The % in "50%" is followed by a quote and not a digit, so arg() leaves it alone and fills
    // only %1.
    case ChoiceField::CompCorCount:
        return QStringLiteral("expected a whole number of components from 1 to %1, \"all\" or \"50%\"")
            .arg(limits::MostCompCorComponents);
    case ChoiceField::FdThreshold:
        return QStringLiteral("expected a framewise displacement from 0 (none) to %1 mm, such as 0.5")
            .arg(limits::MostFdThresholdMm);
    case ChoiceField::DvarsThreshold:
        return QStringLiteral("expected a standardised DVARS from 0 (none) to %1, such as 1.5")
            .arg(limits::MostDvarsThreshold);
    case ChoiceField::CensorBefore:
    case ChoiceField::CensorAfter:
        return QStringLiteral("expected a whole number of volumes from 0 to %1").arg(limits::MostNeighbours);
    // This field stands for the censoring option minSegment, so its text speaks of the shortest
    // run of kept volumes.
    case ChoiceField::Scrub:
        return QStringLiteral("expected a whole number of volumes from 0 to %1: the shortest run of kept volumes")
            .arg(limits::MostSegmentVolumes);
    case ChoiceField::MaxCensoredShare:
        return QStringLiteral("expected a share above 0 and at most 1, such as 0.5");
    case ChoiceField::HeadRadius:
        return QStringLiteral("expected a radius above 0 and at most %1 mm, such as 50").arg(limits::MostHeadRadiusMm);
    }
    // Reached only by a value that none of the cases names. A new field needs a case both here and
    // in fieldLabel.
    return QString();
}

// The labels are written as they would stand inside a sentence; firstProblem raises the first
// letter. It does so by index, so a label must not be empty.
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
    case ChoiceField::Design:
        return QStringLiteral("design");
    case ChoiceField::Contrasts:
        return QStringLiteral("contrasts");
    case ChoiceField::Conditions:
        return QStringLiteral("conditions");
    case ChoiceField::HighPass:
        return QStringLiteral("high-pass cut-off");
    case ChoiceField::LowPass:
        return QStringLiteral("low-pass cut-off");
    case ChoiceField::Filter:
        return QStringLiteral("filter");
    case ChoiceField::FilterOrder:
        return QStringLiteral("filter order");
    case ChoiceField::CompCorCount:
        return QStringLiteral("CompCor components");
    case ChoiceField::FdThreshold:
        return QStringLiteral("FD threshold");
    case ChoiceField::DvarsThreshold:
        return QStringLiteral("standardised DVARS threshold");
    case ChoiceField::CensorBefore:
        return QStringLiteral("volumes censored before");
    case ChoiceField::CensorAfter:
        return QStringLiteral("volumes censored after");
    case ChoiceField::Scrub:
        return QStringLiteral("shortest kept segment");
    case ChoiceField::MaxCensoredShare:
        return QStringLiteral("largest censored share");
    case ChoiceField::HeadRadius:
        return QStringLiteral("head radius");
    }
    return QString();
}

// Settings that the choice does not use are passed over: window values count only in the Windows
// scope, and the number of seeds only when no voxel region is set.
QVector<ChoiceProblem> validate(const AnalysisChoice &choice)
{
    QVector<ChoiceProblem> problems;
    const int seeds = choice.seeds.size();
    // A voxelRegion of 0 or more switches this check off. An empty list is allowed and means all
    // regions, so the lower limit applies only once at least one seed is listed.
    if (choice.voxelRegion < 0 && seeds > 0 && (seeds < limits::FewestSeeds || seeds > limits::MostSeeds))
        problems.append({ChoiceField::Seeds, QStringLiteral("%1 seeds listed; list %2 to %3, or leave them out for "
                                                            "all regions")
                                                 .arg(seeds)
                                                 .arg(limits::FewestSeeds)
                                                 .arg(limits::MostSeeds)});
    if (choice.fisherZ && !measureTakesFisherZ(choice.measure))
        problems.append({ChoiceField::FisherZ, expectation(ChoiceField::FisherZ)});
    // Length and step are checked apart and both may be reported. They are not compared with each
    // other.
    if (choice.scope == Scope::Windows) {
        if (!within(choice.windows.length, limits::FewestWindowVolumes, limits::MostWindowVolumes))
            problems.append({ChoiceField::WindowLength, expectation(ChoiceField::WindowLength)});
        if (!within(choice.windows.step, limits::FewestWindowStep, limits::MostWindowVolumes))
            problems.append({ChoiceField::WindowStep, expectation(ChoiceField::WindowStep)});
    }
    return problems;
}

// The density range is looked at only when a sweep is asked for, but the three feature parameters
// below are checked in any case.
QVector<ChoiceProblem> validate(const FeatureChoice &choice)
{
    QVector<ChoiceProblem> problems;
    if (choice.densitySweep) {
        std::string why;
        const DensityRange &range = choice.densities;
        // An empty list of steps is the sign of a range that cannot be used. `why` then goes into
        // the reason, followed by a hint for users who typed percentages: 5 % has to be given as
        // 0.05.
        if (tessela::density::steps(range.from, range.to, range.step, why).empty())
            problems.append({ChoiceField::Densities,
                             QString::fromStdString(why)
                                 + QStringLiteral(" (fractions of the possible connections: 0.05 is 5 %)")});
    }
    // Pairs each tessela parameter with the field it is reported under. A further parameter needs
    // a row here and a case in expectation and fieldLabel.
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

// Runs all five checks whatever the earlier ones found, and reports them in this order.
QVector<ChoiceProblem> validate(const GroupStatisticsParameters &parameters)
{
    QVector<ChoiceProblem> problems;
    // Adds the field's standard reason when the condition is false. The conditions passed in
    // therefore say what is right, not what is wrong.
    const auto check = [&](bool good, ChoiceField field) {
        if (!good)
            problems.append({field, expectation(field)});
    };
    // There is no upper bound, so the test for a finite value is what keeps infinity out.
    check(std::isfinite(parameters.threshold) && parameters.threshold > 0, ChoiceField::Threshold);
    // Both ends are excluded, unlike in within(): 0 and 1 are refused and 0.05 passes.
    check(std::isfinite(parameters.alpha) && parameters.alpha > 0 && parameters.alpha < 1, ChoiceField::Alpha);
    check(std::isfinite(parameters.fdrQ) && parameters.fdrQ > 0 && parameters.fdrQ < 1, ChoiceField::FdrQ);
    // Both limits are themselves allowed.
    check(parameters.permutations >= limits::FewestPermutations && parameters.permutations <= limits::MostPermutations,
          ChoiceField::Permutations);
    check(parameters.seed >= 0 && parameters.seed <= limits::MostPermutationSeed, ChoiceField::PermutationSeed);
    return problems;
}

// Checks the filter, then CompCor, then censoring. Besides the range of each value it looks for
// settings that clash or have no effect without another one, and those get a reason of their own.
QVector<ChoiceProblem> validate(const denoise::DenoiseOptions &options)
{
    QVector<ChoiceProblem> problems;
    const auto check = [&](bool good, ChoiceField field) {
        if (!good)
            problems.append({field, expectation(field)});
    };
    // The counterpart of within() for int options, with both ends included.
    const auto whole = [](int value, int lowest, int highest) { return value >= lowest && value <= highest; };
    // A cut-off of 0 is none.
    check(within(options.highPassHz, 0, std::numeric_limits<double>::max()), ChoiceField::HighPass);
    // The largest double as upper bound lets through any finite value from 0 up, so only negative
    // and non-finite cut-offs are reported.
    check(within(options.lowPassHz, 0, std::numeric_limits<double>::max()), ChoiceField::LowPass);
    // Applies only when both cut-offs are set, since 0 means none. A high-pass of 0.01 with a
    // low-pass of 0.1 passes; 0.1 with 0.08 leaves no band and is refused, as are two equal
    // values. The problem is filed under the high-pass field alone.
    if (options.highPassHz > 0 && options.lowPassHz > 0 && options.highPassHz >= options.lowPassHz)
        problems.append({ChoiceField::HighPass, QStringLiteral("a band-pass needs the high-pass cut-off below the "
                                                               "low-pass cut-off")});
    // Only the Butterworth kind is held to options.filters(); with another kind the condition is
    // true at once.
    check(options.filter != denoise::FilterKind::Butterworth || options.filters(), ChoiceField::Filter);
    // The order is checked whatever the kind of filter, so it must be in range even when no
    // cut-off is set.
    check(whole(options.filterOrder, limits::FewestFilterOrder, limits::MostFilterOrder), ChoiceField::FilterOrder);

    const denoise::Strategy &strategy = options.strategy;
    // -1 is a special value that passes beside the range from 1 up; 0 is refused.
    check(strategy.compcorCount == -1 || whole(strategy.compcorCount, 1, limits::MostCompCorComponents),
          ChoiceField::CompCorCount);
    // With CompCor off, a count or a variance setting would have nothing to act on. The count must
    // then be -1: a count of 5 is in range above but is reported here, and a count of 0 gets both
    // reasons.
    if (strategy.compcor == denoise::CompCor::None && (strategy.compcorCount != -1 || strategy.compcorVariance))
        problems.append({ChoiceField::CompCorCount, QStringLiteral("applies to CompCor only; choose CompCor "
                                                                   "components too")});

    const denoise::Censoring &censoring = options.censoring;
    check(within(censoring.fdThreshold, 0, limits::MostFdThresholdMm), ChoiceField::FdThreshold);
    check(within(censoring.dvarsThreshold, 0, limits::MostDvarsThreshold), ChoiceField::DvarsThreshold);
    // The three volume counts share the lower bound 0 and the same dependence on censoring, and
    // differ only in their upper limit and field.
    const struct
    {
        int value;
        int most;
        ChoiceField field;
    } volumes[] = {{censoring.before, limits::MostNeighbours, ChoiceField::CensorBefore},
                   {censoring.after, limits::MostNeighbours, ChoiceField::CensorAfter},
                   {censoring.minSegment, limits::MostSegmentVolumes, ChoiceField::Scrub}};
    for (const auto &entry : volumes) {
        // The range comes first, so an entry gets at most one reason. A count in range but above 0
        // still needs censoring to be on: `before` = 2 without any censoring is reported, while 0
        // passes either way.
        if (!whole(entry.value, 0, entry.most))
            problems.append({entry.field, expectation(entry.field)});
        else if (entry.value > 0 && !censoring.any())
            problems.append({entry.field, QStringLiteral("applies to censoring only; give an FD threshold or a "
                                                         "standardised DVARS threshold too")});
    }
    // within() would accept 0, so the second test shuts the lower end. A share of 1 passes and 0
    // does not.
    check(within(censoring.maxShare, 0, 1) && censoring.maxShare > 0, ChoiceField::MaxCensoredShare);
    // The radius is shut at 0 in the same way, while its upper limit is allowed.
    check(within(censoring.headRadiusMm, 0, limits::MostHeadRadiusMm) && censoring.headRadiusMm > 0,
          ChoiceField::HeadRadius);
    return problems;
}

// `sizes` runs parallel to `groups`: sizes[g] is the number of subjects in groups[g].
QVector<ChoiceProblem> validateGroups(const QStringList &groups, const QVector<int> &sizes)
{
    // Stops the build if the limit changes, because the word "two" in the message is fixed text
    // and would no longer match the check.
    static_assert(limits::FewestGroupSubjects == 2, "the message below says two");
    QVector<ChoiceProblem> problems;
    // With the wrong number of groups the sizes are not looked at, and this is the only problem
    // returned. The message lists the names found, such as "3 groups (a, b, c)".
    if (groups.size() != 2) {
        problems.append({ChoiceField::Groups, QStringLiteral("%1 group%2 (%3); the two-sample tests compare exactly "
                                                             "two groups")
                                                  .arg(groups.size())
                                                  .arg(groups.size() == 1 ? QString() : QStringLiteral("s"))
                                                  .arg(groups.join(QStringLiteral(", ")))});
        return problems;
    }
    for (int g = 0; g < groups.size(); ++g) {
        // value() gives 0 when `sizes` has no entry for the group, so a missing size is reported
        // as 0 subjects instead of reading past the end.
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

// Checks the counts alone and not the contents of the design. The design and the contrasts are
// judged apart, so both can be reported.
QVector<ChoiceProblem> validateModel(int subjects, int columns, int contrasts)
{
    QVector<ChoiceProblem> problems;
    // A column count out of range is reported by itself; only a valid count is compared with the
    // subjects. The fit needs at least one subject more than columns: 5 columns with 5 subjects
    // are refused, with 6 they pass.
    if (columns < 1 || columns > limits::MostDesignColumns)
        problems.append({ChoiceField::Design, QStringLiteral("the design has %1 columns; a design has 1 to %2")
                                                  .arg(columns)
                                                  .arg(limits::MostDesignColumns)});
    else if (subjects <= columns)
        problems.append({ChoiceField::Design, QStringLiteral("the design has %1 column%2 for %3 subject%4; a fit needs "
                                                             "more subjects than columns")
                                                  .arg(columns)
                                                  .arg(columns == 1 ? QString() : QStringLiteral("s"))
                                                  .arg(subjects)
                                                  .arg(subjects == 1 ? QString() : QStringLiteral("s"))});
    // The standard reason is put behind the count that was given, so the range is worded in one
    // place.
    if (contrasts < 1 || contrasts > limits::MostContrasts)
        problems.append({ChoiceField::Contrasts, QStringLiteral("%1 contrasts; %2")
                                                     .arg(contrasts)
                                                     .arg(expectation(ChoiceField::Contrasts))});
    return problems;
}

// The counterpart of validateModel for conditions within participants.
QVector<ChoiceProblem> validateWithin(int conditions, int participants, int contrasts)
{
    QVector<ChoiceProblem> problems;
    // Either count being too low gives one shared problem that states both, so the reader can see
    // which one falls short.
    if (conditions < limits::FewestConditions || participants < limits::FewestParticipants)
        problems.append({ChoiceField::Conditions, QStringLiteral("%1 condition%2 and %3 participant%4; %5")
                                                      .arg(conditions)
                                                      .arg(conditions == 1 ? QString() : QStringLiteral("s"))
                                                      .arg(participants)
                                                      .arg(participants == 1 ? QString() : QStringLiteral("s"))
                                                      .arg(expectation(ChoiceField::Conditions))});
    if (contrasts < 1 || contrasts > limits::MostContrasts)
        problems.append({ChoiceField::Contrasts, QStringLiteral("%1 contrasts; %2")
                                                     .arg(contrasts)
                                                     .arg(expectation(ChoiceField::Contrasts))});
    return problems;
}

// Only the first entry is used, so the order of the checks in the validate functions decides which
// fault is shown. An alpha of 1 gives "Alpha: expected a family-wise error level between 0 and 1,
// such as 0.05."
Error firstProblem(const QVector<ChoiceProblem> &problems)
{
    // An Error that is not set tells the caller that there was no problem.
    if (problems.isEmpty())
        return Error();
    QString label = fieldLabel(problems.first().field);
    // Raises the first letter only, so "high-pass cut-off" becomes "High-pass cut-off" and
    // capitals further on stay. The reason gets its full stop below and should not bring one.
    label[0] = label.at(0).toUpper();
    return Error::plain(QStringLiteral("%1: %2.").arg(label, problems.first().reason));
}

} // namespace core

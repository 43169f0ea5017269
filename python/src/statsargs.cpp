// Python.h first: the core's headers bring Qt's "slots" keyword, which it uses as a name.
#include <pybind11/pybind11.h>

#include "python/src/statsargs.h"

#include "python/src/convert.h"

#include "core/choices.h"

#include <algorithm>
#include <limits>

namespace pyweft {
namespace {

namespace gs = tessela::groupstats;

// The Python argument of each of the core's fields.
const char *argumentOf(core::ChoiceField field)
{
    // A field without a case of its own is reported as "groups", so a new core field needs a case
    // here unless that is the argument meant.
    switch (field) {
    case core::ChoiceField::Threshold:
        return "threshold";
    case core::ChoiceField::Alpha:
        return "alpha";
    case core::ChoiceField::FdrQ:
        return "fdr_q";
    case core::ChoiceField::Permutations:
        return "permutations";
    case core::ChoiceField::PermutationSeed:
        return "seed";
    case core::ChoiceField::Resolution:
        return "resolution";
    case core::ChoiceField::FeatureSeed:
        return "feature_seed";
    case core::ChoiceField::Randomisations:
        return "randomisations";
    case core::ChoiceField::Design:
        return "design";
    case core::ChoiceField::Contrasts:
        return "contrasts";
    case core::ChoiceField::Conditions:
        return "conditions";
    default:
        return "groups";
    }
}

} // namespace

// Compares the whole word, case included, so "Both" is refused. Each one-sided tail has two
// accepted spellings that give the same value.
gs::Tail tailNamed(const std::string &tail)
{
    if (tail == "both")
        return gs::Tail::Both;
    if (tail == "first_greater" || tail == "positive")
        return gs::Tail::FirstGreater;
    if (tail == "second_greater" || tail == "negative")
        return gs::Tail::SecondGreater;
    throw InputError("tail: expected \"both\", \"positive\" (\"first_greater\") or \"negative\" (\"second_greater\"), "
                     "got \"" + tail + "\"");
}

// Exact, case-sensitive match like tailNamed(); an empty or unknown word throws InputError instead
// of falling back to "automatic".
core::ModelExchange exchangeNamed(const std::string &name)
{
    if (name == "automatic")
        return core::ModelExchange::Automatic;
    if (name == "permutations")
        return core::ModelExchange::Permutations;
    if (name == "sign_flips")
        return core::ModelExchange::SignFlips;
    throw InputError("exchange: expected \"automatic\", \"permutations\" or \"sign_flips\", got \"" + name + "\"");
}

// Turns a problem found by the core into an InputError that starts with the Python argument: one
// on FdrQ reads "fdr_q: " and then the core's reason. It never returns, so callers need no branch
// after it.
void refuse(const core::ChoiceProblem &problem)
{
    throw InputError(std::string(argumentOf(problem.field)) + ": " + toStd(problem.reason));
}

core::GroupStatisticsParameters statisticsParameters(double threshold, long long permutations, long long seed,
                                                     double alpha, double fdrQ, const std::string &tail)
{
    core::GroupStatisticsParameters p;
    p.threshold = threshold;
    // Narrowed by clamping, since a plain cast could wrap a bad count into a plausible one:
    // 4294967297 would become 1. Here it becomes 2147483647, and -5 becomes -1, so a negative
    // count is still negative when core::validate() sees it.
    p.permutations = int(std::clamp<long long>(permutations, -1, std::numeric_limits<int>::max()));
    p.seed = seed;
    p.alpha = alpha;
    p.fdrQ = fdrQ;
    // Throws on an unknown word, so a bad tail is reported before any numeric problem.
    p.tail = tailNamed(tail);
    const QVector<core::ChoiceProblem> problems = core::validate(p);
    // Only the first problem is reported; the caller meets the next one after correcting it.
    if (!problems.isEmpty())
        refuse(problems.first());
    return p;
}

FeatureArguments featureArguments(const std::vector<std::string> &features, double resolution, long long featureSeed,
                                  long long randomisations)
{
    core::FeatureChoice choice;
    for (const std::string &name : features) {
        const tessela::Feature *feature = tessela::findFeature(name);
        if (!feature)
            throw InputError("features: no graph feature \"" + name + "\"; weftmap.graph.table() lists them");
        if (feature->kind == tessela::FeatureKind::PerLevel)
            throw InputError("features: " + name + " has one value per degree level, which differ from subject to "
                             "subject; it is not tested");
        // The table's key is stored, not the caller's spelling; a feature given twice is appended
        // twice.
        choice.features.append(QString::fromLatin1(feature->key));
    }
    // Checked before the cast to unsigned, which would hide the error from core::validate(): with
    // 32 bits, -1 would turn into 4294967295 and 4294967296 into 0.
    if (featureSeed < 0 || featureSeed > (long long)std::numeric_limits<unsigned>::max())
        refuse({core::ChoiceField::FeatureSeed, core::expectation(core::ChoiceField::FeatureSeed)});
    choice.parameters.resolution = resolution;
    choice.parameters.seed = unsigned(featureSeed);
    choice.parameters.randomisations = int(std::clamp<long long>(randomisations, -1, std::numeric_limits<int>::max()));
    const QVector<core::ChoiceProblem> problems = core::validate(choice);
    if (!problems.isEmpty())
        refuse(problems.first());
    return {choice.features, choice.parameters};
}

} // namespace pyweft

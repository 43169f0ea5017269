#pragma once

#include "core/groupmodel.h"
#include "core/groupstatistics.h"
#include "core/validation.h"

#include <tessela/features.h>

#include <QStringList>

#include <string>
#include <vector>

// The arguments the group tests share, checked by the core's rules
// (core/validation.h) and refused with the Python argument's name.
namespace pyweft {

// "both", "first_greater" / "positive", "second_greater" / "negative".
tessela::groupstats::Tail tailNamed(const std::string &tail);

// "automatic", "permutations", "sign_flips".
core::ModelExchange exchangeNamed(const std::string &name);

[[noreturn]] void refuse(const core::ChoiceProblem &problem);

core::GroupStatisticsParameters statisticsParameters(double threshold, long long permutations, long long seed,
                                                     double alpha, double fdrQ, const std::string &tail);

// Graph features to test (names or keys of the feature table; those per
// degree level refused) and the parameters of those that read them.
struct FeatureArguments
{
    QStringList keys;
    tessela::FeatureParameters parameters;
};
FeatureArguments featureArguments(const std::vector<std::string> &features, double resolution, long long featureSeed,
                                  long long randomisations);

} // namespace pyweft

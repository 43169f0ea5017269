/*
 * Turns the analysis arguments of the Python calls into the core's types. Names are looked up
 * among the core's own, and limits and combinations are tested by filling a core::AnalysisChoice
 * and passing it to core::validate, so no rule of the core is repeated here. A bad value ends in
 * an InputError whose text begins with the Python argument's name.
 */
#include "python/src/choices.h"

#include "python/src/convert.h"

#include "core/validation.h"

namespace pyweft {
namespace {

// The Python spelling of the core's names: "partial correlation".
std::string spoken(const QString &name)
{
    // QString::replace edits its own object, so it works on a copy.
    return toStd(QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')));
}

std::string spokenList(const QStringList &names)
{
    std::string list;
    for (int i = 0; i < names.size(); ++i)
        list += (i ? ", " : "") + ("\"" + spoken(names.at(i)) + "\"");
    return list;
}

std::string given(const py::object &value)
{
    // The repr keeps quotes, so the text "1" and the number 1 look different in a message.
    return py::repr(value);
}

} // namespace

EstimatorChoice estimatorChoice(const std::string &kind, const py::object &shrinkage, bool fisherZ)
{
    EstimatorChoice choice;
    // The reverse of `spoken`: with spaces turned into underscores, both spellings of a name find
    // the same measure.
    const std::optional<core::Measure> measure =
        core::measureNamed(toQString(kind).replace(QLatin1Char(' '), QLatin1Char('_')));
    if (!measure)
        throw InputError("kind: expected one of " + spokenList(core::measureNames()) + ", got \"" + kind + "\"");
    choice.measure = *measure;
    bool ledoitWolf = false;
    // The optional says whether the name is known, the bool inside it whether shrinkage is on. A
    // value that is not a str is never looked up and gets the same error as an unknown name.
    if (!shrinkage.is_none()) {
        const std::optional<bool> named =
            py::isinstance<py::str>(shrinkage) ? core::shrinkageNamed(toQString(py::str(shrinkage))) : std::nullopt;
        if (!named)
            throw InputError("shrinkage: expected None or \"ledoit_wolf\", got " + given(shrinkage));
        ledoitWolf = *named;
    }
    core::AnalysisChoice analysis;
    analysis.measure = choice.measure;
    analysis.fisherZ = fisherZ;
    // Only the measure and fisherZ are set, the rest keeps its defaults, so a problem found here
    // is reported as fisher_z's.
    const QVector<core::ChoiceProblem> problems = core::validate(analysis);
    if (!problems.isEmpty())
        throw InputError("fisher_z: " + toStd(problems.first().reason) + ", not to " +
                         spoken(core::measureName(choice.measure)));
    switch (choice.measure) {
    case core::Measure::Correlation:
        choice.options.measure = estimators::SegmentMeasure::Correlation;
        break;
    case core::Measure::PartialCorrelation:
        choice.options.measure = estimators::SegmentMeasure::PartialCorrelation;
        break;
    // Both estimate a covariance; callers tell them apart by choice.measure, which stays Tangent.
    case core::Measure::Covariance:
    case core::Measure::Tangent:
        choice.options.measure = estimators::SegmentMeasure::Covariance;
        break;
    }
    choice.options.ledoitWolf = ledoitWolf;
    choice.options.fisherZ = fisherZ;
    return choice;
}

estimators::Taper taperChoice(const py::object &taper)
{
    if (taper.is_none())
        return estimators::Taper::None;
    const std::optional<estimators::Taper> named =
        py::isinstance<py::str>(taper) ? core::taperNamed(toQString(py::str(taper))) : std::nullopt;
    if (!named)
        throw InputError("taper: expected None or \"hamming\", got " + given(taper));
    return *named;
}

void checkWindows(int window, int step, int volumes)
{
    core::AnalysisChoice analysis;
    analysis.scope = core::Scope::Windows;
    analysis.windows.length = window;
    analysis.windows.step = step;
    // The first problem throws, so later ones are not reported.
    for (const core::ChoiceProblem &problem : core::validate(analysis)) {
        const char *argument = problem.field == core::ChoiceField::WindowStep ? "step" : "window";
        throw InputError(std::string(argument) + ": " + toStd(problem.reason) + ", got " +
                         std::to_string(problem.field == core::ChoiceField::WindowStep ? step : window));
    }
    // A window as long as the run passes: 200 of 200 volumes is one window, 201 is refused.
    if (window > volumes)
        throw InputError("window: " + std::to_string(window) + " volumes is longer than the run (" +
                         std::to_string(volumes) + " volumes)");
}

} // namespace pyweft

/*
 * Turns the JSON keys of "denoise" into DenoiseOptions and back, and writes a finished plan as a
 * JSON record. The name tables serve both directions, so a value is read and written under one
 * spelling. Reading fills a local copy in steps, the preset, then single keys, then the checks
 * across keys, and gathers problems instead of stopping at the first. Writing mirrors the reader's
 * rules: what the reader would refuse is left out, and under a named strategy several "none" or 0
 * values are spelled out.
 */
#include "core/denoisekeys.h"

#include "core/denoise/strategy.h"

#include <QJsonArray>

#include <cmath>

namespace core::denoise {
namespace {

// One spelling and the value it stands for; the tables below are arrays of these, searched from
// the front.
template <typename E>
struct Named
{
    const char *name;
    E value;
};

// StrategyName::None has no entry, so "none" is refused as a strategy and strategyName(None) comes
// out empty. Leaving the key out is how no strategy is chosen.
const Named<StrategyName> StrategyTable[] = {{"simple", StrategyName::Simple},
                                             {"scrubbing", StrategyName::Scrubbing},
                                             {"compcor", StrategyName::CompCor},
                                             {"aroma", StrategyName::Aroma},
                                             {"36p", StrategyName::P36}};
// "none" is an entry here, so a key can switch off one part of a preset: "36p" with
// "global_signal": "none" keeps the motion and wm_csf parts.
const Named<Expansion> ExpansionTable[] = {{"none", Expansion::None},
                                           {"basic", Expansion::Basic},
                                           {"derivatives", Expansion::Derivatives},
                                           {"power2", Expansion::Power2},
                                           {"full", Expansion::Full}};
const Named<CompCor> CompCorTable[] = {{"none", CompCor::None},
                                       {"anat", CompCor::Anat},
                                       {"anat_separated", CompCor::AnatSeparated},
                                       {"temporal", CompCor::Temporal},
                                       {"combined", CompCor::Combined}};
const Named<Aroma> AromaTable[] = {{"none", Aroma::None}, {"full", Aroma::Full}, {"basic", Aroma::Basic}};
const Named<FilterKind> FilterTable[] = {{"cosine", FilterKind::Cosine}, {"butterworth", FilterKind::Butterworth}};

template <typename E, std::size_t N>
QStringList namesOf(const Named<E> (&table)[N])
{
    QStringList names;
    for (const Named<E> &entry : table)
        names.append(QLatin1String(entry.name));
    return names;
}

// Gives an empty string for a value without an entry, so a new enumerator needs its row in the
// table before it can be written.
template <typename E, std::size_t N>
QString nameOf(const Named<E> (&table)[N], E value)
{
    for (const Named<E> &entry : table) {
        if (entry.value == value)
            return QLatin1String(entry.name);
    }
    return QString();
}

// The match is exact, case included. On false *value is left as it was, and readDenoiseKeys relies
// on that to keep a preset's value when a name is unknown.
template <typename E, std::size_t N>
bool valueOf(const Named<E> (&table)[N], const QString &name, E *value)
{
    for (const Named<E> &entry : table) {
        if (name == QLatin1String(entry.name)) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

// For the aroma table this reads: expected one of "none", "full", "basic".
QString oneOf(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted.append(QLatin1Char('"') + n + QLatin1Char('"'));
    return QStringLiteral("expected one of ") + quoted.join(QStringLiteral(", "));
}

// The keys the reader accepts, in the order the message for an unknown key lists them. A key
// handled in readDenoiseKeys but absent here would be reported as unknown even though its value is
// read.
const QStringList Keys{QStringLiteral("confounds"),        QStringLiteral("detrend"),
                       QStringLiteral("high_pass_hz"),     QStringLiteral("low_pass_hz"),
                       QStringLiteral("filter"),           QStringLiteral("filter_order"),
                       QStringLiteral("strategy"),         QStringLiteral("motion"),
                       QStringLiteral("wm_csf"),           QStringLiteral("global_signal"),
                       QStringLiteral("compcor"),          QStringLiteral("n_compcor"),
                       QStringLiteral("aroma"),            QStringLiteral("non_steady_state"),
                       QStringLiteral("fd_threshold"),     QStringLiteral("std_dvars_threshold"),
                       QStringLiteral("censor_before"),    QStringLiteral("censor_after"),
                       QStringLiteral("scrub"),            QStringLiteral("max_censored_share"),
                       QStringLiteral("head_radius_mm")};

// Ties the fields that validate() reports on to their keys. The number readers in readDenoiseKeys
// also find their key through this table, so a new numeric field needs its row here.
const struct
{
    ChoiceField field;
    const char *key;
} FieldKeys[] = {{ChoiceField::HighPass, "high_pass_hz"},
                 {ChoiceField::LowPass, "low_pass_hz"},
                 {ChoiceField::Filter, "filter"},
                 {ChoiceField::FilterOrder, "filter_order"},
                 {ChoiceField::CompCorCount, "n_compcor"},
                 {ChoiceField::FdThreshold, "fd_threshold"},
                 {ChoiceField::DvarsThreshold, "std_dvars_threshold"},
                 {ChoiceField::CensorBefore, "censor_before"},
                 {ChoiceField::CensorAfter, "censor_after"},
                 {ChoiceField::Scrub, "scrub"},
                 {ChoiceField::MaxCensoredShare, "max_censored_share"},
                 {ChoiceField::HeadRadius, "head_radius_mm"}};

} // namespace

QString denoiseKey(ChoiceField field)
{
    for (const auto &entry : FieldKeys) {
        if (entry.field == field)
            return QLatin1String(entry.key);
    }
    return QString();
}

QStringList strategyNames()
{
    return namesOf(StrategyTable);
}

QString strategyName(StrategyName name)
{
    return nameOf(StrategyTable, name);
}

bool strategyNamed(const QString &name, StrategyName *out)
{
    return valueOf(StrategyTable, name, out);
}

// The stages depend on their order: the preset comes before the keys that change it, "filter"
// before the check of "filter_order", and validate() last, on the combined result. A bad key
// leaves its field at the default or preset value and reading goes on, so one call reports
// problems from several keys.
QVector<KeyProblem> readDenoiseKeys(const QJsonObject &object, DenoiseOptions *options)
{
    QVector<KeyProblem> problems;
    DenoiseOptions chosen;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Only the spelling is judged here. An unknown key adds a problem, which is enough to keep
        // *options from being set, but the known keys are still checked.
        if (!Keys.contains(it.key()))
            problems.append({it.key(), QStringLiteral("unknown key; \"denoise\" takes %1").arg(Keys.join(QStringLiteral(", ")))});
    }
    const auto has = [&](const char *key) { return object.contains(QLatin1String(key)); };
    const auto value = [&](const char *key) { return object.value(QLatin1String(key)); };

    // The preset first, so that the other keys change it whatever their order.
    if (has("strategy")) {
        StrategyName name = StrategyName::None;
        if (!value("strategy").isString() || !strategyNamed(value("strategy").toString(), &name)) {
            problems.append({QStringLiteral("strategy"), oneOf(strategyNames())});
        } else {
            // The preset replaces these two members whole and touches nothing else: the cut-offs,
            // the filter, the trend and the confound list come from their own keys or defaults.
            chosen.strategy = presetStrategy(name);
            chosen.censoring = presetCensoring(name);
        }
    }
    // Reads a key whose value is a word from one of the tables. The table is taken by reference so
    // that it stays an array and valueOf can deduce its length; an absent key leaves *out alone.
    const auto named = [&](const char *key, auto &table, auto *out) {
        if (!has(key))
            return;
        if (!value(key).isString() || !valueOf(table, value(key).toString(), out))
            problems.append({QLatin1String(key), oneOf(namesOf(table))});
    };
    named("motion", ExpansionTable, &chosen.strategy.motion);
    named("wm_csf", ExpansionTable, &chosen.strategy.wmCsf);
    named("global_signal", ExpansionTable, &chosen.strategy.globalSignal);
    named("compcor", CompCorTable, &chosen.strategy.compcor);
    named("aroma", AromaTable, &chosen.strategy.aroma);
    named("filter", FilterTable, &chosen.filter);

    const auto boolean = [&](const char *key, bool *out) {
        if (!has(key))
            return;
        if (!value(key).isBool())
            problems.append({QLatin1String(key), QStringLiteral("expected true or false")});
        else
            *out = value(key).toBool();
    };
    boolean("detrend", &chosen.detrend);
    boolean("non_steady_state", &chosen.strategy.nonSteadyState);

    // The kinds here, the ranges by the core: a value of the wrong kind gets
    // the words of its field's range. A key given is never "none", so a
    // cut-off, a share or a radius of 0 is refused here too.
    QVector<ChoiceField> wrongKind;
    // The NaN fallback makes a value that is no number fail the checks: the string "0.1" is
    // refused, the number 0.1 taken. With positive set, 0 and negative numbers are refused as
    // well; otherwise they are stored, and validate() judges them.
    const auto number = [&](ChoiceField field, bool positive, double *out) {
        const QString key = denoiseKey(field);
        if (!object.contains(key))
            return;
        const QJsonValue given = object.value(key);
        const double v = given.toDouble(std::nan(""));
        if (!given.isDouble() || !std::isfinite(v) || (positive && !(v > 0)))
            wrongKind.append(field);
        else
            *out = v;
    };
    // A JSON number has no integer type, so wholeness is tested by value: 3.0 is taken as 3, while
    // 2.5 is refused. The bound of 1e9 keeps the conversion to int in range, and its negated form
    // also catches NaN.
    const auto whole = [&](ChoiceField field, int *out) {
        const QString key = denoiseKey(field);
        if (!object.contains(key))
            return;
        const QJsonValue given = object.value(key);
        const double v = given.toDouble(std::nan(""));
        if (!given.isDouble() || !(std::fabs(v) < 1e9) || v != std::floor(v))
            wrongKind.append(field);
        else
            *out = int(v);
    };
    number(ChoiceField::HighPass, true, &chosen.highPassHz);
    number(ChoiceField::LowPass, true, &chosen.lowPassHz);
    whole(ChoiceField::FilterOrder, &chosen.filterOrder);
    // The two thresholds may be 0, unlike the cut-offs, so that a key can turn off what a preset
    // turned on: "scrubbing" with "fd_threshold": 0 censors by DVARS alone.
    number(ChoiceField::FdThreshold, false, &chosen.censoring.fdThreshold);
    number(ChoiceField::DvarsThreshold, false, &chosen.censoring.dvarsThreshold);
    whole(ChoiceField::CensorBefore, &chosen.censoring.before);
    whole(ChoiceField::CensorAfter, &chosen.censoring.after);
    whole(ChoiceField::Scrub, &chosen.censoring.minSegment);
    number(ChoiceField::MaxCensoredShare, true, &chosen.censoring.maxShare);
    number(ChoiceField::HeadRadius, true, &chosen.censoring.headRadiusMm);

    // This key takes two words besides a number, so whole() does not fit it.
    if (has("n_compcor")) {
        const QJsonValue n = value("n_compcor");
        const double v = n.toDouble(-1);
        if (n.isString() && n.toString() == QLatin1String("all")) {
            // A count of -1 stands for all components, the form denoiseKeys writes back as "all".
            // The variance rule has to be cleared too, since a preset may have set it and
            // denoiseKeys looks at it first.
            chosen.strategy.compcorCount = -1;
            chosen.strategy.compcorVariance = false;
        } else if (n.isString() && n.toString() == QLatin1String("50%")) {
            // The count is left as it is: denoiseKeys does not look at it while the variance rule
            // is set.
            chosen.strategy.compcorVariance = true;
        } else if (n.isDouble() && std::fabs(v) < 1e9 && v == std::floor(v) && v != -1) {
            chosen.strategy.compcorCount = int(v);
            chosen.strategy.compcorVariance = false;
        } else {
            wrongKind.append(ChoiceField::CompCorCount);
        }
    }
    // Added only now, after the problems of the named and true-or-false keys, with the same words
    // a value out of range gets.
    for (const ChoiceField field : qAsConst(wrongKind))
        problems.append({denoiseKey(field), expectation(field)});

    if (has("confounds")) {
        if (!value("confounds").isArray()) {
            problems.append({QStringLiteral("confounds"), QStringLiteral("expected a list of confound column names or "
                                                                         "patterns")});
        } else {
            const QJsonArray names = value("confounds").toArray();
            for (int i = 0; i < names.size(); ++i) {
                const QString name = names.at(i).toString();
                const QString key = QStringLiteral("confounds[%1]").arg(i);
                // Trimming serves the test for blank names only; the name is stored with its
                // spaces. Duplicates are compared as text: in ["csf", "csf"] the second is
                // reported at confounds[1], but "trans_*" beside "trans_x" passes here.
                if (!names.at(i).isString() || name.trimmed().isEmpty())
                    problems.append({key, QStringLiteral("expected a column name or a pattern such as \"trans_*\"")});
                else if (chosen.confounds.contains(name))
                    problems.append({key, QStringLiteral("\"%1\" is listed twice").arg(name)});
                else
                    chosen.confounds.append(name);
            }
        }
    }
    // Asks for the key's presence, not its value, since the order has a value in the options
    // whether or not it was given.
    if (has("filter_order") && chosen.filter != FilterKind::Butterworth)
        problems.append({QStringLiteral("filter_order"), QStringLiteral("applies to \"filter\": \"butterworth\" only")});
    // A field of the wrong kind still holds its default or preset value in chosen, so a complaint
    // about it would concern a number the user never wrote. Such fields are skipped, as they
    // already have their problem.
    for (const ChoiceProblem &problem : validate(chosen)) {
        if (!wrongKind.contains(problem.field))
            problems.append({denoiseKey(problem.field), problem.reason});
    }
    // With a single problem the caller's options stay untouched, though chosen may already hold
    // many valid keys.
    if (problems.isEmpty())
        *options = chosen;
    return problems;
}

// The result has to pass through readDenoiseKeys again, which explains the conditions: some values
// can be expressed only by leaving their key out, others must be written to override a preset.
QJsonObject denoiseKeys(const DenoiseOptions &options)
{
    QJsonObject object;
    object.insert(QStringLiteral("confounds"), QJsonArray::fromStringList(options.confounds));
    object.insert(QStringLiteral("detrend"), options.detrend);
    // A cut-off of 0 means none and is left out, because the reader refuses 0 for these keys.
    if (options.highPassHz > 0)
        object.insert(QStringLiteral("high_pass_hz"), options.highPassHz);
    if (options.lowPassHz > 0)
        object.insert(QStringLiteral("low_pass_hz"), options.lowPassHz);
    // The order goes with the filter's name only, as the reader refuses "filter_order" beside the
    // cosine filter.
    if (options.filter != FilterKind::Cosine) {
        object.insert(QStringLiteral("filter"), nameOf(FilterTable, options.filter));
        object.insert(QStringLiteral("filter_order"), options.filterOrder);
    }
    const Strategy &s = options.strategy;
    // Written out in full, so that a record says what was done whatever the
    // presets become.
    if (s.name != StrategyName::None)
        object.insert(QStringLiteral("strategy"), strategyName(s.name));
    // Under a strategy "none" is written too. For "36p" with the global signal turned off, leaving
    // the key out would bring back the preset's "full" on reading.
    const auto expansion = [&](const char *key, Expansion e) {
        if (e != Expansion::None || s.name != StrategyName::None)
            object.insert(QLatin1String(key), nameOf(ExpansionTable, e));
    };
    expansion("motion", s.motion);
    expansion("wm_csf", s.wmCsf);
    expansion("global_signal", s.globalSignal);
    if (s.compcor != CompCor::None) {
        object.insert(QStringLiteral("compcor"), nameOf(CompCorTable, s.compcor));
        // Tested before the count, which may hold any leftover value while the variance rule is
        // set.
        if (s.compcorVariance)
            object.insert(QStringLiteral("n_compcor"), QStringLiteral("50%"));
        else if (s.compcorCount < 0)
            object.insert(QStringLiteral("n_compcor"), QStringLiteral("all"));
        else
            object.insert(QStringLiteral("n_compcor"), s.compcorCount);
    }
    if (s.aroma != Aroma::None)
        object.insert(QStringLiteral("aroma"), nameOf(AromaTable, s.aroma));
    if (s.nonSteadyState || s.name != StrategyName::None)
        object.insert(QStringLiteral("non_steady_state"), s.nonSteadyState);
    const Censoring &c = options.censoring;
    // As with the expansions, a 0 is written under a strategy: without it, "scrubbing" with its FD
    // threshold turned off would read back as 0.2.
    if (c.fdThreshold > 0 || s.name != StrategyName::None)
        object.insert(QStringLiteral("fd_threshold"), c.fdThreshold);
    if (c.dvarsThreshold > 0 || s.name != StrategyName::None)
        object.insert(QStringLiteral("std_dvars_threshold"), c.dvarsThreshold);
    if (c.any()) {
        object.insert(QStringLiteral("censor_before"), c.before);
        object.insert(QStringLiteral("censor_after"), c.after);
        object.insert(QStringLiteral("scrub"), c.minSegment);
    }
    if (c.maxShare < 1)
        object.insert(QStringLiteral("max_censored_share"), c.maxShare);
    if (c.headRadiusMm != 50)
        object.insert(QStringLiteral("head_radius_mm"), c.headRadiusMm);
    return object;
}

// Takes what was done from the plan, such as its columns, cut-offs and censored volumes, and uses
// the options for the strategy's name and for deciding which entries apply.
QJsonObject describePlan(const Plan &plan, const DenoiseOptions &options)
{
    QJsonObject record{{QStringLiteral("confounds"), QJsonArray::fromStringList(plan.columns)},
                       {QStringLiteral("detrend"), plan.detrend},
                       {QStringLiteral("cosines"), plan.cosines}};
    if (plan.highPassHz > 0)
        record.insert(QStringLiteral("high_pass_hz"), plan.highPassHz);
    if (plan.lowPassHz > 0)
        record.insert(QStringLiteral("low_pass_hz"), plan.lowPassHz);
    if (options.filters())
        record.insert(QStringLiteral("repetition_time"), plan.repetitionTime);
    // The plan's filter sections decide, not options.filter, so the Butterworth filter is recorded
    // only when the plan really holds one.
    if (!plan.sections.empty()) {
        record.insert(QStringLiteral("filter"), QStringLiteral("butterworth"));
        record.insert(QStringLiteral("filter_order"), plan.filterOrder);
    }
    if (options.strategy.name != StrategyName::None)
        record.insert(QStringLiteral("strategy"), strategyName(options.strategy.name));
    // The second condition covers volumes the plan censors although options.censoring asks for
    // nothing.
    if (options.censoring.any() || plan.censored > 0) {
        QJsonArray censored;
        for (int t = 0; t < plan.volumes; ++t) {
            // Volumes are counted from 0 in kept and from 1 in the record: zeros at indices 0 and
            // 3 give [1, 4]. kept must hold an entry for each of plan.volumes.
            if (!plan.kept[std::size_t(t)])
                censored.append(t + 1);
        }
        record.insert(QStringLiteral("censored_volumes"), censored);
        record.insert(QStringLiteral("censored"), plan.censored);
        record.insert(QStringLiteral("censored_share"), plan.censoredShare);
        record.insert(QStringLiteral("excluded"), plan.excluded);
    }
    // Left out when no FD threshold is set, as FD then decided nothing about censoring.
    if (!plan.fdSource.isEmpty() && options.censoring.fdThreshold > 0)
        record.insert(QStringLiteral("fd_source"), plan.fdSource);
    return record;
}

} // namespace core::denoise

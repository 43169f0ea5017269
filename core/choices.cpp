/*
 * Translates the analysis choices between values, integer codes and names, and picks the function
 * that computes a measure. Each table holds the rows of one choice, and the templates search it by
 * value, code or name; the public lookups only say which table to use. Going from a value to its
 * code or name falls back to the first row, whereas going from a code or name gives an empty
 * optional when nothing matches.
 */
#include "core/choices.h"

namespace core {
namespace {

// Each choice once: its value, its profile code and its name.
template <typename Choice>
struct Row
{
    Choice choice;
    int code;
    const char *name;
};

// Profiles store the codes and study files the names, so changing either breaks what is already
// saved; a new measure needs a code of its own. Codes start at 1, so measureFromCode(0) gives no
// value.
const Row<Measure> Measures[] = {{Measure::Correlation, 1, "correlation"},
                                 {Measure::PartialCorrelation, 2, "partial_correlation"},
                                 {Measure::Covariance, 3, "covariance"},
                                 {Measure::Tangent, 4, "tangent"}};
const Row<MatrixValues> Values[] = {{MatrixValues::Absolute, 0, "absolute"},
                                    {MatrixValues::Positive, 1, "positive"},
                                    {MatrixValues::Negative, 2, "negative"}};
const Row<bool> Shrinkages[] = {{false, 0, "none"}, {true, 1, "ledoit_wolf"}};
const Row<estimators::Taper> Tapers[] = {{estimators::Taper::None, 0, "none"},
                                         {estimators::Taper::Hamming, 1, "hamming"}};

// Returns the first match as a pointer into the table, which lives as long as the program, or
// null.
template <typename Choice, std::size_t N, typename Match>
const Row<Choice> *find(const Row<Choice> (&rows)[N], Match match)
{
    for (const Row<Choice> &row : rows) {
        if (match(row))
            return &row;
    }
    return nullptr;
}

// The order of the rows matters here: a value without a row gets the first one, so an unlisted
// Measure would read as "correlation", code 1.
template <typename Choice, std::size_t N>
const Row<Choice> &rowOf(const Row<Choice> (&rows)[N], Choice choice)
{
    const Row<Choice> *row = find(rows, [choice](const Row<Choice> &r) { return r.choice == choice; });
    return row ? *row : rows[0];
}

template <typename Choice, std::size_t N>
std::optional<Choice> byCode(const Row<Choice> (&rows)[N], int code)
{
    const Row<Choice> *row = find(rows, [code](const Row<Choice> &r) { return r.code == code; });
    return row ? std::optional<Choice>(row->choice) : std::nullopt;
}

// The comparison is exact, case included: "Tangent" gives no value.
template <typename Choice, std::size_t N>
std::optional<Choice> byName(const Row<Choice> (&rows)[N], const QString &name)
{
    const Row<Choice> *row = find(rows, [&name](const Row<Choice> &r) { return name == QLatin1String(r.name); });
    return row ? std::optional<Choice>(row->choice) : std::nullopt;
}

// The names come in table order, so reordering rows also reorders the lists callers get.
template <typename Choice, std::size_t N>
QStringList names(const Row<Choice> (&rows)[N])
{
    QStringList list;
    for (const Row<Choice> &row : rows)
        list.append(QString::fromLatin1(row.name));
    return list;
}

} // namespace

int measureCode(Measure measure)
{
    return rowOf(Measures, measure).code;
}

std::optional<Measure> measureFromCode(int code)
{
    return byCode(Measures, code);
}

int valuesCode(MatrixValues values)
{
    return rowOf(Values, values).code;
}

std::optional<MatrixValues> valuesFromCode(int code)
{
    return byCode(Values, code);
}

QString measureName(Measure measure)
{
    return QString::fromLatin1(rowOf(Measures, measure).name);
}

std::optional<Measure> measureNamed(const QString &name)
{
    return byName(Measures, name);
}

QStringList measureNames()
{
    return names(Measures);
}

QString valuesName(MatrixValues values)
{
    return QString::fromLatin1(rowOf(Values, values).name);
}

std::optional<MatrixValues> valuesNamed(const QString &name)
{
    return byName(Values, name);
}

QStringList valuesNames()
{
    return names(Values);
}

QString shrinkageName(bool ledoitWolf)
{
    return QString::fromLatin1(rowOf(Shrinkages, ledoitWolf).name);
}

// Test the optional before its content: "none" gives an optional holding false, an unknown name an
// empty one.
std::optional<bool> shrinkageNamed(const QString &name)
{
    return byName(Shrinkages, name);
}

QStringList shrinkageNames()
{
    return names(Shrinkages);
}

QString taperName(estimators::Taper taper)
{
    return QString::fromLatin1(rowOf(Tapers, taper).name);
}

std::optional<estimators::Taper> taperNamed(const QString &name)
{
    return byName(Tapers, name);
}

QStringList taperNames()
{
    return names(Tapers);
}

bool measureTakesFisherZ(Measure measure)
{
    return measure == Measure::Correlation || measure == Measure::PartialCorrelation;
}

MeasureFunction measureFunction(Measure measure)
{
    switch (measure) {
    case Measure::Correlation:
        return [](const Eigen::MatrixXd &series) { return computeCorrelation(series); };
    case Measure::PartialCorrelation:
        return [](const Eigen::MatrixXd &series) { return computePartialCorrelation(series); };
    // Tangent gets only its per-segment half here; the mapping at the group's geometric mean needs
    // all segments, so the returned function cannot do it.
    case Measure::Covariance:
    case Measure::Tangent:
        return [](const Eigen::MatrixXd &series) { return computeCovariance(series); };
    }
    return MeasureFunction();
}

} // namespace core

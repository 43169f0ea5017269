#include "core/denoise/strategy.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace core::denoise {
namespace {

QString expansionName(Expansion expansion)
{
    switch (expansion) {
    case Expansion::None:
        return QStringLiteral("none");
    case Expansion::Basic:
        return QStringLiteral("basic");
    case Expansion::Derivatives:
        return QStringLiteral("derivatives");
    case Expansion::Power2:
        return QStringLiteral("power2");
    case Expansion::Full:
        return QStringLiteral("full");
    }
    return QString();
}

// fMRIPrep's expansions of a base column, in the order it writes them.
QStringList expanded(const QStringList &bases, Expansion expansion)
{
    QStringList names;
    if (expansion == Expansion::None)
        return names;
    for (const QString &base : bases) {
        names.append(base);
        if (expansion == Expansion::Derivatives || expansion == Expansion::Full)
            names.append(base + QStringLiteral("_derivative1"));
        if (expansion == Expansion::Power2 || expansion == Expansion::Full)
            names.append(base + QStringLiteral("_power2"));
        if (expansion == Expansion::Full)
            names.append(base + QStringLiteral("_derivative1_power2"));
    }
    return names;
}

// The table's columns "<prefix>NN", in the order of their numbers.
QStringList numbered(const ConfoundTable &table, const QString &prefix)
{
    const QRegularExpression pattern(QStringLiteral("^%1(\\d+)$").arg(QRegularExpression::escape(prefix)));
    QVector<QPair<int, QString>> found;
    for (const QString &column : table.columns) {
        const QRegularExpressionMatch match = pattern.match(column);
        if (match.hasMatch())
            found.append({match.captured(1).toInt(), column});
    }
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto &entry : found)
        names.append(entry.second);
    return names;
}

core::Result<QStringList> compcorFamily(const ConfoundTable &table, const QString &prefix, const Strategy &strategy,
                                        const QString &metadataFile, const QJsonObject &metadata)
{
    const QStringList all = numbered(table, prefix);
    if (all.isEmpty())
        return core::Error::inFile(table.file, QStringLiteral("has no %1* column, which CompCor needs").arg(prefix));
    if (strategy.compcorVariance) {
        QStringList chosen;
        for (const QString &name : all) {
            const QJsonValue entry = metadata.value(name);
            const QJsonValue cumulative = entry.toObject().value(QLatin1String("CumulativeVarianceExplained"));
            if (!cumulative.isDouble())
                return core::Error::inFile(metadataFile, QStringLiteral("gives no \"CumulativeVarianceExplained\" for "
                                                                        "column \"%1\", which the 50 %% variance rule "
                                                                        "of CompCor needs")
                                                             .arg(name));
            chosen.append(name);
            if (cumulative.toDouble() >= 0.5)
                break;
        }
        return chosen;
    }
    if (strategy.compcorCount < 0)
        return all;
    if (strategy.compcorCount > all.size())
        return core::Error::inFile(table.file, QStringLiteral("has %1 %2* column%3; CompCor asks for %4")
                                                   .arg(all.size())
                                                   .arg(prefix)
                                                   .arg(all.size() == 1 ? QString() : QStringLiteral("s"))
                                                   .arg(strategy.compcorCount));
    return QStringList(all.mid(0, strategy.compcorCount));
}

} // namespace

Strategy presetStrategy(StrategyName name)
{
    Strategy s;
    s.name = name;
    s.nonSteadyState = name != StrategyName::None;
    switch (name) {
    case StrategyName::None:
        break;
    case StrategyName::Simple:
        s.motion = Expansion::Full;
        s.wmCsf = Expansion::Basic;
        break;
    case StrategyName::Scrubbing:
        s.motion = Expansion::Full;
        s.wmCsf = Expansion::Full;
        break;
    case StrategyName::CompCor:
        s.motion = Expansion::Full;
        s.compcor = CompCor::Anat;
        break;
    case StrategyName::Aroma:
        s.wmCsf = Expansion::Basic;
        s.aroma = Aroma::Full;
        break;
    case StrategyName::P36:
        s.motion = Expansion::Full;
        s.wmCsf = Expansion::Full;
        s.globalSignal = Expansion::Full;
        break;
    }
    return s;
}

Censoring presetCensoring(StrategyName name)
{
    Censoring c;
    if (name == StrategyName::Scrubbing) {
        c.fdThreshold = 0.2;
        c.dvarsThreshold = 3;
        c.minSegment = 5;
    }
    return c;
}

core::Result<QStringList> strategyColumns(const ConfoundTable &table, const Strategy &strategy)
{
    QStringList wanted;
    const auto need = [&](const QStringList &names, const QString &why) -> core::Error {
        for (const QString &name : names) {
            if (!table.columns.contains(name))
                return core::Error::inFile(table.file, QStringLiteral("needs column \"%1\" (%2), which the file lacks")
                                                           .arg(name, why));
            wanted.append(name);
        }
        return core::Error();
    };
    const QStringList motion{QStringLiteral("trans_x"), QStringLiteral("trans_y"), QStringLiteral("trans_z"),
                             QStringLiteral("rot_x"),   QStringLiteral("rot_y"),   QStringLiteral("rot_z")};
    if (core::Error e = need(expanded(motion, strategy.motion),
                             QStringLiteral("motion %1").arg(expansionName(strategy.motion)));
        e.isSet())
        return e;
    if (core::Error e = need(expanded({QStringLiteral("white_matter"), QStringLiteral("csf")}, strategy.wmCsf),
                             QStringLiteral("wm_csf %1").arg(expansionName(strategy.wmCsf)));
        e.isSet())
        return e;
    if (core::Error e = need(expanded({QStringLiteral("global_signal")}, strategy.globalSignal),
                             QStringLiteral("global_signal %1").arg(expansionName(strategy.globalSignal)));
        e.isSet())
        return e;

    if (strategy.compcor != CompCor::None) {
        QJsonObject metadata;
        const QString metadataFile = confoundsSidecarPath(table.file);
        if (strategy.compcorVariance) {
            core::Result<QJsonObject> read = readConfoundsSidecar(table.file);
            if (!read) {
                core::Error why = read.error();
                why.reason += QStringLiteral("; the 50 % variance rule of CompCor reads it");
                return why;
            }
            metadata = read.value();
        }
        QStringList prefixes;
        switch (strategy.compcor) {
        case CompCor::None:
            break;
        case CompCor::Anat:
            prefixes = QStringList{QStringLiteral("a_comp_cor_")};
            break;
        case CompCor::AnatSeparated:
            prefixes = QStringList{QStringLiteral("w_comp_cor_"), QStringLiteral("c_comp_cor_")};
            break;
        case CompCor::Temporal:
            prefixes = QStringList{QStringLiteral("t_comp_cor_")};
            break;
        case CompCor::Combined:
            prefixes = QStringList{QStringLiteral("a_comp_cor_"), QStringLiteral("t_comp_cor_")};
            break;
        }
        for (const QString &prefix : prefixes) {
            core::Result<QStringList> family = compcorFamily(table, prefix, strategy, metadataFile, metadata);
            if (!family)
                return family.error();
            wanted += family.value();
        }
    }
    if (strategy.aroma == Aroma::Basic) {
        const QStringList noise = numbered(table, QStringLiteral("aroma_motion_"));
        if (noise.isEmpty())
            return core::Error::inFile(table.file, QStringLiteral("has no aroma_motion_* column, which aroma basic "
                                                                  "needs"));
        wanted += noise;
    }
    // In the table's order, each once, as explicit columns are.
    const QSet<QString> set(wanted.cbegin(), wanted.cend());
    QStringList ordered;
    for (const QString &column : table.columns) {
        if (set.contains(column))
            ordered.append(column);
    }
    return ordered;
}

QVector<int> nonSteadyStateVolumes(const ConfoundTable &table)
{
    QVector<int> volumes;
    const QStringList columns = numbered(table, QStringLiteral("non_steady_state_outlier"));
    QStringList all = columns;
    all += numbered(table, QStringLiteral("non_steady_state_outlier_"));
    for (const QString &name : all) {
        const int c = table.columns.indexOf(name);
        for (int t = 0; t < table.values.rows(); ++t) {
            const double v = table.values(t, c);
            if (std::isfinite(v) && v != 0 && !volumes.contains(t))
                volumes.append(t);
        }
    }
    std::sort(volumes.begin(), volumes.end());
    return volumes;
}

} // namespace core::denoise

/*
 * Builds the file names of the CSV exports. The callers first strip the chosen file with baseName,
 * then pass that base to one of the three composers, which clean the region or condition part
 * themselves but take the base as it is.
 */
#include "results/exportnames.h"

namespace exportnames {

QString safePart(const QString &name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
        // Each refused character becomes one underscore, so the length stays the same: "a/b:c"
        // gives "a_b_c". Two different names can therefore end up equal.
        safe.append(control || refused.contains(c) ? QLatin1Char('_') : c);
    }
    return safe;
}

QString baseName(const QString &chosenFile)
{
    QString base = chosenFile;
    base.remove(QStringLiteral(".csv"), Qt::CaseSensitive);
    return base;
}

QString timeSeriesFile(const QString &base, const QString &region)
{
    return base + QLatin1Char('_') + safePart(region) + QStringLiteral(".csv");
}

QString intervalMatrixFile(const QString &base, int interval, const QString &condition)
{
    return base + QLatin1Char('_') + QString::number(interval) + QLatin1Char('_')
           + safePart(condition) + QStringLiteral(".csv");
}

QString matrixFile(const QString &base)
{
    return base + QStringLiteral(".csv");
}

} // namespace exportnames

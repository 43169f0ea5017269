/*
 * Builds the file names of the CSV exports from a chosen base and from condition or region names.
 * Those names pass through safePart before they are joined to the base, which is used as it
 * stands, folder included. Region names are also cut to a byte budget in seriesFile, which
 * timeSeriesFile and timeSeriesFiles share, so one name and a list follow the same pattern.
 */
#include "core/exportnames.h"

#include <QFileInfo>
#include <QSet>

namespace exportnames {

// Different names can come out equal: "a/b" and "a:b" both give "a_b", so timeSeriesFiles compares
// finished file names, not regions.
QString safePart(const QString &name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
        safe.append(control || refused.contains(c) ? QLatin1Char('_') : c);
    }
    return safe;
}

QString baseName(const QString &chosenFile)
{
    const QString suffix = QStringLiteral(".csv");
    return chosenFile.endsWith(suffix, Qt::CaseSensitive) ? chosenFile.chopped(suffix.size()) : chosenFile;
}

// With maxBytes 4, "aé€" gives "aé": 1 and 2 bytes fit, and the 3 of "€" would make 6. A limit of
// zero or less gives an empty text.
QString cutToUtf8(const QString &text, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const ushort unit = text.at(i).unicode();
        // A lone surrogate is counted as the 3-byte replacement it may become.
        const int size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

namespace {

// base + "_" + the safe region, cut to leave room for suffix, + suffix + ".csv".
QString seriesFile(const QString &base, const QString &region, const QString &suffix)
{
    const QString ending = suffix + QStringLiteral(".csv");
    // Only the last part of the path counts: for the base "out/run" without suffix this is 3 + 1 +
    // 4 = 8 bytes, which leaves 215 for the region.
    const int used = QFileInfo(base).fileName().toUtf8().size() + 1 + ending.toUtf8().size();
    return base + QLatin1Char('_') + cutToUtf8(safePart(region), MaxFileNameBytes - used) + ending;
}

} // namespace

QString timeSeriesFile(const QString &base, const QString &region)
{
    return seriesFile(base, region, QString());
}

QStringList timeSeriesFiles(const QString &base, const QStringList &regions)
{
    QStringList files;
    QSet<QString> taken; // case-folded, as some file systems ignore case
    for (int i = 0; i < regions.size(); ++i) {
        QString file = seriesFile(base, regions.at(i), QString());
        const QString index = QLatin1Char('_') + QString::number(i);
        // For the regions "A" and "a" the second becomes "a_1"; if that is taken too, "a_1_2",
        // "a_1_3" and so on are tried.
        QString suffix = index;
        for (int k = 2; taken.contains(file.toCaseFolded()); ++k) {
            file = seriesFile(base, regions.at(i), suffix);
            suffix = index + QLatin1Char('_') + QString::number(k);
        }
        taken.insert(file.toCaseFolded());
        files.append(file);
    }
    return files;
}

QString intervalMatrixFile(const QString &base, int interval, const QString &condition)
{
    return base + QLatin1Char('_') + segmentName(interval, condition) + QStringLiteral(".csv");
}

QString segmentName(int interval, const QString &condition)
{
    return QString::number(interval) + QLatin1Char('_') + safePart(condition);
}

QString matrixFile(const QString &base)
{
    return base + QStringLiteral(".csv");
}

QString regionMeansFile(const QString &base)
{
    return base + QStringLiteral("_region_means.csv");
}

} // namespace exportnames

/*
 * Builds CSV text: csvRow joins cells and ends the row with a newline, so callers simply append
 * rows, and csvNumber spells out values that are not finite.
 */
#include "core/figure/csvtext.h"

#include <cmath>

namespace figure {

QByteArray csvRow(const QStringList &cells)
{
    QByteArray out;
    for (int k = 0; k < cells.size(); ++k) {
        if (k > 0)
            out += ',';
        const QString &cell = cells.at(k);
        if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n'))
            || cell.contains(QLatin1Char('\r'))) {
            QString quoted = cell;
            // Doubling keeps an inner quote from ending the field: a"b is written as "a""b".
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out += '"' + quoted.toUtf8() + '"';
        } else {
            out += cell.toUtf8();
        }
    }
    out += '\n';
    return out;
}

QString csvNumber(double value, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(value, 'g', digits);
}

} // namespace figure

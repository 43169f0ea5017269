#pragma once

#include <QByteArray>
#include <QStringList>

// The figures' data tables as CSV: fields quoted only when they must be.
namespace figure {

QByteArray csvRow(const QStringList &cells);

// A value that reads back as the same float or double ("nan" for NaN).
QString csvNumber(double value, int digits = 9);

} // namespace figure

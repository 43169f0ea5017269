#pragma once

#include "tools/commandline/declaration.h"

#include <QString>
#include <QStringList>

#include <limits>

// The checks options and arguments use most, each saying what it expects.
namespace commandline {

// A whole number in [least, most], written in decimal digits with an
// optional sign: "expected a whole number from 1" (from least to most when
// most is given), or `expected` when given.
Check wholeNumber(qint64 least, qint64 most = std::numeric_limits<qint64>::max(), const QString &expected = {});

// One of the names, exactly: "expected one of pdf, png or svg".
Check oneOf(const QStringList &choices);

} // namespace commandline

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

// A finite number of at least `least`: "expected a number from 0".
Check number(double least);

// One of the names, exactly: "expected one of pdf, png or svg".
Check oneOf(const QStringList &choices);

// Names separated by commas, each one of the choices in any case, blanks
// around them and empty items ignored: "\"jpeg\" is not pdf, png or svg".
Check listOf(const QStringList &choices);

} // namespace commandline

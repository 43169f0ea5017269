#pragma once

#include "core/base/error.h"
#include "core/files/inputfile.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace core::bids {

// A tab-separated table with a header line, as BIDS writes events and
// confounds: every row has exactly the header's number of cells.
struct TsvTable
{
    QString file;
    QStringList columns;
    QVector<QStringList> rows;
    QVector<int> lines; // the file line (from 1) of each row, for messages

    // The column's position, or -1.
    int column(const QString &name) const { return columns.indexOf(name); }
};

// Reads a whole table, read as `kind` (core/files/inputfile.h). Blank lines
// are skipped, a carriage return before the line end and an initial
// byte-order mark do not count.
core::Result<TsvTable> readTsv(const QString &path, const inputs::Kind &kind);

// Splits text into lines without their line ends; for the readers of other
// line-based files.
QStringList textLines(const QByteArray &bytes);

// Reads a small text file whole, read as `kind`: refused unless a regular
// file within the kind's bound, or when its bytes are not UTF-8.
core::Result<QString> readTextFile(const QString &path, const inputs::Kind &kind);

// A cell as a number; false for "n/a", an empty cell or text that is not one.
bool parseNumber(const QString &cell, double *value);

} // namespace core::bids

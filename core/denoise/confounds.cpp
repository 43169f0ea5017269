/*
 * Reads a confounds table and its JSON sidecar, and resolves the user's column choices against the
 * table. readConfounds turns the cells into a numeric matrix and keeps the line of each row, so
 * that later errors can point into the file. chooseColumns works on that table, while the sidecar
 * is found from the table's path alone.
 */
#include "core/denoise/confounds.h"

#include "core/bids/tsvtable.h"
#include "core/files/inputfile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <limits>

namespace core::denoise {

core::Result<ConfoundTable> readConfounds(const QString &path)
{
    core::Result<bids::TsvTable> read = bids::readTsv(path, inputs::ConfoundsTable);
    if (!read)
        return read.error();
    const bids::TsvTable &tsv = read.value();
    ConfoundTable table;
    table.file = path;
    table.columns = tsv.columns;
    table.values.resize(tsv.rows.size(), tsv.columns.size());
    table.lines = tsv.lines;
    for (int r = 0; r < tsv.rows.size(); ++r) {
        for (int c = 0; c < tsv.columns.size(); ++c) {
            // Every row must have a cell for each column here; this relies on the table that
            // readTsv returns.
            const QString &cell = tsv.rows.at(r).at(c);
            double value = 0;
            if (cell == QLatin1String("n/a")) {
                value = std::numeric_limits<double>::quiet_NaN();
            } else if (!bids::parseNumber(cell, &value) || !std::isfinite(value)) {
                // Infinities and spelled-out NaNs are refused as well, so a NaN in the matrix can
                // only mean n/a.
                return core::Error::atLine(path, tsv.lines.at(r), QStringLiteral("column \"%1\" holds \"%2\", neither a number nor n/a")
                                                                      .arg(tsv.columns.at(c), cell));
            }
            table.values(r, c) = value;
        }
    }
    return table;
}

core::Result<QStringList> chooseColumns(const ConfoundTable &table, const QStringList &choices)
{
    // Marking columns instead of collecting names merges overlapping choices and keeps the table's
    // order: "rot_*" and then "trans_x" still give trans_x first if the table has it first.
    QVector<bool> chosen(table.columns.size(), false);
    for (const QString &choice : choices) {
        // The pattern has to cover the whole name: "trans_?" takes trans_x but not
        // trans_x_derivative1.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(choice)));
        bool matched = false;
        for (int c = 0; c < table.columns.size(); ++c) {
            const QString &column = table.columns.at(c);
            // The plain comparison lets a column whose name contains pattern characters, such as
            // brackets, be chosen by its exact name.
            if (column == choice || pattern.match(column).hasMatch()) {
                chosen[c] = true;
                matched = true;
            }
        }
        if (!matched)
            return core::Error::inFile(table.file, QStringLiteral("has no confound column \"%1\"; its columns are %2")
                                                       .arg(choice, table.columns.mid(0, 40).join(QStringLiteral(", "))
                                                                        + (table.columns.size() > 40 ? QStringLiteral(", ...") : QString())));
    }
    QStringList result;
    for (int c = 0; c < table.columns.size(); ++c) {
        if (chosen.at(c))
            result.append(table.columns.at(c));
    }
    return result;
}

QString confoundsSidecarPath(const QString &tablePath)
{
    QString path = tablePath;
    // The suffix is matched in either case and its four characters dropped; a path without it just
    // gets ".json" appended.
    if (path.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive))
        path.chop(4);
    return path + QStringLiteral(".json");
}

core::Result<QJsonObject> readConfoundsSidecar(const QString &tablePath)
{
    const QString path = confoundsSidecarPath(tablePath);
    if (!QFileInfo::exists(path))
        return core::Error::inFile(path, QStringLiteral("the confounds table's JSON sidecar is missing"));
    core::Result<QByteArray> bytes = inputs::readWhole(path, inputs::ConfoundsSidecar);
    if (!bytes)
        return bytes.error();
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.value(), &parsed);
    if (parsed.error != QJsonParseError::NoError)
        return core::Error::atByte(path, parsed.offset, QStringLiteral("is not JSON: %1").arg(parsed.errorString()));
    // An array at the top level is valid JSON, but object() would return an empty object for it,
    // as if the sidecar described nothing.
    if (!document.isObject())
        return core::Error::inFile(path, QStringLiteral("is not a JSON object"));
    return document.object();
}

} // namespace core::denoise

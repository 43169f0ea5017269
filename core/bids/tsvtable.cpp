/*
 * Turns a file's bytes into checked text, then lines, then table rows. readTsv builds on
 * readTextFile, which refuses bad bytes and uses textLines to leave plain newlines, so the later
 * split need not deal with carriage returns.
 */
#include "core/bids/tsvtable.h"

#include <QTextCodec>

namespace core::bids {

QStringList textLines(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A final newline ends the last line rather than starting another: "a\nb\n" is two lines. Only
    // one empty line is dropped, so further blank ones remain.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

core::Result<QString> readTextFile(const QString &path, const inputs::Kind &kind)
{
    const core::Result<QByteArray> read = inputs::readWhole(path, kind);
    if (!read)
        return read.error();
    const QByteArray &bytes = read.value();
    QTextCodec::ConverterState state;
    // Decoded only to count invalid bytes, since fromUtf8 would replace them silently. A zero byte
    // is valid UTF-8, hence its own test.
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || bytes.contains('\0'))
        return core::Error::inFile(path, QStringLiteral("is not UTF-8 text"));
    return textLines(bytes).join(QLatin1Char('\n'));
}

// On failure *value keeps what it held.
bool parseNumber(const QString &cell, double *value)
{
    bool ok = false;
    const double parsed = cell.trimmed().toDouble(&ok);
    if (ok)
        *value = parsed;
    return ok;
}

core::Result<TsvTable> readTsv(const QString &path, const inputs::Kind &kind)
{
    core::Result<QString> text = readTextFile(path, kind);
    if (!text)
        return text.error();
    const QStringList lines = text.value().split(QLatin1Char('\n'));
    TsvTable table;
    table.file = path;
    int lineNumber = 0;
    for (const QString &line : lines) {
        // Counted before blank lines are skipped, so the numbers in messages match the file.
        ++lineNumber;
        if (line.trimmed().isEmpty())
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        for (QString &cell : cells)
            cell = cell.trimmed();
        // The first line that is not blank becomes the header; split gives at least one cell, so
        // columns is not empty from then on.
        if (table.columns.isEmpty()) {
            table.columns = cells;
            continue;
        }
        if (cells.size() != table.columns.size())
            return core::Error::atLine(path, lineNumber,
                                       QStringLiteral("%1 cells, but the header line has %2 columns")
                                           .arg(cells.size())
                                           .arg(table.columns.size()));
        table.rows.append(cells);
        table.lines.append(lineNumber);
    }
    // Reached with no header only; a header without rows is a valid, empty table.
    if (table.columns.isEmpty())
        return core::Error::inFile(path, QStringLiteral("is empty; expected a header line of tab-separated column names"));
    return table;
}

} // namespace core::bids

/*
 * Turns matrices, feature values and distances into CSV bytes. The tables are built line by line:
 * csvLine passes each cell through csvField, joins them and ends the line, while number gives most
 * values their text. labelledTable is the common body of the node, level and labelled distance
 * tables; it takes its values column by column and turns them into rows. Only writeMatrix goes to
 * the disk, with text the graph library formats as a whole; the other functions hand their bytes
 * back to the caller.
 */
#include "core/csvwriters.h"

#include "core/files/savefile.h"

#include <algorithm>
#include <cmath>

#include <tessela/csv.h>

namespace core {
namespace {

// NaN comes out as "nan" here, so a table that wants an empty cell has to test the value before
// calling, as regionMeansCsv does.
QString number(float value)
{
    return QString::fromStdString(tessela::csv::formatValue(value));
}

// Each cell is quoted before the join, so a comma inside a label cannot pass for a separator: the
// cells a,b and c give "a,b",c. The line is UTF-8 and ends in a bare line feed.
QByteArray csvLine(const QStringList &cells)
{
    QStringList fields;
    fields.reserve(cells.size());
    for (const QString &cell : cells)
        fields.append(csvField(cell));
    return fields.join(QLatin1Char(',')).toUtf8() + '\n';
}

} // namespace

Error writeMatrix(const Eigen::MatrixXf &matrix, const QString &path)
{
    // The graph library's format, written as every file of the front ends is.
    const std::string text = tessela::csv::format(matrix);
    return saveWholeFile(path, QByteArray(text.data(), int(text.size())));
}

QString csvField(const QString &text)
{
    // trimmed() strips white space at both ends, so a difference from the text means a leading or
    // trailing blank, tabs included.
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                       || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                       || text.trimmed() != text;
    if (!quote)
        return text;
    QString escaped = text;
    // The inner quotes are doubled before the outer pair goes on; the other way round, the outer
    // pair would be doubled too. The text a"b becomes "a""b".
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

namespace {

// A header "<corner>,<columns>", then one row per label with each column's value there.
QByteArray labelledTable(const QString &corner, const QStringList &rows, const QStringList &columns,
                         const QVector<QVector<float>> &values)
{
    QByteArray text = csvLine(QStringList{corner} + columns);
    for (int r = 0; r < rows.size(); ++r) {
        QStringList row{rows.at(r)};
        // A column that ends early gives an empty cell, so the columns after it stay under their
        // headings. With columns of 3 and 2 values, the row r = 2 has a value for the first and
        // nothing for the second.
        for (const QVector<float> &column : values)
            row.append(r < column.size() ? number(column.at(r)) : QString());
        text += csvLine(row);
    }
    return text;
}

} // namespace

QByteArray labelledMatrixCsv(const QStringList &labels, const Eigen::MatrixXf &matrix)
{
    // Rows and columns are named by the same rule, so the table reads alike both ways: with two
    // labels and three nodes, the third is "3" in the header and at its row.
    const auto name = [&labels](Eigen::Index k) {
        return k < labels.size() ? labels.at(int(k)) : QString::number(k + 1);
    };
    QStringList header{QStringLiteral("node")};
    for (Eigen::Index c = 0; c < matrix.cols(); ++c)
        header.append(name(c));
    QByteArray text = csvLine(header);
    for (Eigen::Index r = 0; r < matrix.rows(); ++r) {
        QStringList row{name(r)};
        for (Eigen::Index c = 0; c < matrix.cols(); ++c)
            row.append(number(matrix(r, c)));
        text += csvLine(row);
    }
    return text;
}

QByteArray regionMeansCsv(const QStringList &regions, const Eigen::MatrixXf &seriesByRegion)
{
    QStringList header{QStringLiteral("volume")};
    for (Eigen::Index r = 0; r < seriesByRegion.rows(); ++r)
        header.append(r < regions.size() ? regions.at(int(r)) : QString::number(r + 1));
    QByteArray text = csvLine(header);
    // The matrix holds a region per row, the file a region per column, so the outer loop walks the
    // matrix's columns.
    for (Eigen::Index v = 0; v < seriesByRegion.cols(); ++v) {
        QStringList row{QString::number(v + 1)};
        for (Eigen::Index r = 0; r < seriesByRegion.rows(); ++r) {
            const float value = seriesByRegion(r, v);
            // The test is made for each value, so a single NaN inside a region's series leaves
            // just its own cell empty.
            row.append(std::isnan(value) ? QString() : number(value));
        }
        text += csvLine(row);
    }
    return text;
}

QByteArray nodeFeatureCsv(const QStringList &nodes, const QStringList &columns,
                          const QVector<QVector<float>> &values)
{
    return labelledTable(QStringLiteral("node"), nodes, columns, values);
}

QByteArray levelFeatureCsv(const QStringList &columns, const QVector<QVector<float>> &values)
{
    // The longest column sets the number of rows: columns of 3 and 5 values give the levels 0 to
    // 4, and no columns give a header alone.
    int levels = 0;
    for (const QVector<float> &column : values)
        levels = std::max(levels, int(column.size()));
    QStringList rows;
    for (int k = 0; k < levels; ++k)
        rows.append(QString::number(k));
    return labelledTable(QStringLiteral("level"), rows, columns, values);
}

QByteArray globalValuesCsv(const QStringList &names, const QStringList &columns,
                           const QVector<QVector<float>> &values)
{
    QByteArray text = csvLine(QStringList{QStringLiteral("interval")} + names);
    // The shorter of the two lists ends the table, so a row needs both a label and its values.
    // Within a row the names decide the width: missing values become empty cells, surplus ones are
    // dropped.
    for (int i = 0; i < columns.size() && i < values.size(); ++i) {
        QStringList row{columns.at(i)};
        for (int v = 0; v < names.size(); ++v)
            row.append(v < values.at(i).size() ? number(values.at(i).at(v)) : QString());
        text += csvLine(row);
    }
    return text;
}

QByteArray scalarFeatureCsv(const QString &feature, const QStringList &columns, const QVector<float> &values)
{
    QByteArray text = csvLine({QStringLiteral("interval"), feature});
    // Labels and values are paired by index up to the shorter list.
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        text += csvLine({columns.at(i), number(values.at(i))});
    return text;
}

QByteArray densitySweepCsv(const QStringList &labels, const QStringList &columns,
                           const QVector<tessela::density::Sweep> &sweeps)
{
    QByteArray text = csvLine(QStringList{QStringLiteral("interval"), QStringLiteral("density")} + labels);
    for (int c = 0; c < columns.size() && c < sweeps.size(); ++c) {
        const tessela::density::Sweep &sweep = sweeps.at(c);
        // Appends one line for the current interval. Every entry of the vector is written, so a
        // sweep needs as many values as there are labels for the cells to match the header.
        const auto row = [&](const QString &first, const Eigen::VectorXf &values) {
            QStringList cells{columns.at(c), first};
            for (Eigen::Index v = 0; v < values.size(); ++v)
                cells.append(number(values(v)));
            text += csvLine(cells);
        };
        // A sweep holds densities x values; the transpose turns one density's row into the column
        // vector that the lambda takes.
        for (std::size_t k = 0; k < sweep.densities.size(); ++k)
            row(QString::number(sweep.densities[k], 'g', 6), sweep.values.row(Eigen::Index(k)).transpose());
        // The word "auc" stands in the density column, so a reader of that column must expect one
        // cell per interval that is not a number.
        row(QStringLiteral("auc"), sweep.area);
    }
    return text;
}

QByteArray distanceCsv(const QStringList &names, const Eigen::MatrixXf &distances)
{
    QByteArray text = csvLine(names);
    for (Eigen::Index i = 0; i < distances.rows(); ++i) {
        // The rows carry no name of their own: row i belongs to the i-th name of the header, so
        // names and matrix must share one order.
        QStringList row;
        for (Eigen::Index j = 0; j < distances.cols(); ++j)
            row.append(QString::number(double(distances(i, j)), 'g', 6));
        text += csvLine(row);
    }
    return text;
}

QByteArray labelledDistanceCsv(const QStringList &names, const Eigen::MatrixXf &distances)
{
    // labelledTable reads its values by column, so the matrix is split into columns first; the
    // same names then label both sides.
    QVector<QVector<float>> columns(int(distances.cols()));
    for (Eigen::Index j = 0; j < distances.cols(); ++j) {
        for (Eigen::Index i = 0; i < distances.rows(); ++i)
            columns[int(j)].append(distances(i, j));
    }
    return labelledTable(QStringLiteral("subject"), names, names, columns);
}

} // namespace core

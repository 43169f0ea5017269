#include "core/csvwriters.h"

#include <tessela/csv.h>
#include <tessela/tessela.h>

#include <QFile>

namespace core {
namespace {

QString number(float value)
{
    return QString::fromStdString(tessela::csv::formatValue(value));
}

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
    if (!tessela::to_csv(matrix, QFile::encodeName(path).toStdString()))
        return Error::inFile(path, QStringLiteral("cannot be written"));
    return Error();
}

QString csvField(const QString &text)
{
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                       || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                       || text.trimmed() != text;
    if (!quote)
        return text;
    QString escaped = text;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QByteArray nodeFeatureCsv(const QStringList &nodes, const QStringList &columns,
                          const QVector<QVector<float>> &values)
{
    QByteArray text = csvLine(QStringList{QStringLiteral("node")} + columns);
    for (int node = 0; node < nodes.size(); ++node) {
        QStringList row{nodes.at(node)};
        for (const QVector<float> &column : values)
            row.append(node < column.size() ? number(column.at(node)) : QString());
        text += csvLine(row);
    }
    return text;
}

QByteArray scalarFeatureCsv(const QString &feature, const QStringList &columns, const QVector<float> &values)
{
    QByteArray text = csvLine({QStringLiteral("interval"), feature});
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        text += csvLine({columns.at(i), number(values.at(i))});
    return text;
}

QByteArray distanceCsv(const QStringList &names, const Eigen::MatrixXf &distances)
{
    QByteArray text = csvLine(names);
    for (Eigen::Index i = 0; i < distances.rows(); ++i) {
        QStringList row;
        for (Eigen::Index j = 0; j < distances.cols(); ++j)
            row.append(QString::number(double(distances(i, j)), 'g', 6));
        text += csvLine(row);
    }
    return text;
}

} // namespace core

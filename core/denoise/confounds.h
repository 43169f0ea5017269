#pragma once

#include "core/base/error.h"

#include <Eigen/Core>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace core::denoise {

// A confounds file as preprocessing pipelines write it: a TSV of numeric
// columns, one row per volume; "n/a" cells (the first rows of derivatives)
// are NaN here.
struct ConfoundTable
{
    QString file;
    QStringList columns;
    Eigen::MatrixXd values; // rows x columns
    QVector<int> lines;     // the file's line of each row
};

core::Result<ConfoundTable> readConfounds(const QString &path);

// The columns chosen by exact names or patterns with * and ? ("trans_*"),
// each at most once, in the order of the table. A choice that matches no
// column is an error.
core::Result<QStringList> chooseColumns(const ConfoundTable &table, const QStringList &choices);

// The JSON sidecar of a confounds table: x_desc-confounds_timeseries.json
// beside x_desc-confounds_timeseries.tsv.
QString confoundsSidecarPath(const QString &tablePath);

// Its object (fMRIPrep describes each CompCor component there); an error
// naming the sidecar when it is missing or not a JSON object.
core::Result<QJsonObject> readConfoundsSidecar(const QString &tablePath);

} // namespace core::denoise

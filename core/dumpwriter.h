#pragma once

#include <Eigen/Dense>

#include <QString>
#include <QVector>

namespace core {

// Writes the intermediate matrices of a computation as CSV files into one
// folder; does nothing when the folder is empty. Dumps are a debug aid: a file
// that cannot be written stops nothing, it is only counted.
class DumpWriter
{
public:
    explicit DumpWriter(const QString &folder = QString());

    bool enabled() const;
    QString folder() const;
    // "connectivity_ts.csv"
    void writeSeries(const Eigen::MatrixXf &series) const;
    // Matrix i goes to "correlation_mtx_<i><suffix>.csv".
    void writeMatrices(const QVector<Eigen::MatrixXf> &matrices, const QString &suffix) const;

    // Files that could not be written since the last takeLostFiles().
    int lostFiles() const;
    // The count, which starts anew.
    int takeLostFiles() const;

private:
    void write(const Eigen::MatrixXf &matrix, const QString &fileName) const;

    QString dumpFolder;
    // A tally beside the writer's value, kept by the const writing calls.
    mutable int lost = 0;
};

} // namespace core

/*
 * Saves matrices as CSV files in a debug folder. The public writing calls choose the file names
 * and pass through write(), which checks that dumping is on and counts failures.
 */
#include "core/dumpwriter.h"

#include "core/csvwriters.h"

namespace core {

DumpWriter::DumpWriter(const QString &folder)
    : dumpFolder(folder)
{
}

bool DumpWriter::enabled() const
{
    return !dumpFolder.isEmpty();
}

QString DumpWriter::folder() const
{
    return dumpFolder;
}

void DumpWriter::writeSeries(const Eigen::MatrixXf &series) const
{
    write(series, QStringLiteral("connectivity_ts.csv"));
}

void DumpWriter::writeMatrices(const QVector<Eigen::MatrixXf> &matrices, const QString &suffix) const
{
    for (int i = 0; i < matrices.size(); ++i)
        write(matrices.at(i), QStringLiteral("correlation_mtx_%1%2.csv").arg(i).arg(suffix));
}

int DumpWriter::lostFiles() const
{
    return lost;
}

// Reads and clears the tally, so each lost file is reported once.
int DumpWriter::takeLostFiles() const
{
    const int count = lost;
    lost = 0;
    return count;
}

void DumpWriter::write(const Eigen::MatrixXf &matrix, const QString &fileName) const
{
    if (!enabled())
        return;
    const QString path = dumpFolder + QLatin1Char('/') + fileName;
    // The error's details are dropped; only the count remains.
    if (writeMatrix(matrix, path).isSet())
        ++lost;
}

} // namespace core

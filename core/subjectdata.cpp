#include "core/subjectdata.h"

#include <algorithm>

namespace core {

namespace {

// The seeds' region indices: every region for an empty list.
QVector<int> seedRows(const QVector<int> &seeds, int regions)
{
    QVector<int> rows = seeds;
    if (rows.isEmpty()) {
        for (int k = 0; k < regions; ++k)
            rows.append(k);
    }
    return rows;
}

} // namespace

Eigen::MatrixXd seedTimeSeries(const QVector<Eigen::MatrixXf> &timeCourses, const QVector<int> &seeds)
{
    const QVector<int> rows = seedRows(seeds, timeCourses.size());
    const Eigen::Index volumes = timeCourses.isEmpty() ? 0 : timeCourses.first().cols();
    Eigen::MatrixXd series = Eigen::MatrixXd::Zero(rows.size(), volumes);
    for (int r = 0; r < rows.size(); ++r) {
        const int region = rows.at(r);
        if (region < 0 || region >= timeCourses.size())
            continue; // left as zeros; callers check seeds before computing
        const Eigen::MatrixXf &voxels = timeCourses.at(region);
        if (voxels.rows() == 0)
            continue;
        const Eigen::Index columns = std::min(volumes, voxels.cols());
        // In double: a float sum of thousands of voxels on a baseline of
        // hundreds loses the fluctuation the correlations are made of.
        series.row(r).head(columns) =
            voxels.leftCols(columns).cast<double>().colwise().sum() / static_cast<double>(voxels.rows());
    }
    return series;
}

Eigen::MatrixXd seedTimeSeries(const SubjectData &subject, const QVector<int> &seeds)
{
    const Eigen::MatrixXd &means = subject.regionMeans;
    if (means.size() == 0 || means.rows() != subject.timeCourses.size())
        return seedTimeSeries(subject.timeCourses, seeds);
    const QVector<int> rows = seedRows(seeds, int(means.rows()));
    Eigen::MatrixXd series = Eigen::MatrixXd::Zero(rows.size(), means.cols());
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r) >= 0 && rows.at(r) < means.rows())
            series.row(r) = means.row(rows.at(r));
    }
    return series;
}

QStringList seedLabels(const QStringList &regionNames, const QVector<int> &seeds)
{
    if (seeds.isEmpty())
        return regionNames;
    QStringList labels;
    for (int seed : seeds)
        labels.append(seed >= 0 && seed < regionNames.size() ? regionNames.at(seed) : QString());
    return labels;
}

} // namespace core

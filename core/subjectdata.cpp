/*
 * Reduces region time courses to one mean row per seed and gives the matching names. Both
 * functions read an empty seed list as every region in file order, and both keep an entry for an
 * invalid seed, so that rows and labels stay aligned.
 */
#include "core/subjectdata.h"

#include <algorithm>

namespace core {

Eigen::MatrixXf seedTimeSeries(const QVector<Eigen::MatrixXf> &timeCourses, const QVector<int> &seeds)
{
    QVector<int> rows = seeds;
    if (rows.isEmpty()) {
        for (int k = 0; k < timeCourses.size(); ++k)
            rows.append(k);
    }
    const Eigen::Index volumes = timeCourses.isEmpty() ? 0 : timeCourses.first().cols();
    Eigen::MatrixXf series = Eigen::MatrixXf::Zero(rows.size(), volumes);
    for (int r = 0; r < rows.size(); ++r) {
        const int region = rows.at(r);
        if (region < 0 || region >= timeCourses.size())
            continue; // left as zeros; callers check seeds before computing
        const Eigen::MatrixXf &voxels = timeCourses.at(region);
        if (voxels.rows() == 0)
            continue;
        // The first region sets the number of volumes: a shorter region leaves zeros at the end of
        // its row, a longer one is cut.
        const Eigen::Index columns = std::min(volumes, voxels.cols());
        series.row(r).head(columns) =
            voxels.leftCols(columns).colwise().sum() / static_cast<float>(voxels.rows());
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

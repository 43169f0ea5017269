/*
 * Gathers the regions and the protocol a source delivered into one SubjectData, working out
 * centroids when the source gave none.
 */
#include "core/datasource.h"

#include <cmath>

namespace core {

SubjectData subjectData(const QString &name, const SubjectFiles &files, const RegionTimeCourses &regions,
                        const LoadedProtocol &protocol)
{
    SubjectData data;
    data.name = name;
    data.regionNames = regions.names;
    data.timeCourses = regions.timeCourses;
    data.regionMeans = regions.regionMeans;
    data.emptyRegions = regions.emptyRegions;
    data.regionVoxels = regions.regionVoxels;
    data.centroids = regions.centroids;
    // One voxel list per name is required, so that centroid k belongs to region k. Voxels at (0,
    // 0, 0) and (2, 4, 6) give (1, 2, 3).
    if (data.centroids.isEmpty() && regions.regionVoxels.size() == regions.names.size()) {
        for (const QVector<RunVoxel> &voxels : regions.regionVoxels) {
            Eigen::Vector3d sum = Eigen::Vector3d::Zero();
            for (const RunVoxel &v : voxels)
                sum += Eigen::Vector3d(v.x, v.y, v.z);
            // An empty region still takes its place, as NaN, which keeps the later indices right.
            data.centroids.append(voxels.isEmpty() ? Eigen::Vector3d::Constant(std::nan("")) : Eigen::Vector3d(sum / voxels.size()));
        }
    }
    data.protocol = protocol.protocol;
    data.timeCoursesFile = files.timeCourses;
    data.regionsFile = files.regions;
    data.protocolFile = protocol.file;
    return data;
}

} // namespace core

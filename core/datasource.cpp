#include "core/datasource.h"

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
    data.protocol = protocol.protocol;
    data.timeCoursesFile = files.timeCourses;
    data.regionsFile = files.regions;
    data.protocolFile = protocol.file;
    return data;
}

} // namespace core

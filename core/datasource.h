#pragma once

#include "core/base/error.h"
#include "core/protocol.h"
#include "core/subjectdata.h"

#include <Eigen/Dense>

#include <QString>
#include <QStringList>
#include <QVector>

// How a subject's data comes into the core. A source reads a subject's files
// (through the plug-in's host, or the files themselves) and delivers what the
// analysis reads: region names and time courses, and the protocol.
namespace core {

// The files of one subject, as the user or a study names them.
struct SubjectFiles
{
    QString anatomy;     // the anatomical volume the run lies in (VMR)
    QString timeCourses; // the run (VTC)
    QString regions;     // the regions of interest (VOI)
    QString protocol;    // the protocol (PRT, or BIDS events); empty: the one the run links, if any
    QString labels;      // the names of a label atlas's regions (a NIfTI atlas in `regions`)
    // The right hemisphere's files, where a surface run and atlas come as a
    // pair of GIFTI files (the left ones in `timeCourses` and `regions`).
    QString timeCoursesRight;
    QString regionsRight;
};

// A region some of whose voxels lie outside the run's box; those are left out.
struct VoxelsLeftOut
{
    int region = 0;  // index in the region file
    QString name;    // as the region's record carries it
    int voxels = 0;  // the region's voxels
    int outside = 0; // how many of them were left out
};

// A subject's regions as a source read them, in the region file's order.
struct RegionTimeCourses
{
    // A region without voxels carries " (empty)".
    QStringList names;
    // Voxels x volumes per region; a region without usable voxels has a single row of zeros.
    QVector<Eigen::MatrixXf> timeCourses;
    // Regions x volumes, where the source computes the region means itself
    // (SubjectData::regionMeans); empty otherwise.
    Eigen::MatrixXd regionMeans;
    QVector<int> emptyRegions;
    // Per region, the run's voxels inside it, each once (empty for an empty region).
    QVector<QVector<RunVoxel>> regionVoxels;
    // Per region, the mean position of its voxels in millimetres, where the
    // source knows it in space (a NIfTI atlas); empty otherwise.
    QVector<Eigen::Vector3d> centroids;
    // The regions with voxels left out, in region order.
    QVector<VoxelsLeftOut> leftOut;
    // The run's repetition time in seconds; 0 when the run gives none, and
    // then why, naming the file.
    double repetitionTime = 0;
    Error noRepetitionTime;
    // What gave it, for the record: "sidecar" or "pixdim[4]" for a NIfTI
    // run; empty when the source does not say.
    QString repetitionTimeSource;
    // What the reading left out or took on trust, each naming its file.
    QVector<Error> warnings;
};

struct LoadedProtocol
{
    Protocol protocol;
    // The file it was read from; empty when the run links no protocol.
    QString file;
    // Events cut to the run or left out, each naming its line.
    QVector<Error> warnings;
    // Set when the file was read but no event covers a volume of the run:
    // why, ending in what to do; unset where the source cannot tell.
    Error noIntervals;
};

class DataSource
{
public:
    virtual ~DataSource() = default;

    // The time courses of every region of files.regions, taken out of
    // files.timeCourses.
    virtual Result<RegionTimeCourses> loadRegions(const SubjectFiles &files) = 0;

    // files.protocol when given, otherwise the protocol that files.timeCourses
    // links (a value without file when it links none).
    virtual Result<LoadedProtocol> loadProtocol(const SubjectFiles &files) = 0;
};

// A subject's data from what a source delivered.
SubjectData subjectData(const QString &name, const SubjectFiles &files, const RegionTimeCourses &regions,
                        const LoadedProtocol &protocol);

} // namespace core

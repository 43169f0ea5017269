#pragma once

#include "core/denoise/denoiser.h"
#include "core/protocol.h"

#include <Eigen/Dense>

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace core {

// One voxel of the run inside a region: the row of the region's time courses
// that holds it (the first, where several of the region's 1 mm voxels fall
// into one voxel of the run) and the VMR position of its box cell's corner.
struct RunVoxel
{
    int row = 0;
    int x = 0;
    int y = 0;
    int z = 0;
};

// One subject's data as the analysis reads it, whatever source it came from:
// per region its name and its voxels x volumes time courses, and the protocol.
// A value type; the containers share their data until one copy is changed.
struct SubjectData
{
    QString name;
    // One per region in file order; a region without voxels carries " (empty)".
    QStringList regionNames;
    // One per region in file order; a region without usable voxels has a single
    // row of zeros.
    QVector<Eigen::MatrixXf> timeCourses;
    // Regions x volumes: each region's mean time course in double precision,
    // where the source computed the means itself (a NIfTI run: its one row
    // of timeCourses is this mean rounded to single precision); empty when
    // the seed series are the means of timeCourses.
    Eigen::MatrixXd regionMeans;
    QVector<int> emptyRegions;
    // Per region, the run's voxels inside it, each once; empty when the
    // source does not tell them apart.
    QVector<QVector<RunVoxel>> regionVoxels;
    // Per region, the mean position of its voxels in millimetres (NaN for a
    // region without voxels): the source's, else the mean of regionVoxels
    // (the host's 1 mm anatomical space).
    QVector<Eigen::Vector3d> centroids;
    Protocol protocol;
    // Volumes x columns regressed out of the seed time series before the
    // measure (core/denoise: intercept, confounds, trend, cosines); empty for none.
    Eigen::MatrixXd confoundDesign;
    // Or the whole denoising of the run (core/denoise: strategy, filter,
    // censoring), shared by the copies; null for none.
    std::shared_ptr<const denoise::Plan> denoising;

    // The files the data came from, so that a refusal can name the one at fault.
    QString timeCoursesFile;
    QString regionsFile;
    QString protocolFile;
    QString confoundsFile;
};

// Seeds x volumes: per seed the voxel mean of its region for each volume,
// summed in double precision. An empty list means every region in file
// order. A seed that is not a region, or a region without voxels, gives a
// row of zeros.
Eigen::MatrixXd seedTimeSeries(const QVector<Eigen::MatrixXf> &timeCourses, const QVector<int> &seeds);

// The same for a subject: its regionMeans where the source gave them.
Eigen::MatrixXd seedTimeSeries(const SubjectData &subject, const QVector<int> &seeds);

// The names of the seeds in seed order (every region's name for an empty
// list); a seed that is not a region gets an empty name.
QStringList seedLabels(const QStringList &regionNames, const QVector<int> &seeds);

} // namespace core

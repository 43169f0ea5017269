#pragma once

#include "core/denoise/denoiser.h"

#include <Eigen/Core>

#include <QString>

#include <vector>

// Quality control of denoising: per run and across a study.
namespace core::denoise {

// Temporal SNR of every column of `series` (volumes x regions): the mean
// over the volumes divided by the standard deviation (divisor T, as
// nipype's TSNR); NaN where the deviation is 0.
Eigen::VectorXd temporalSnr(const Eigen::MatrixXd &series);

// DVARS per volume (Power et al. 2012): the root mean square over the
// columns of the change from the previous volume,
// DVARS_t = sqrt(mean_i (x_i[t] - x_i[t-1])^2); NaN for the first volume.
Eigen::VectorXd dvars(const Eigen::MatrixXd &series);

// Mean of `values` over the volumes t >= 1 (the first has no difference)
// where `kept` is empty or keeps t and t - 1; NaN when there is none.
double meanOverPairs(const Eigen::VectorXd &values, const std::vector<char> &kept = {});

// Mean and maximum of FD over volumes 2..T (FD_0 is 0 by definition).
double meanFd(const Eigen::VectorXd &fd);
double maxFd(const Eigen::VectorXd &fd);

// A run's quality figures, as the batch tool writes them (qc/volumes.csv,
// qc/regions.csv, subject.json's "qc") and Python's weftmap.denoise gives
// them: from the time courses before (volumes x columns) and after `plan`.
struct RunQuality
{
    Eigen::VectorXd tsnr;        // per column, before denoising
    Eigen::VectorXd dvarsBefore; // per volume (NaN for the first)
    Eigen::VectorXd dvarsAfter;
    bool hasFd = false;          // the plan has an FD per volume
    double meanFd = 0;           // NaN without FD
    double maxFd = 0;
    double meanTsnr = 0;         // over the columns with a tSNR; NaN for none
    double meanDvarsBefore = 0;  // over every pair of volumes
    double meanDvarsAfter = 0;   // over the pairs of kept volumes
};

RunQuality runQuality(const Plan &plan, const Eigen::MatrixXd &before, const Eigen::MatrixXd &after);

// Pearson's r of two vectors over the entries where both are finite; NaN
// with fewer than 3 such entries or a constant vector.
double pearson(const Eigen::VectorXd &x, const Eigen::VectorXd &y);

// Two-sided p of Pearson's r over n pairs: Student's t = r sqrt((n - 2) /
// (1 - r^2)) with n - 2 degrees of freedom, p = I_{df / (df + t^2)}(df / 2, 1 / 2).
double pearsonP(double r, int n);

// QC-FC (Ciric et al. 2017, NeuroImage 154:174; Parkes et al. 2018,
// NeuroImage 171:415): for every edge, Pearson's r across subjects of the
// edge's connectivity and the subject's mean FD, with its p; the median of
// r and of |r|, the share of edges with p < 0.05, and the Pearson
// correlation over edges of r with the distance between the edge's regions.
// Edges with a non-finite value in any subject have r = NaN and take no part.
struct QcFc
{
    Eigen::VectorXd r;
    Eigen::VectorXd p;
    double medianR = 0;
    double medianAbsR = 0;
    double shareSignificant = 0; // of the edges with an r
    double distanceCorrelation = 0;
    int edges = 0;               // with an r
};

// `edges` is subjects x edges, `meanFd` one per subject, `distances` one per
// edge (empty: no distance correlation, NaN).
QcFc qcFc(const Eigen::MatrixXd &edges, const Eigen::VectorXd &meanFd, const Eigen::VectorXd &distances);

// The edges i < j of a symmetric matrix, row by row: (0,1), (0,2), ..., (1,2), ...
Eigen::VectorXd upperTriangle(const Eigen::MatrixXd &matrix);

} // namespace core::denoise

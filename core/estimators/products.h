#pragma once

#include "core/estimators/estimators.h"

#include <Eigen/Dense>

#include <memory>

// The building block of every estimator: products of all pairs of seed time
// courses, each unordered pair computed once.
namespace estimators {

// Time courses packed for the product kernel: panels of 8 seeds, volume after
// volume, so that one volume of 8 seeds is one 32-byte vector. The panels of
// seeds past the last are zero; the seeds' own values are the caller's to write.
class Panels
{
public:
    Panels(int seeds, int volumes);

    int seeds() const { return seedCount; }
    int volumes() const { return volumeCount; }
    int panels() const { return panelCount; }

    float *panel(int p) { return base + std::size_t(p) * std::size_t(volumeCount) * 8; }
    const float *panel(int p) const { return base + std::size_t(p) * std::size_t(volumeCount) * 8; }
    float &at(int seed, int volume) { return panel(seed / 8)[std::size_t(volume) * 8 + std::size_t(seed % 8)]; }
    float at(int seed, int volume) const { return panel(seed / 8)[std::size_t(volume) * 8 + std::size_t(seed % 8)]; }

private:
    int seedCount;
    int volumeCount;
    int panelCount;
    std::unique_ptr<float[]> storage;
    float *base = nullptr;
};

// The series (seeds x volumes) with each seed's weighted mean removed and each
// volume scaled by the square root of its weight, so that plain products are
// weighted sums: the sample products of weighted correlation. Means, sums of
// squares and the weight sums are kept in double precision; the centred
// values are rounded to single precision once, so a double series (region
// means and their denoising) loses nothing before its mean is removed.
struct CentredSeries
{
    // weights: one positive weight per volume, or empty for weight 1 each.
    // perVolume keeps panelVolumeSquares.
    CentredSeries(const SeriesF &series, const Eigen::VectorXd &weights = Eigen::VectorXd(), bool perVolume = false);
    CentredSeries(const SeriesD &series, const Eigen::VectorXd &weights = Eigen::VectorXd(), bool perVolume = false);

    Panels samples;
    Eigen::VectorXd squares;   // sum over volumes of the packed centred values squared, per seed
    double weightSum = 0;      // V1 = sum of the weights (the volume count without weights)
    double weightSquares = 0;  // V2 = sum of the squared weights
    // The power of two every packed value was multiplied by, so that products
    // of values far outside single precision's range stay within it: 1 for
    // every series of ordinary size. Squares and per-volume squares carry it
    // squared.
    double scale = 1;
    Eigen::MatrixXd panelVolumeSquares; // volumes x panels: sum of a panel's packed values squared, per volume

private:
    template <typename Scalar>
    void centre(const Eigen::Ref<const Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>> &series,
                const Eigen::VectorXd &weights, bool perVolume);
};

// How a computed product g(i, j) becomes the stored entry.
struct Finish
{
    enum Kind {
        Raw,          // g
        Scaled,       // g * scale; the diagonal from `norms` * scale
        Correlation,  // g / sqrt(norms_i norms_j), clamped to [-1, 1]; diagonal 1, NaN where a norm is 0
    };
    Kind kind = Raw;
    double scale = 1;
    double sign = 1;                 // applied last (partial correlation is the negated normalised product)
    const double *norms = nullptr;   // per seed, for Scaled and Correlation
};

// Which machine code computes the products; Best picks the BLAS (ssyrk) for
// many seeds and otherwise Hand: the AVX2 kernel when the processor has it,
// else Portable. Hand, Portable and Blas exist on their own for the tests and
// benchmarks that compare them.
enum class Kernel { Best, Hand, Portable, Blas };

// out(i, j) = out(j, i) = finish(sum over volumes of samples(i) samples(j)),
// for every pair once (so `out` is exactly symmetric), on the shared pool
// when the work is large. With lowerTriangular, the packed data are known to
// be zero for volumes below the seed index (seed i only has volumes >= i),
// which the kernel skips.
void symmetricProducts(const Panels &samples, const Finish &finish, Eigen::MatrixXf &out,
                       bool lowerTriangular = false, Kernel kernel = Kernel::Best);

} // namespace estimators

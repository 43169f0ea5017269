#pragma once

#include "core/base/error.h"

#include <Eigen/Core>

#include <array>
#include <vector>

// Temporal filters of time series held as volumes x columns (regions,
// voxels, confounds: any block of columns).
namespace core::denoise {

// Second-order sections b0 b1 b2 a0 a1 a2 (a0 = 1), as scipy's "sos".
using Section = std::array<double, 6>;
using Sections = std::vector<Section>;

// The digital Butterworth filter of `order` that scipy.signal.butter(order,
// Wn, btype, fs=samplingHz, output="sos") designs: a high-pass at highPassHz
// alone, a low-pass at lowPassHz alone, a band-pass with both (one of them
// may be 0). The analog prototype's poles exp(i pi (2k + N - 1) / 2N), the
// cut-offs pre-warped to 2 fs tan(pi f / fs), the bilinear transform.
// Cut-offs must lie strictly between 0 and the Nyquist frequency.
Sections butterworth(int order, double highPassHz, double lowPassHz, double samplingHz);

// How many volumes the forward-backward filter pads each end with, as
// scipy's sosfiltfilt: 3 (2 n + 1 - min(b2 zeros, a2 zeros)) for n sections.
int paddingOf(const Sections &sections);

// Zero-phase filtering of every column in place, as scipy.signal.sosfiltfilt
// with its defaults: each end extended by its odd reflection (2 x0 - x_k),
// forward through the sections from their steady state for the first value,
// then backward from the steady state for the last. Needs more rows than
// paddingOf(sections).
void filtfilt(const Sections &sections, Eigen::Ref<Eigen::MatrixXd> columns);

// The discrete cosines cos(pi (t + 1/2) k / T), t = 0..T-1, whose frequency
// k / (2 T TR) is at or below highPassHz (k = 1..floor(2 T TR f_hp)) or
// above lowPassHz (k = floor(2 T TR f_lp) + 1 .. T - 1); 0 turns a side off.
// Regressed out, they remove those frequencies.
Eigen::MatrixXd cosineBasis(int volumes, double repetitionTime, double highPassHz, double lowPassHz);
int cosineCount(int volumes, double repetitionTime, double highPassHz, double lowPassHz);

// Every row not in `kept` replaced by the cubic spline through the kept rows
// (times 0..T-1, not-a-knot ends, extended beyond the first and last kept
// row), as scipy.interpolate.CubicSpline(t[kept], x[kept]) does; a line
// through two kept rows, a parabola through three. Needs two kept rows.
void interpolateCensored(const std::vector<char> &kept, Eigen::Ref<Eigen::MatrixXd> columns);

// Both in one pass over the columns: the censored rows interpolated, then
// every column filtered (either step left out with an empty `kept` or no
// sections).
void interpolateAndFilter(const std::vector<char> &kept, const Sections &sections, Eigen::Ref<Eigen::MatrixXd> columns);

} // namespace core::denoise

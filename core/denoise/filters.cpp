#include "core/denoise/filters.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace core::denoise {
namespace {

using Complex = std::complex<double>;

// Poles of one section: a conjugate pair, two real poles, or one real pole
// (second = NaN).
struct PolePair
{
    Complex first;
    Complex second;
    bool single = false;
};

std::vector<PolePair> pairPoles(std::vector<Complex> poles)
{
    // Conjugates are exact copies up to rounding; the upper half-plane
    // member of each pair stands for both.
    const double tiny = 1e-12;
    std::vector<PolePair> pairs;
    std::vector<Complex> real;
    for (const Complex &p : poles) {
        if (p.imag() > tiny)
            pairs.push_back({p, std::conj(p), false});
        else if (std::abs(p.imag()) <= tiny)
            real.push_back(Complex(p.real(), 0));
    }
    std::sort(real.begin(), real.end(), [](const Complex &a, const Complex &b) { return a.real() < b.real(); });
    for (std::size_t i = 0; i + 1 < real.size(); i += 2)
        pairs.push_back({real[i], real[i + 1], false});
    if (real.size() % 2 == 1)
        pairs.push_back({real.back(), Complex(), true});
    return pairs;
}

} // namespace

Sections butterworth(int order, double highPassHz, double lowPassHz, double samplingHz)
{
    const int n = order;
    // Analog prototype (scipy's buttap): unit cut-off, no zeros, gain 1.
    std::vector<Complex> poles;
    for (int m = -n + 1; m <= n - 1; m += 2)
        poles.push_back(-std::exp(Complex(0, M_PI * m / (2.0 * n))));
    // Normalised to Nyquist, then pre-warped for the bilinear transform at fs = 2.
    const auto warp = [&](double hz) { return 4.0 * std::tan(M_PI * (2.0 * hz / samplingHz) / 2.0); };
    const bool high = highPassHz > 0;
    const bool low = lowPassHz > 0;
    double gain = 1;
    int zerosAtPlusOne = 0;  // digital zeros at z = 1 (analog zeros at s = 0)
    int zerosAtMinusOne = 0; // at z = -1 (analog zeros at infinity)
    std::vector<Complex> analog;
    if (high && low) {
        const double w1 = warp(highPassHz);
        const double w2 = warp(lowPassHz);
        const double bw = w2 - w1;
        const double wo = std::sqrt(w1 * w2);
        for (const Complex &p : poles) {
            const Complex scaled = p * (bw / 2);
            const Complex root = std::sqrt(scaled * scaled - wo * wo);
            analog.push_back(scaled + root);
            analog.push_back(scaled - root);
        }
        gain = std::pow(bw, n);
        zerosAtPlusOne = n;
    } else if (high) {
        const double wo = warp(highPassHz);
        Complex product = 1;
        for (const Complex &p : poles) {
            analog.push_back(wo / p);
            product *= -p;
        }
        gain = (1.0 / product).real();
        zerosAtPlusOne = n;
    } else {
        const double wo = warp(lowPassHz);
        for (const Complex &p : poles)
            analog.push_back(p * wo);
        gain = std::pow(wo, n);
    }
    // Bilinear transform at fs = 2: z = (4 + s) / (4 - s).
    const double fs2 = 4.0;
    std::vector<Complex> digital;
    Complex numerator = std::pow(Complex(fs2), zerosAtPlusOne); // prod(fs2 - z) over the analog zeros at 0
    Complex denominator = 1;
    for (const Complex &p : analog) {
        digital.push_back((fs2 + p) / (fs2 - p));
        denominator *= fs2 - p;
    }
    gain *= (numerator / denominator).real();
    zerosAtMinusOne = int(analog.size()) - zerosAtPlusOne;

    Sections sections;
    for (const PolePair &pair : pairPoles(digital)) {
        Section s{};
        s[3] = 1;
        if (pair.single) {
            s[4] = -pair.first.real();
            // One zero for one pole.
            if (zerosAtMinusOne > 0) {
                s[0] = 1, s[1] = 1;
                --zerosAtMinusOne;
            } else {
                s[0] = 1, s[1] = -1;
                --zerosAtPlusOne;
            }
        } else {
            s[4] = -(pair.first + pair.second).real();
            s[5] = (pair.first * pair.second).real();
            // Two zeros: one at each end where both kinds remain (band-pass).
            const int plus = std::min(zerosAtPlusOne, zerosAtMinusOne > 0 ? 1 : 2);
            const int minus = 2 - plus;
            zerosAtPlusOne -= plus;
            zerosAtMinusOne -= minus;
            // (1 - z^-1)^plus (1 + z^-1)^minus
            if (plus == 2)
                s[0] = 1, s[1] = -2, s[2] = 1;
            else if (plus == 1)
                s[0] = 1, s[1] = 0, s[2] = -1;
            else
                s[0] = 1, s[1] = 2, s[2] = 1;
        }
        sections.push_back(s);
    }
    if (!sections.empty()) {
        for (int i = 0; i < 3; ++i)
            sections.front()[std::size_t(i)] *= gain;
    }
    return sections;
}

int paddingOf(const Sections &sections)
{
    int zeroB = 0;
    int zeroA = 0;
    for (const Section &s : sections) {
        zeroB += s[2] == 0 ? 1 : 0;
        zeroA += s[5] == 0 ? 1 : 0;
    }
    return 3 * (2 * int(sections.size()) + 1 - std::min(zeroB, zeroA));
}

namespace {

// Steady-state states of each section for a unit step (scipy's sosfilt_zi).
std::vector<std::array<double, 2>> steadyStates(const Sections &sections)
{
    std::vector<std::array<double, 2>> states;
    double scale = 1;
    for (const Section &s : sections) {
        const double b0 = s[0], b1 = s[1], b2 = s[2], a1 = s[4], a2 = s[5];
        const double B0 = b1 - a1 * b0;
        const double B1 = b2 - a2 * b0;
        const double z0 = (B0 + B1) / (1 + a1 + a2);
        const double z1 = B1 - a2 * z0;
        states.push_back({scale * z0, scale * z1});
        scale *= (b0 + b1 + b2) / (1 + a1 + a2);
    }
    return states;
}

// The hot loops below run over a block of signals held time-major
// (buffer[t * width + j] is signal j at time t), so that each step along time
// is one contiguous vector across the block. On x86-64 they are built twice,
// for AVX2 and for the baseline, and the processor picks (the same
// operations in the same order, so the same numbers).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WEFTMAP_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define WEFTMAP_VECTOR_CLONES
#endif

// The signals of a block: a fixed count, so that the loops across them have
// a known length and need no check for overlapping arrays (the last block of
// a matrix is filled up with zeros).
constexpr Eigen::Index Width = 32;

// One pass of the cascade over the block from `first` towards `last`
// inclusive, every section per time step (direct form II transposed, one
// fused sweep per section), starting from the steady state for the first
// value. `state` holds two values per section and signal.
WEFTMAP_VECTOR_CLONES
void cascade(const Section *sections, const std::array<double, 2> *steady, std::size_t n, double *buffer,
             Eigen::Index first, Eigen::Index last, double *state)
{
    constexpr Eigen::Index width = Width;
    const double *start = buffer + first * width;
    for (std::size_t s = 0; s < n; ++s) {
        double *z0 = state + 2 * s * std::size_t(width);
        double *z1 = z0 + width;
        for (Eigen::Index j = 0; j < width; ++j) {
            z0[j] = steady[s][0] * start[j];
            z1[j] = steady[s][1] * start[j];
        }
    }
    const Eigen::Index step = last >= first ? 1 : -1;
    for (Eigen::Index t = first;; t += step) {
        double *__restrict x = buffer + t * width;
        for (std::size_t s = 0; s < n; ++s) {
            const double b0 = sections[s][0], b1 = sections[s][1], b2 = sections[s][2];
            const double a1 = sections[s][4], a2 = sections[s][5];
            double *__restrict z0 = state + 2 * s * std::size_t(width);
            double *__restrict z1 = z0 + width;
            // The block's signals are independent: no iteration reads what another writes.
#pragma GCC ivdep
            for (Eigen::Index j = 0; j < width; ++j) {
                const double in = x[j];
                const double out = b0 * in + z0[j];
                z0[j] = b1 * in - a1 * out + z1[j];
                z1[j] = b2 * in - a2 * out;
                x[j] = out;
            }
        }
        if (t == last)
            break;
    }
}

// The not-a-knot cubic spline through the kept volumes, as far as it does
// not depend on the values: the knots, the tridiagonal system of the
// moments after the end conditions and its elimination, and for each
// censored volume its piece and weights.
struct Spline
{
    Eigen::Index knots = 0;
    std::vector<Eigen::Index> at;      // the kept volumes
    std::vector<double> h;             // at[j + 1] - at[j]
    std::vector<double> pivot, factor, upper; // the eliminated system of the moments 1 .. knots - 2
    struct Point
    {
        Eigen::Index t;
        Eigen::Index piece;
        double onMa, onMb, onYa, onYb;
    };
    std::vector<Point> points;         // the censored volumes
};

Spline splineOf(const std::vector<char> &kept, Eigen::Index T)
{
    Spline spline;
    for (Eigen::Index t = 0; t < T && t < Eigen::Index(kept.size()); ++t) {
        if (kept[std::size_t(t)])
            spline.at.push_back(t);
    }
    const Eigen::Index n = Eigen::Index(spline.at.size());
    spline.knots = n;
    if (n < 2 || n == T)
        return spline;
    for (Eigen::Index j = 0; j + 1 < n; ++j)
        spline.h.push_back(double(spline.at[std::size_t(j + 1)] - spline.at[std::size_t(j)]));
    if (n >= 4) {
        // Interior equations h_{j-1} M_{j-1} + 2 (h_{j-1} + h_j) M_j + h_j M_{j+1} = 6 (d_j - d_{j-1}),
        // with M_0 and M_{n-1} eliminated by the not-a-knot conditions
        // (equal third derivatives across the second and the last but one knot).
        const Eigen::Index m = n - 2;
        std::vector<double> lower(static_cast<std::size_t>(m)), diag(static_cast<std::size_t>(m)), upper(static_cast<std::size_t>(m));
        for (Eigen::Index i = 0; i < m; ++i) {
            lower[std::size_t(i)] = spline.h[std::size_t(i)];
            diag[std::size_t(i)] = 2 * (spline.h[std::size_t(i)] + spline.h[std::size_t(i + 1)]);
            upper[std::size_t(i)] = spline.h[std::size_t(i + 1)];
        }
        // M_0 = ((h0 + h1) M_1 - h0 M_2) / h1
        const double h0 = spline.h[0], h1 = spline.h[1];
        diag[0] += lower[0] * (h0 + h1) / h1;
        upper[0] -= lower[0] * h0 / h1;
        lower[0] = 0;
        // M_{n-1} = ((hb + ha) M_{n-2} - hb M_{n-3}) / ha, ha = h_{n-3}, hb = h_{n-2}
        const double ha = spline.h[std::size_t(n - 3)], hb = spline.h[std::size_t(n - 2)];
        diag[std::size_t(m - 1)] += upper[std::size_t(m - 1)] * (ha + hb) / ha;
        lower[std::size_t(m - 1)] -= upper[std::size_t(m - 1)] * hb / ha;
        upper[std::size_t(m - 1)] = 0;
        // Thomas algorithm; the system is diagonally dominant.
        spline.factor.assign(std::size_t(m), 0);
        for (Eigen::Index i = 1; i < m; ++i) {
            spline.factor[std::size_t(i)] = lower[std::size_t(i)] / diag[std::size_t(i - 1)];
            diag[std::size_t(i)] -= spline.factor[std::size_t(i)] * upper[std::size_t(i - 1)];
        }
        spline.pivot = diag;
        spline.upper = upper;
    }
    Eigen::Index piece = 0;
    for (Eigen::Index t = 0; t < T; ++t) {
        if (t < Eigen::Index(kept.size()) && kept[std::size_t(t)])
            continue;
        while (piece + 2 < n && spline.at[std::size_t(piece + 1)] < t)
            ++piece;
        const double xa = double(spline.at[std::size_t(piece)]);
        const double xb = double(spline.at[std::size_t(piece + 1)]);
        const double hh = xb - xa;
        const double a = xb - t;
        const double b = t - xa;
        spline.points.push_back({t, piece, a * a * a / (6 * hh) - hh / 6 * a, b * b * b / (6 * hh) - hh / 6 * b,
                                 a / hh, b / hh});
    }
    return spline;
}

// The censored rows of the block (its T rows from `rows`) replaced by the
// spline through its kept rows; `moments` holds knots x width values.
WEFTMAP_VECTOR_CLONES
void interpolateBlock(const Spline &spline, double *rows, double *moments)
{
    constexpr Eigen::Index width = Width;
    const Eigen::Index n = spline.knots;
    const auto y = [&](Eigen::Index j) { return rows + spline.at[std::size_t(j)] * width; };
    const auto M = [&](Eigen::Index j) { return moments + j * width; };
    const double *h = spline.h.data();
    if (n == 3) {
        // Not-a-knot through three points is their parabola.
        const double *y0 = y(0), *y1 = y(1), *y2 = y(2);
        double *m0 = M(0), *m1 = M(1), *m2 = M(2);
        for (Eigen::Index c = 0; c < width; ++c) {
            const double second = 2.0 * ((y2[c] - y1[c]) / h[1] - (y1[c] - y0[c]) / h[0]) / (h[0] + h[1]);
            m0[c] = m1[c] = m2[c] = second;
        }
    } else if (n == 2) {
        std::fill(moments, moments + 2 * width, 0.0);
    } else {
        const Eigen::Index m = n - 2;
        for (Eigen::Index i = 0; i < m; ++i) {
            const Eigen::Index j = i + 1;
            const double *__restrict ya = y(j - 1), *__restrict yb = y(j), *__restrict yc = y(j + 1);
            double *__restrict rhs = M(j);
            for (Eigen::Index c = 0; c < width; ++c)
                rhs[c] = 6.0 * ((yc[c] - yb[c]) / h[j] - (yb[c] - ya[c]) / h[j - 1]);
        }
        for (Eigen::Index i = 1; i < m; ++i) {
            const double f = spline.factor[std::size_t(i)];
            const double *__restrict previous = M(i);
            double *__restrict rhs = M(i + 1);
            for (Eigen::Index c = 0; c < width; ++c)
                rhs[c] -= f * previous[c];
        }
        {
            const double p = spline.pivot[std::size_t(m - 1)];
            double *last = M(m);
            for (Eigen::Index c = 0; c < width; ++c)
                last[c] = last[c] / p;
        }
        for (Eigen::Index i = m - 2; i >= 0; --i) {
            const double p = spline.pivot[std::size_t(i)], u = spline.upper[std::size_t(i)];
            double *__restrict here = M(i + 1);
            const double *__restrict next = M(i + 2);
            for (Eigen::Index c = 0; c < width; ++c)
                here[c] = (here[c] - u * next[c]) / p;
        }
        const double h0 = h[0], h1 = h[1], ha = h[n - 3], hb = h[n - 2];
        double *first = M(0), *last = M(n - 1);
        const double *m1 = M(1), *m2 = M(2), *mb = M(n - 2), *mc = M(n - 3);
        for (Eigen::Index c = 0; c < width; ++c) {
            first[c] = ((h0 + h1) * m1[c] - h0 * m2[c]) / h1;
            last[c] = ((ha + hb) * mb[c] - hb * mc[c]) / ha;
        }
    }
    for (const Spline::Point &point : spline.points) {
        const double *__restrict ya = y(point.piece), *__restrict yb = y(point.piece + 1);
        const double *__restrict ma = M(point.piece), *__restrict mb = M(point.piece + 1);
        double *__restrict x = rows + point.t * width;
        for (Eigen::Index c = 0; c < width; ++c)
            x[c] = ma[c] * point.onMa + mb[c] * point.onMb + ya[c] * point.onYa + yb[c] * point.onYb;
    }
}

} // namespace

void interpolateAndFilter(const std::vector<char> &kept, const Sections &sections, Eigen::Ref<Eigen::MatrixXd> columns)
{
    const Eigen::Index T = columns.rows();
    if (T == 0 || columns.cols() == 0)
        return;
    const Spline spline = splineOf(kept, T);
    const bool interpolate = spline.knots >= 2 && spline.knots < T;
    const Eigen::Index edge = sections.empty() ? 0 : paddingOf(sections);
    const bool filter = !sections.empty() && T > edge;
    if (!interpolate && !filter)
        return;
    const Eigen::Index pad = filter ? edge : 0;
    const Eigen::Index length = T + 2 * pad;
    const std::vector<std::array<double, 2>> steady = steadyStates(sections);
    // Blocks of columns copied time-major with their padding: a block's
    // spline and passes stay in the cache.
    constexpr Eigen::Index width = Width;
    std::vector<double> buffer(std::size_t(length * width), 0.0);
    std::vector<double> state(2 * sections.size() * std::size_t(width));
    std::vector<double> moments(interpolate ? std::size_t(spline.knots * width) : 0);
    for (Eigen::Index c0 = 0; c0 < columns.cols(); c0 += width) {
        const Eigen::Index w = std::min(width, columns.cols() - c0);
        double *b = buffer.data();
        for (Eigen::Index j = 0; j < w; ++j) {
            const double *source = &columns.coeffRef(0, c0 + j);
            for (Eigen::Index t = 0; t < T; ++t)
                b[(pad + t) * width + j] = source[t];
        }
        if (w < width) {
            for (Eigen::Index t = 0; t < length; ++t)
                std::fill(b + t * width + w, b + (t + 1) * width, 0.0);
        }
        if (interpolate)
            interpolateBlock(spline, b + pad * width, moments.data());
        if (filter) {
            // Each end extended by its odd reflection, 2 x0 - x_k, as scipy's sosfiltfilt.
            for (Eigen::Index i = 0; i < edge; ++i) {
                for (Eigen::Index j = 0; j < width; ++j) {
                    b[i * width + j] = 2 * b[edge * width + j] - b[(2 * edge - i) * width + j];
                    b[(edge + T + i) * width + j] =
                        2 * b[(edge + T - 1) * width + j] - b[(edge + T - 2 - i) * width + j];
                }
            }
            cascade(sections.data(), steady.data(), sections.size(), b, 0, length - 1, state.data());
            cascade(sections.data(), steady.data(), sections.size(), b, length - 1, 0, state.data());
        }
        for (Eigen::Index j = 0; j < w; ++j) {
            double *target = &columns.coeffRef(0, c0 + j);
            for (Eigen::Index t = 0; t < T; ++t)
                target[t] = b[(pad + t) * width + j];
        }
    }
}

void filtfilt(const Sections &sections, Eigen::Ref<Eigen::MatrixXd> columns)
{
    interpolateAndFilter({}, sections, columns);
}

void interpolateCensored(const std::vector<char> &kept, Eigen::Ref<Eigen::MatrixXd> columns)
{
    interpolateAndFilter(kept, {}, columns);
}

int cosineCount(int volumes, double repetitionTime, double highPassHz, double lowPassHz)
{
    const double span = 2.0 * volumes * repetitionTime;
    const int high = highPassHz > 0 ? std::min(volumes - 1, int(std::floor(span * highPassHz))) : 0;
    int low = 0;
    if (lowPassHz > 0) {
        const int first = std::max(high + 1, int(std::floor(span * lowPassHz)) + 1);
        low = std::max(0, volumes - first);
    }
    return std::max(0, high) + low;
}

Eigen::MatrixXd cosineBasis(int volumes, double repetitionTime, double highPassHz, double lowPassHz)
{
    const double span = 2.0 * volumes * repetitionTime;
    std::vector<int> ks;
    const int high = highPassHz > 0 ? std::min(volumes - 1, int(std::floor(span * highPassHz))) : 0;
    for (int k = 1; k <= high; ++k)
        ks.push_back(k);
    if (lowPassHz > 0) {
        for (int k = std::max(high + 1, int(std::floor(span * lowPassHz)) + 1); k < volumes; ++k)
            ks.push_back(k);
    }
    Eigen::MatrixXd basis(volumes, Eigen::Index(ks.size()));
    for (std::size_t c = 0; c < ks.size(); ++c) {
        for (int t = 0; t < volumes; ++t)
            basis(t, Eigen::Index(c)) = std::cos(M_PI * (t + 0.5) * ks[c] / volumes);
    }
    return basis;
}

} // namespace core::denoise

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

// One pass of the cascade over the columns of `signals` (signals x time,
// so that each time step is one contiguous vector), from `first` towards
// `last` inclusive, every section per time step (direct form II
// transposed), starting from the steady state for the first value.
void cascade(const Sections &sections, const std::vector<std::array<double, 2>> &steady, Eigen::MatrixXd &signals,
             Eigen::Index first, Eigen::Index last)
{
    const Eigen::Index count = signals.rows();
    const std::size_t n = sections.size();
    Eigen::ArrayXXd z0(count, Eigen::Index(n));
    Eigen::ArrayXXd z1(count, Eigen::Index(n));
    const Eigen::ArrayXd start = signals.col(first).array();
    for (std::size_t s = 0; s < n; ++s) {
        z0.col(Eigen::Index(s)) = steady[s][0] * start;
        z1.col(Eigen::Index(s)) = steady[s][1] * start;
    }
    const Eigen::Index step = last >= first ? 1 : -1;
    Eigen::ArrayXd x(count);
    Eigen::ArrayXd y(count);
    for (Eigen::Index t = first;; t += step) {
        x = signals.col(t).array();
        for (std::size_t s = 0; s < n; ++s) {
            const Section &c = sections[s];
            const Eigen::Index k = Eigen::Index(s);
            y = c[0] * x + z0.col(k);
            z0.col(k) = c[1] * x - c[4] * y + z1.col(k);
            z1.col(k) = c[2] * x - c[5] * y;
            x = y;
        }
        signals.col(t) = x.matrix();
        if (t == last)
            break;
    }
}

} // namespace

void filtfilt(const Sections &sections, Eigen::Ref<Eigen::MatrixXd> columns)
{
    const Eigen::Index T = columns.rows();
    const Eigen::Index edge = paddingOf(sections);
    if (sections.empty() || T <= edge || columns.cols() == 0)
        return;
    const Eigen::Index length = T + 2 * edge;
    Eigen::MatrixXd signals(columns.cols(), length);
    signals.middleCols(edge, T) = columns.transpose();
    for (Eigen::Index i = 0; i < edge; ++i) {
        signals.col(i) = 2 * signals.col(edge) - signals.col(edge + edge - i);
        signals.col(edge + T + i) = 2 * signals.col(edge + T - 1) - signals.col(edge + T - 2 - i);
    }
    const std::vector<std::array<double, 2>> steady = steadyStates(sections);
    cascade(sections, steady, signals, 0, length - 1);
    cascade(sections, steady, signals, length - 1, 0);
    columns = signals.middleCols(edge, T).transpose();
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

void interpolateCensored(const std::vector<char> &kept, Eigen::Ref<Eigen::MatrixXd> columns)
{
    const Eigen::Index T = columns.rows();
    std::vector<Eigen::Index> knots;
    for (Eigen::Index t = 0; t < T && t < Eigen::Index(kept.size()); ++t) {
        if (kept[std::size_t(t)])
            knots.push_back(t);
    }
    const Eigen::Index n = Eigen::Index(knots.size());
    if (n < 2 || n == T)
        return;
    const Eigen::Index c = columns.cols();
    // Signals x knots: each knot's values one contiguous vector.
    Eigen::MatrixXd y(c, n);
    for (Eigen::Index j = 0; j < n; ++j)
        y.col(j) = columns.row(knots[std::size_t(j)]).transpose();
    Eigen::VectorXd h(n - 1);
    for (Eigen::Index j = 0; j + 1 < n; ++j)
        h(j) = double(knots[std::size_t(j + 1)] - knots[std::size_t(j)]);
    // Second derivatives at the knots (the moments M).
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(c, n);
    if (n == 3) {
        // Not-a-knot through three points is their parabola.
        const Eigen::VectorXd second =
            2.0 * ((y.col(2) - y.col(1)) / h(1) - (y.col(1) - y.col(0)) / h(0)) / (h(0) + h(1));
        M.colwise() = second;
    } else if (n >= 4) {
        // Interior equations h_{j-1} M_{j-1} + 2 (h_{j-1} + h_j) M_j + h_j M_{j+1} = 6 (d_j - d_{j-1}),
        // with M_0 and M_{n-1} eliminated by the not-a-knot conditions
        // (equal third derivatives across the second and the last but one knot).
        const Eigen::Index m = n - 2;
        Eigen::VectorXd lower(m), diag(m), upper(m);
        Eigen::MatrixXd rhs(c, m);
        for (Eigen::Index i = 0; i < m; ++i) {
            const Eigen::Index j = i + 1;
            lower(i) = h(j - 1);
            diag(i) = 2 * (h(j - 1) + h(j));
            upper(i) = h(j);
            rhs.col(i) = 6.0 * ((y.col(j + 1) - y.col(j)) / h(j) - (y.col(j) - y.col(j - 1)) / h(j - 1));
        }
        // M_0 = ((h0 + h1) M_1 - h0 M_2) / h1
        const double h0 = h(0), h1 = h(1);
        diag(0) += lower(0) * (h0 + h1) / h1;
        upper(0) -= lower(0) * h0 / h1;
        lower(0) = 0;
        // M_{n-1} = ((hb + ha) M_{n-2} - hb M_{n-3}) / ha, ha = h_{n-3}, hb = h_{n-2}
        const double ha = h(n - 3), hb = h(n - 2);
        diag(m - 1) += upper(m - 1) * (ha + hb) / ha;
        lower(m - 1) -= upper(m - 1) * hb / ha;
        upper(m - 1) = 0;
        if (m == 1) {
            M.col(1) = rhs.col(0) / diag(0);
        } else {
            // Thomas algorithm; the system is diagonally dominant.
            for (Eigen::Index i = 1; i < m; ++i) {
                const double w = lower(i) / diag(i - 1);
                diag(i) -= w * upper(i - 1);
                rhs.col(i) -= w * rhs.col(i - 1);
            }
            M.col(m) = rhs.col(m - 1) / diag(m - 1);
            for (Eigen::Index i = m - 2; i >= 0; --i)
                M.col(i + 1) = (rhs.col(i) - upper(i) * M.col(i + 2)) / diag(i);
        }
        M.col(0) = ((h0 + h1) * M.col(1) - h0 * M.col(2)) / h1;
        M.col(n - 1) = ((ha + hb) * M.col(n - 2) - hb * M.col(n - 3)) / ha;
    }
    Eigen::Index piece = 0;
    for (Eigen::Index t = 0; t < T; ++t) {
        if (t < Eigen::Index(kept.size()) && kept[std::size_t(t)])
            continue;
        while (piece + 2 < n && knots[std::size_t(piece + 1)] < t)
            ++piece;
        const double xa = double(knots[std::size_t(piece)]);
        const double xb = double(knots[std::size_t(piece + 1)]);
        const double hh = xb - xa;
        const double a = xb - t;
        const double b = t - xa;
        columns.row(t) = (M.col(piece) * (a * a * a / (6 * hh)) + M.col(piece + 1) * (b * b * b / (6 * hh))
                          + (y.col(piece) / hh - M.col(piece) * (hh / 6)) * a
                          + (y.col(piece + 1) / hh - M.col(piece + 1) * (hh / 6)) * b)
                             .transpose();
    }
}

} // namespace core::denoise

#include "core/denoise/quality.h"

#include <unsupported/Eigen/SpecialFunctions>

#include <algorithm>
#include <cmath>
#include <limits>

namespace core::denoise {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

double median(std::vector<double> values)
{
    if (values.empty())
        return NaN;
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(half), values.end());
    const double upper = values[half];
    if (values.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(half));
    return (lower + upper) / 2;
}

} // namespace

Eigen::VectorXd temporalSnr(const Eigen::MatrixXd &series)
{
    const Eigen::Index T = series.rows();
    Eigen::VectorXd snr(series.cols());
    for (Eigen::Index c = 0; c < series.cols(); ++c) {
        const double mean = series.col(c).mean();
        const double deviation = std::sqrt((series.col(c).array() - mean).square().sum() / double(T));
        snr(c) = deviation > 0 ? mean / deviation : NaN;
    }
    return snr;
}

Eigen::VectorXd dvars(const Eigen::MatrixXd &series)
{
    const Eigen::Index T = series.rows();
    Eigen::VectorXd values(T);
    if (T == 0)
        return values;
    values(0) = NaN;
    for (Eigen::Index t = 1; t < T; ++t)
        values(t) = std::sqrt((series.row(t) - series.row(t - 1)).squaredNorm() / double(series.cols()));
    return values;
}

double meanOverPairs(const Eigen::VectorXd &values, const std::vector<char> &kept)
{
    double sum = 0;
    int count = 0;
    for (Eigen::Index t = 1; t < values.size(); ++t) {
        if (!kept.empty() && !(kept[std::size_t(t)] && kept[std::size_t(t - 1)]))
            continue;
        sum += values(t);
        ++count;
    }
    return count > 0 ? sum / count : NaN;
}

double meanFd(const Eigen::VectorXd &fd)
{
    return fd.size() > 1 ? fd.tail(fd.size() - 1).mean() : NaN;
}

double maxFd(const Eigen::VectorXd &fd)
{
    return fd.size() > 1 ? fd.tail(fd.size() - 1).maxCoeff() : NaN;
}

RunQuality runQuality(const Plan &plan, const Eigen::MatrixXd &before, const Eigen::MatrixXd &after)
{
    RunQuality q;
    q.tsnr = temporalSnr(before);
    q.dvarsBefore = dvars(before);
    q.dvarsAfter = dvars(after);
    q.hasFd = plan.fd.size() == plan.volumes;
    q.meanFd = q.hasFd ? meanFd(plan.fd) : NaN;
    q.maxFd = q.hasFd ? maxFd(plan.fd) : NaN;
    double sum = 0;
    int count = 0;
    for (Eigen::Index i = 0; i < q.tsnr.size(); ++i) {
        if (std::isfinite(q.tsnr(i))) {
            sum += q.tsnr(i);
            ++count;
        }
    }
    q.meanTsnr = count > 0 ? sum / count : NaN;
    q.meanDvarsBefore = meanOverPairs(q.dvarsBefore);
    q.meanDvarsAfter = meanOverPairs(q.dvarsAfter, plan.kept);
    return q;
}

double pearson(const Eigen::VectorXd &x, const Eigen::VectorXd &y)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (Eigen::Index i = 0; i < x.size(); ++i) {
        if (std::isfinite(x(i)) && std::isfinite(y(i))) {
            sx += x(i);
            sy += y(i);
            ++n;
        }
    }
    if (n < 3)
        return NaN;
    const double mx = sx / n, my = sy / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (Eigen::Index i = 0; i < x.size(); ++i) {
        if (std::isfinite(x(i)) && std::isfinite(y(i))) {
            sxy += (x(i) - mx) * (y(i) - my);
            sxx += (x(i) - mx) * (x(i) - mx);
            syy += (y(i) - my) * (y(i) - my);
        }
    }
    if (!(sxx > 0) || !(syy > 0))
        return NaN;
    return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

double pearsonP(double r, int n)
{
    if (!std::isfinite(r) || n < 3)
        return NaN;
    const double df = n - 2;
    if (std::abs(r) >= 1)
        return 0;
    const double t2 = r * r * df / (1 - r * r);
    return Eigen::numext::betainc(df / 2, 0.5, df / (df + t2));
}

Eigen::VectorXd upperTriangle(const Eigen::MatrixXd &matrix)
{
    const Eigen::Index n = matrix.rows();
    Eigen::VectorXd edges(n * (n - 1) / 2);
    Eigen::Index k = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = i + 1; j < n; ++j)
            edges(k++) = matrix(i, j);
    }
    return edges;
}

QcFc qcFc(const Eigen::MatrixXd &edges, const Eigen::VectorXd &meanFd, const Eigen::VectorXd &distances)
{
    const Eigen::Index subjects = edges.rows();
    const Eigen::Index count = edges.cols();
    QcFc result;
    result.r = Eigen::VectorXd::Constant(count, NaN);
    result.p = Eigen::VectorXd::Constant(count, NaN);
    // Subjects whose mean FD is known take part.
    std::vector<Eigen::Index> rows;
    for (Eigen::Index s = 0; s < subjects; ++s) {
        if (std::isfinite(meanFd(s)))
            rows.push_back(s);
    }
    const int n = int(rows.size());
    if (n >= 3) {
        Eigen::VectorXd fd(n);
        for (int i = 0; i < n; ++i)
            fd(i) = meanFd(rows[std::size_t(i)]);
        fd.array() -= fd.mean();
        const double fdNorm = fd.norm();
        const bool everyone = n == subjects;
        std::vector<double> x(static_cast<std::size_t>(n));
        // Edge by edge, each column once through the cache: its mean, then
        // its centred products with the centred FD and its own.
        for (Eigen::Index e = 0; e < count && fdNorm > 0; ++e) {
            const double *column = edges.col(e).data();
            if (!everyone) {
                for (int i = 0; i < n; ++i)
                    x[std::size_t(i)] = column[rows[std::size_t(i)]];
                column = x.data();
            }
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += column[i];
            const double mean = sum / n;
            if (!std::isfinite(mean))
                continue;
            double product = 0, squares = 0;
            for (int i = 0; i < n; ++i) {
                const double centred = column[i] - mean;
                product += centred * fd(i);
                squares += centred * centred;
            }
            if (!(squares > 0))
                continue;
            const double r = std::clamp(product / (std::sqrt(squares) * fdNorm), -1.0, 1.0);
            result.r(e) = r;
            result.p(e) = pearsonP(r, n);
        }
    }
    std::vector<double> rs, absolute;
    int significant = 0;
    for (Eigen::Index e = 0; e < count; ++e) {
        if (!std::isfinite(result.r(e)))
            continue;
        rs.push_back(result.r(e));
        absolute.push_back(std::abs(result.r(e)));
        significant += result.p(e) < 0.05 ? 1 : 0;
    }
    result.edges = int(rs.size());
    result.medianR = median(rs);
    result.medianAbsR = median(absolute);
    result.shareSignificant = rs.empty() ? NaN : double(significant) / double(rs.size());
    result.distanceCorrelation = distances.size() == count ? pearson(result.r, distances) : NaN;
    return result;
}

} // namespace core::denoise

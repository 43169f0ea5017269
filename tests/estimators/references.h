#pragma once

// Double-precision references for the estimators, written from their
// definitions without the library's code paths (no packing, no blocking, LU
// instead of Cholesky), and the test fixtures.

#include <Eigen/Dense>

#include <cmath>
#include <random>

namespace reference {

// Correlated rows with offsets (100 r), so that neither centring nor scale is trivial.
inline Eigen::MatrixXf noise(int seeds, int volumes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    Eigen::MatrixXf X(seeds, volumes);
    for (int t = 0; t < volumes; ++t) {
        const float common = normal(rng);
        for (int r = 0; r < seeds; ++r)
            X(r, t) = normal(rng) + 0.4f * float(r % 3) * common + 100.0f * float(r);
    }
    return X;
}

inline Eigen::VectorXd unitWeights(int volumes)
{
    return Eigen::VectorXd::Ones(volumes);
}

// numpy.hamming
inline Eigen::VectorXd hamming(int length)
{
    Eigen::VectorXd w(length);
    for (int t = 0; t < length; ++t)
        w[t] = length == 1 ? 1.0 : 0.54 - 0.46 * std::cos(2.0 * M_PI * t / (length - 1));
    return w;
}

// Weighted centred products G(i, j) = sum_t w_t (x_i - m_i)(x_j - m_j).
inline Eigen::MatrixXd products(const Eigen::MatrixXf &X, const Eigen::VectorXd &w)
{
    const Eigen::MatrixXd x = X.cast<double>();
    const Eigen::VectorXd mean = (x * w) / w.sum();
    const Eigen::MatrixXd c = x.colwise() - mean;
    return c * w.asDiagonal() * c.transpose();
}

inline Eigen::MatrixXd normalised(const Eigen::MatrixXd &C)
{
    const Eigen::VectorXd d = C.diagonal().cwiseSqrt();
    return C.array() / (d * d.transpose()).array();
}

inline Eigen::MatrixXd correlation(const Eigen::MatrixXf &X, const Eigen::VectorXd &w)
{
    return normalised(products(X, w));
}

inline Eigen::MatrixXd covariance(const Eigen::MatrixXf &X, const Eigen::VectorXd &w)
{
    const double v1 = w.sum(), v2 = w.squaredNorm();
    return products(X, w) / (v1 - v2 / v1);
}

struct Shrunk
{
    Eigen::MatrixXd covariance;
    double shrinkage;
};

// The reference toolkits' closed form, step by step, on samples y_t = sqrt(T w_t / V1) (x_t - m).
inline Shrunk ledoitWolf(const Eigen::MatrixXf &X, const Eigen::VectorXd &w)
{
    const double T = double(X.cols()), n = double(X.rows());
    const Eigen::MatrixXd x = X.cast<double>();
    const Eigen::VectorXd mean = (x * w) / w.sum();
    Eigen::MatrixXd Y = (x.colwise() - mean).transpose(); // T x n
    for (Eigen::Index t = 0; t < Y.rows(); ++t)
        Y.row(t) *= std::sqrt(T * w[t] / w.sum());
    const Eigen::MatrixXd empirical = Y.transpose() * Y / T;
    const Eigen::MatrixXd Y2 = Y.array().square();
    const Eigen::VectorXd traces = Y2.colwise().sum().transpose() / T;
    const double mu = traces.sum() / n;
    const double betaSum = (Y2.transpose() * Y2).sum();
    const double deltaSum = (Y.transpose() * Y).array().square().sum() / (T * T);
    double beta = (betaSum / T - deltaSum) / (n * T);
    const double delta = (deltaSum - 2.0 * mu * traces.sum() + n * mu * mu) / n;
    beta = std::min(beta, delta);
    const double shrinkage = beta == 0 ? 0.0 : beta / delta;
    Eigen::MatrixXd shrunk = (1.0 - shrinkage) * empirical;
    shrunk.diagonal().array() += shrinkage * mu;
    return {shrunk, shrinkage};
}

// From the LU inverse, diagonal included (-1).
inline Eigen::MatrixXd partialCorrelation(const Eigen::MatrixXd &C)
{
    const Eigen::MatrixXd P = C.fullPivLu().inverse();
    return -normalised(P);
}

inline double largestDifference(const Eigen::MatrixXf &actual, const Eigen::MatrixXd &expected)
{
    return (actual.cast<double>() - expected).cwiseAbs().maxCoeff();
}

inline bool exactlySymmetric(const Eigen::MatrixXf &M)
{
    for (Eigen::Index j = 0; j < M.cols(); ++j) {
        for (Eigen::Index i = 0; i < j; ++i) {
            if (!(M(i, j) == M(j, i)) && !(std::isnan(M(i, j)) && std::isnan(M(j, i))))
                return false;
        }
    }
    return true;
}

} // namespace reference

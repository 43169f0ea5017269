#include "engine/measures.h"

#include <cmath>

Eigen::MatrixXf computeCorrelation(const Eigen::MatrixXf &timeSeries)
{
    const Eigen::Index n = timeSeries.rows();
    const float N = static_cast<float>(timeSeries.cols());

    // Mean and spread depend on one row only, so they are computed once per row.
    Eigen::MatrixXf centred(n, timeSeries.cols());
    Eigen::VectorXf spread(n);
    for (Eigen::Index r = 0; r < n; ++r) {
        const float mean = timeSeries.row(r).sum() / N;
        centred.row(r) = timeSeries.row(r).array() - mean;
        const float squares = centred.row(r).squaredNorm() / N;
        const float centredMean = centred.row(r).sum() / N;
        spread[r] = std::sqrt(squares - std::pow(centredMean, 2.0f));
    }

    // e(i, j) = sum_t xc_i[t] xc_j[t] for every ordered pair.
    const Eigen::MatrixXf products = centred * centred.transpose();
    Eigen::MatrixXf R(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i < n; ++i)
            R(i, j) = products(i, j) / ((N * spread[i]) * spread[j]);
    }
    return R;
}

Eigen::MatrixXf computePartialCorrelation(const Eigen::MatrixXf &timeSeries)
{
    const Eigen::MatrixXf C = computeCorrelation(timeSeries);
    const Eigen::Index n = C.rows();
    if (n == 0)
        return C;
    const Eigen::MatrixXf P = Eigen::PartialPivLU<Eigen::MatrixXf>(C).inverse();
    Eigen::MatrixXf Q(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i < n; ++i)
            Q(i, j) = -P(i, j) / std::sqrt(P(i, i) * P(j, j));
    }
    return Q;
}

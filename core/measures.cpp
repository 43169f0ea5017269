/*
 * Wrappers that each run one segment through estimators::estimate() and pass on nothing but the
 * matrix, so callers recognise a refused segment only by its NaN values.
 */
#include "core/measures.h"

#include "core/estimators/estimators.h"

namespace {

Eigen::MatrixXf segment(const Eigen::MatrixXf &timeSeries, estimators::SegmentMeasure measure)
{
    return estimators::estimate(timeSeries, {measure, false, false}).matrix;
}

} // namespace

Eigen::MatrixXf computeCorrelation(const Eigen::MatrixXf &timeSeries)
{
    return segment(timeSeries, estimators::SegmentMeasure::Correlation);
}

Eigen::MatrixXf computePartialCorrelation(const Eigen::MatrixXf &timeSeries)
{
    return segment(timeSeries, estimators::SegmentMeasure::PartialCorrelation);
}

Eigen::MatrixXf computeCovariance(const Eigen::MatrixXf &timeSeries)
{
    return segment(timeSeries, estimators::SegmentMeasure::Covariance);
}

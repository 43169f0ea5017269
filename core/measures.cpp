/*
 * Computes the correlation, partial correlation or covariance of one segment by handing the series
 * to estimators::estimate with the matching SegmentMeasure, both option flags off, and keeping
 * just the matrix of the result. No arithmetic happens here, so a change to a measure belongs in
 * the estimators.
 */
#include "core/measures.h"

#include "core/estimators/estimators.h"

namespace {

// A template so that float and double series both reach the estimator as they are, uncast.
template <typename Series>
Eigen::MatrixXf segment(const Series &timeSeries, estimators::SegmentMeasure measure)
{
    return estimators::estimate(timeSeries, {measure, false, false}).matrix;
}

} // namespace

Eigen::MatrixXf computeCorrelation(const estimators::SeriesF &timeSeries)
{
    return segment(timeSeries, estimators::SegmentMeasure::Correlation);
}

Eigen::MatrixXf computeCorrelation(const estimators::SeriesD &timeSeries)
{
    return segment(timeSeries, estimators::SegmentMeasure::Correlation);
}

Eigen::MatrixXf computePartialCorrelation(const estimators::SeriesF &timeSeries)
{
    return segment(timeSeries, estimators::SegmentMeasure::PartialCorrelation);
}

Eigen::MatrixXf computePartialCorrelation(const estimators::SeriesD &timeSeries)
{
    return segment(timeSeries, estimators::SegmentMeasure::PartialCorrelation);
}

Eigen::MatrixXf computeCovariance(const estimators::SeriesF &timeSeries)
{
    return segment(timeSeries, estimators::SegmentMeasure::Covariance);
}

Eigen::MatrixXf computeCovariance(const estimators::SeriesD &timeSeries)
{
    return segment(timeSeries, estimators::SegmentMeasure::Covariance);
}

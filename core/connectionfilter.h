#pragma once

#include <Eigen/Core>

// Thresholding of a connectivity matrix, by value and by density. A
// connection is an entry (i, j), i < j, that is a number greater than 0, as
// the graph library reads the matrix; the filter keeps some of them.
namespace core {

struct ConnectionFilter
{
    // Keeps the connections whose value lies within [lowBound, upperBound].
    bool withinRange = false;
    double lowBound = 0.0;
    double upperBound = 1.0;

    // Keeps the given percentage of the strongest connections: those at
    // least as strong as the k-th strongest, k = ceil(percent / 100 x the
    // number of connections). All connections tied with the k-th are kept,
    // so ties can take the result above the percentage, never below it, and
    // the result does not depend on the order of the nodes.
    bool strongest = false;
    int percent = 85;

    bool isActive() const { return withinRange || strongest; }
    bool operator==(const ConnectionFilter &other) const;
    bool operator!=(const ConnectionFilter &other) const { return !(*this == other); }
};

// The matrix with the kept connections and 0 in place of every other entry
// off the diagonal (lower triangle mirrored from the upper, the diagonal as
// it was). With both parts on, the range applies first and the percentage is
// taken of the connections within the range. Bounds compare in single
// precision, so a bound of 0.3 keeps a value stored as 0.3f. An inactive
// filter, or a matrix left empty (NaN, core/leftempty.h), returns the matrix
// unchanged.
Eigen::MatrixXf filterConnections(const Eigen::MatrixXf &matrix, const ConnectionFilter &filter);

// The connections of the matrix (upper triangle, numbers greater than 0).
int connectionCount(const Eigen::MatrixXf &matrix);

} // namespace core

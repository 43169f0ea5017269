/*
 * Scans a square matrix and answers false at the first off-diagonal value that is not NaN; an
 * infinity counts as a value too.
 */
#include "core/leftempty.h"

#include <cmath>

namespace core {

bool leftEmpty(const Eigen::MatrixXf &matrix)
{
    const Eigen::Index n = matrix.rows();
    if (n < 2 || matrix.cols() != n)
        return false;
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i < n; ++i) {
            if (i != j && !std::isnan(matrix(i, j)))
                return false;
        }
    }
    return true;
}

} // namespace core

/*
 * Measures how far subjects lie apart by the spectra of one matrix each: a matrix is picked per
 * member, its spectrum computed, and each pair of spectra turned into a distance. The notices
 * travel in the same result as the numbers, so a caller has to look at completed before reading
 * distances. The table formatter stands apart and takes any matrix.
 */
#include "core/groupdistance.h"

#include <tessela/tessela.h>

#include <QCoreApplication>

#include <algorithm>

namespace group {
namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("core", text);
}

} // namespace

// An empty member list returns at once with completed false and no message, so a caller cannot
// count on a notice to explain an early end.
Comparison compareMembers(const QVector<Member> &members, bool useFiltered)
{
    Comparison comparison;
    if (members.isEmpty())
        return comparison;

    QVector<Eigen::MatrixXf> firsts;
    firsts.reserve(members.size());
    for (const Member &member : members) {
        // Checked with useFiltered as well, because the size comparison and the padding below read
        // these matrices, not the trees.
        if (member.matrices.isEmpty()) {
            comparison.messages.append(
                tr("Subject %1 has no connectivity matrix. Aborting comparison.").arg(member.name));
            return comparison;
        }
        firsts.append(member.matrices.first());
    }

    const Eigen::MatrixXf &reference = firsts.first();
    const bool sizesDiffer = std::any_of(firsts.cbegin(), firsts.cend(), [&](const Eigen::MatrixXf &m) {
        return m.rows() != reference.rows() || m.cols() != reference.cols();
    });
    if (sizesDiffer)
        comparison.messages.append(
            tr("Group matrix sizes do not match. They will be padded with zeros."));
    // Matrices of 90 and 116 rows give a padding of 116, which is passed on with every pair so
    // that all distances share one length.
    Eigen::Index padding = 0;
    for (const Eigen::MatrixXf &m : qAsConst(firsts))
        padding = std::max(padding, m.rows());
    comparison.paddingSize = int(padding);

    QVector<Eigen::MatrixXf> compared;
    if (useFiltered) {
        comparison.messages.append(tr("Will use the MST-filtered connectivity matrices."));
        for (const Member &member : members) {
            const QVector<Eigen::MatrixXf> &trees = member.trees;
            if (!member.hasTrees || trees.isEmpty()) {
                comparison.messages.append(
                    tr("Subject %1 was computed without its minimum spanning tree; compute it again with the tree "
                       "(\"compute Minimum Spanning Tree\", or \"mst\": true in a study file), or compare the "
                       "full-weighted matrices. Aborting comparison.")
                        .arg(member.name));
                return comparison;
            }
            compared.append(trees.first());
        }
    } else {
        comparison.messages.append(tr("Will use the full-weighted connectivity matrices."));
        compared = firsts;
    }

    const int n = compared.size();
    comparison.distances = Eigen::MatrixXf::Zero(n, n);
    comparison.messages.append(tr("Computing distance score..."));
    // Each spectrum once: n decompositions instead of n(n + 1).
    QVector<Eigen::VectorXd> spectra;
    spectra.reserve(n);
    for (const Eigen::MatrixXf &m : qAsConst(compared))
        spectra.append(tessela::distances::spectrum(m));
    // Starting j at i includes the diagonal: three members give six distances, and the cells below
    // the diagonal keep the zeros set above.
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j)
            comparison.distances(i, j) = tessela::distances::spectral_distance(spectra.at(i), spectra.at(j),
                                                                               comparison.paddingSize);
    }
    comparison.completed = true;
    return comparison;
}

QString formatDistanceTable(const Eigen::MatrixXf &distances)
{
    QString text;
    // Zeros below the diagonal of a comparison are printed like the other values, so the table
    // alone does not tell them from a distance of 0.
    for (Eigen::Index i = 0; i < distances.rows(); ++i) {
        for (Eigen::Index j = 0; j < distances.cols(); ++j)
            text += QStringLiteral("%1\t").arg(QString::number(double(distances(i, j)), 'g', 6));
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace group

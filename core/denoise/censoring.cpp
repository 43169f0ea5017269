/*
 * Decides which volumes of a run the denoising keeps. runDisplacement takes the displacement from
 * the confounds table or has framewiseDisplacement compute it, and censorMask turns that series
 * and the DVARS into a mask with one entry per volume. The mask grows in a fixed order:
 * thresholds, neighbours, volumes named by the caller, then segments left too short.
 */
#include "core/denoise/censoring.h"

#include <algorithm>
#include <cmath>

namespace core::denoise {

Eigen::VectorXd framewiseDisplacement(const Eigen::MatrixXd &motion, double radiusMm)
{
    const Eigen::Index T = motion.rows();
    Eigen::VectorXd fd = Eigen::VectorXd::Zero(T);
    for (Eigen::Index t = 1; t < T; ++t) {
        double sum = 0;
        for (int c = 0; c < 6; ++c) {
            const double step = std::abs(motion(t, c) - motion(t - 1, c));
            // With a radius of 50 mm, a shift of 0.1 mm and a turn of 0.002 rad add 0.1 + 50 x
            // 0.002 = 0.2 mm.
            sum += c < 3 ? step : radiusMm * step;
        }
        fd(t) = sum;
    }
    return fd;
}

core::Result<Eigen::VectorXd> runDisplacement(const ConfoundTable &table, double radiusMm, QString *source)
{
    const int fdColumn = table.columns.indexOf(QStringLiteral("framewise_displacement"));
    // The table's own column wins over the motion columns, and radiusMm then has no effect.
    if (fdColumn >= 0) {
        Eigen::VectorXd fd = table.values.col(fdColumn);
        for (Eigen::Index t = 0; t < fd.size(); ++t) {
            if (std::isnan(fd(t)))
                fd(t) = 0;
        }
        if (source)
            *source = QStringLiteral("framewise_displacement");
        return fd;
    }
    const QStringList names{QStringLiteral("trans_x"), QStringLiteral("trans_y"), QStringLiteral("trans_z"),
                            QStringLiteral("rot_x"),   QStringLiteral("rot_y"),   QStringLiteral("rot_z")};
    Eigen::MatrixXd motion(table.values.rows(), 6);
    // The missing names are collected over the whole loop, so one error lists them all.
    QStringList missing;
    for (int c = 0; c < names.size(); ++c) {
        const int column = table.columns.indexOf(names.at(c));
        if (column < 0) {
            missing.append(names.at(c));
            continue;
        }
        // The order comes from names, not from the table, because framewiseDisplacement applies
        // the radius to columns 3 to 5.
        motion.col(c) = table.values.col(column);
    }
    if (!missing.isEmpty())
        return core::Error::inFile(table.file, QStringLiteral("has no column \"framewise_displacement\" and lacks the "
                                                              "motion column%1 %2 to compute it from; censoring by FD "
                                                              "needs one or the other")
                                                   .arg(missing.size() == 1 ? QString() : QStringLiteral("s"),
                                                        missing.join(QStringLiteral(", "))));
    // A NaN would spread to the displacement of its own volume and the next, and since NaN exceeds
    // no threshold, both would pass as unflagged.
    for (Eigen::Index t = 0; t < motion.rows(); ++t) {
        for (int c = 0; c < 6; ++c) {
            if (!std::isfinite(motion(t, c)))
                return core::Error::atLine(table.file, table.lines.value(int(t)),
                                           QStringLiteral("motion column \"%1\" holds n/a; FD is computed from the six "
                                                          "motion columns, which need a number in every row")
                                               .arg(names.at(c)));
        }
    }
    if (source)
        *source = QStringLiteral("trans_*, rot_* (%1 mm)").arg(radiusMm);
    return framewiseDisplacement(motion, radiusMm);
}

std::vector<char> censorMask(const Eigen::VectorXd &fd, const Eigen::VectorXd &dvars, const Censoring &censoring,
                             int volumes, const QVector<int> &alsoCensored)
{
    std::vector<char> flagged(std::size_t(std::max(volumes, 0)), 0);
    for (int t = 0; t < volumes; ++t) {
        // A threshold of 0 switches its test off. A value equal to the threshold stays, and so
        // does a NaN, which compares false.
        const bool byFd = censoring.fdThreshold > 0 && t < fd.size() && fd(t) > censoring.fdThreshold;
        const bool byDvars = censoring.dvarsThreshold > 0 && t < dvars.size() && dvars(t) > censoring.dvarsThreshold;
        if (byFd || byDvars)
            flagged[std::size_t(t)] = 1;
    }
    // The mask is kept apart from the flags so that a neighbour censored here does not censor its
    // own neighbours in turn. Volume 5 flagged, with before = 1 and after = 2, takes out 4 to 7,
    // cut to the run's ends.
    std::vector<char> kept(flagged.size(), 1);
    for (int t = 0; t < volumes; ++t) {
        if (!flagged[std::size_t(t)])
            continue;
        for (int u = std::max(0, t - censoring.before); u <= std::min(volumes - 1, t + censoring.after); ++u)
            kept[std::size_t(u)] = 0;
    }
    // These volumes get no neighbours censored with them, but they do split segments for the step
    // below.
    for (const int t : alsoCensored) {
        if (t >= 0 && t < volumes)
            kept[std::size_t(t)] = 0;
    }
    const bool anyCensored = std::find(kept.cbegin(), kept.cend(), 0) != kept.cend();
    if (anyCensored && censoring.minSegment > 1) {
        int start = -1;
        // The loop goes one step past the end to close a segment that reaches the last volume.
        // With minSegment = 3, the mask 1 1 0 1 1 1 loses its first two volumes and keeps the last
        // three.
        for (int t = 0; t <= volumes; ++t) {
            const bool in = t < volumes && kept[std::size_t(t)];
            if (in && start < 0)
                start = t;
            if (!in && start >= 0) {
                if (t - start < censoring.minSegment)
                    std::fill(kept.begin() + start, kept.begin() + t, 0);
                start = -1;
            }
        }
    }
    return kept;
}

} // namespace core::denoise

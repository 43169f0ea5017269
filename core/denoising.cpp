/*
 * Plans a run's denoising and, for a single block, applies it at once. Both ways in meet in
 * planWithTable, which checks the options, builds the plan and adds its warnings and record.
 * planRun stops there and hands the plan on; denoiseWithKeys first reads its options from JSON
 * keys, then applies the plan to the series. The first error ends the work and is returned.
 */
#include "core/denoising.h"

#include "core/denoise/regression.h"
#include "core/denoisekeys.h"
#include "core/validation.h"

#include <optional>

namespace core::denoise {
namespace {

// table may be null for a run without confounds; the column check is then skipped and the
// censoring warning names no file.
Result<PlannedRun> planWithTable(const DenoiseOptions &options, const ConfoundTable *table, int volumes,
                                 double repetitionTime)
{
    // Options handed to planRun need not have come through readDenoiseKeys, so the limits are
    // checked here for both ways in.
    if (const Error refused = firstProblem(validate(options)); refused.isSet())
        return refused;
    Result<Plan> planned = planDenoising(table, options, volumes, repetitionTime);
    if (!planned)
        return planned.error();
    PlannedRun run;
    const Plan &plan = planned.value();
    if (table)
        run.warnings = unfittableColumns(*table, plan.columns);
    // Too much censoring is a warning, not an error: the plan is still returned and can be
    // applied. Shares are fractions, shown as percentages: 0.256 prints as 25.6 and a limit of 0.2
    // as 20.
    if (plan.excluded)
        run.warnings.append(Error::inFile(table ? table->file : QString(),
                                          QStringLiteral("censoring leaves out %1 of %2 volumes (%3 %), more than "
                                                         "\"max_censored_share\" %4 %; the run takes no part in the "
                                                         "group step")
                                              .arg(plan.censored)
                                              .arg(plan.volumes)
                                              .arg(100 * plan.censoredShare, 0, 'f', 1)
                                              .arg(100 * plan.maxCensoredShare, 0, 'g', 4)));
    // Must come before the move below: plan refers to the value inside planned, which is emptied
    // into the shared pointer.
    run.record = describePlan(plan, options);
    run.plan = std::make_shared<const Plan>(std::move(planned).value());
    return run;
}

} // namespace

Result<PlannedRun> planRun(const DenoiseOptions &options, const QString &confoundsPath, int volumes,
                           double repetitionTime)
{
    std::optional<ConfoundTable> table;
    if (!confoundsPath.isEmpty()) {
        Result<ConfoundTable> read = readConfounds(confoundsPath);
        if (!read)
            return read.error();
        table = std::move(read).value();
    }
    // The pointer is to the local table, which lasts only until planRun returns.
    return planWithTable(options, table ? &*table : nullptr, volumes, repetitionTime);
}

Result<Denoised> denoiseWithKeys(const Eigen::Ref<const Eigen::MatrixXd> &series, const QJsonObject &keys,
                                 const ConfoundTable *table, double repetitionTime)
{
    DenoiseOptions options;
    const QVector<KeyProblem> problems = readDenoiseKeys(keys, &options);
    if (!problems.isEmpty())
        return Error::plain(problems.first().key + QStringLiteral(": ") + problems.first().reason);
    // Rows are volumes, so the series itself sets the run's length for the plan.
    Result<PlannedRun> run = planWithTable(options, table, int(series.rows()), repetitionTime);
    if (!run)
        return run.error();
    const Plan &plan = *run.value().plan;
    Denoised done;
    done.series = applyPlan(plan, series);
    done.kept = plan.kept;
    done.record = run.value().record;
    done.warnings = run.value().warnings;
    done.plan = run.value().plan;
    return done;
}

Result<Denoised> denoiseWithKeys(const Eigen::Ref<const Eigen::MatrixXd> &series, const QJsonObject &keys,
                                 const QString &confoundsPath, double repetitionTime)
{
    // The cast selects the overload that takes a table, where null means no confounds.
    if (confoundsPath.isEmpty())
        return denoiseWithKeys(series, keys, static_cast<const ConfoundTable *>(nullptr), repetitionTime);
    const Result<ConfoundTable> table = readConfounds(confoundsPath);
    if (!table)
        return table.error();
    return denoiseWithKeys(series, keys, &table.value(), repetitionTime);
}

} // namespace core::denoise

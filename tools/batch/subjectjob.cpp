/*
 * Loads one subject of a study from its input files, computes its connectivity (for the tangent
 * measure, its segments' covariances) and writes the outputs with a JSON record into a staging
 * folder that is published as the last step. loadSubject has to return true first: it fills a
 * LoadedSubject with the data, the analysis choice, the denoising plan and the warnings, which
 * computeSubject then reads without changing it. hashInputs describes the input files by path, in
 * the form computeSubject looks up in loaded.described before describing a file itself. Failures
 * come back as text lines that begin with the subject's name.
 */
#include "tools/batch/subjectjob.h"

#include "tools/batch/mapsoutput.h"
#include "tools/batch/messagetext.h"
#include "tools/batch/outputfolder.h"
#include "tools/batch/outputs.h"
#include "tools/batch/qualityfiles.h"
#include "tools/batch/resultfiles.h"
#include "tools/batch/stopsignal.h"

#include "core/estimators/emptysegments.h"
#include "core/denoise/confounds.h"
#include "core/denoisekeys.h"
#include "core/denoising.h"
#include "core/denoise/regression.h"
#include "core/files/inputfile.h"
#include "sources/hostfiles/hostfilessource.h"
#include "sources/nifti/niftisource.h"
#include "sources/surface/surfacesource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <memory>
#include <optional>

namespace batch {
namespace {

// Has to match the marker on the names of empty regions character for character: regionNames tests
// for it and cuts off exactly its length.
const QString EmptySuffix = QStringLiteral(" (empty)");

// Turns failures into lines that begin with the subject's name. It keeps a reference to the plan
// and a pointer to the list, so both must outlive it. Both overloads return false, so that a bool
// function can report and leave in one statement.
class Reporter
{
public:
    Reporter(const StudySubject &plan, QStringList *errors)
        : plan(plan)
        , errors(errors)
    {
    }

    bool fail(const QString &file, const QString &text)
    {
        // The three texts go into one arg call, which fills the placeholders in a single pass: a
        // "%2" inside a file name or message stays as it is.
        errors->append(QStringLiteral("%1: %2: %3").arg(plan.name, shown(file), text));
        return false;
    }

    // Takes the error by value because its file is rewritten to the displayed form before the line
    // is built.
    bool fail(core::Error error)
    {
        error.file = shown(error.file);
        errors->append(QStringLiteral("%1: %2").arg(plan.name, error.toString()));
        return false;
    }

private:
    const StudySubject &plan;
    QStringList *errors;
};

// The region's name as the VOI file gives it, without the marker the subject
// adds to regions that have no voxels.
QStringList regionNames(const core::RegionTimeCourses &regions)
{
    // A copy, so that the loaded regions keep their marked names.
    QStringList names = regions.names;
    for (const int empty : regions.emptyRegions) {
        // An index outside the names is skipped, and a name without the marker is left alone. "V1
        // (empty)" loses its last 8 characters and becomes "V1".
        if (empty >= 0 && empty < names.size() && names.at(empty).endsWith(EmptySuffix))
            names[empty].chop(EmptySuffix.size());
    }
    return names;
}

// Turns the study's seeds, each a name or an index from 0, into region indexes in the order given.
// A bad seed is reported and the loop goes on, so one run lists the faults of all seeds. A
// negative index means that the seed is given by name.
bool resolveSeeds(const StudySubject &plan, const core::RegionTimeCourses &loaded, QVector<int> *seeds,
                  Reporter &report)
{
    const QStringList names = regionNames(loaded);
    const int regions = loaded.timeCourses.size();
    QVector<int> resolved;
    bool good = true;
    for (const SeedChoice &seed : plan.analysis.seeds) {
        int index = seed.index;
        if (index < 0) {
            // Names need not be unique in the file. With V1, V2, V1 the seed "V1" gives first = 0
            // and again = 2 and is refused, since picking either region would be a guess; the
            // message offers both indexes.
            const int first = names.indexOf(seed.name);
            const int again = first < 0 ? -1 : names.indexOf(seed.name, first + 1);
            if (first < 0) {
                good = report.fail(plan.regionNamesFile(), QStringLiteral("no region named %1; the regions are %2")
                                                 .arg(quoted(seed.name), names.join(QStringLiteral(", "))));
                continue;
            }
            if (again >= 0) {
                good = report.fail(plan.regionNamesFile(), QStringLiteral("%1 names regions %2 and %3; give the index instead")
                                                 .arg(quoted(seed.name))
                                                 .arg(first)
                                                 .arg(again));
                continue;
            }
            index = first;
        } else if (index >= regions || index >= names.size()) {
            // An index must have both a time course and a name. With 5 of each, index 5 is refused
            // and the message gives 0 to 4 as the range.
            good = report.fail(plan.regionNamesFile(), QStringLiteral("seed index %1 is not a region; the file has %2 regions (0 to %3)")
                                             .arg(index)
                                             .arg(regions)
                                             .arg(regions - 1));
            continue;
        }
        // Compares resolved indexes rather than what the study wrote, so a region listed once by
        // name and once by index is caught too.
        if (resolved.contains(index)) {
            good = report.fail(plan.regionNamesFile(), QStringLiteral("region %1 (%2) is listed twice as a seed")
                                             .arg(index)
                                             .arg(names.value(index)));
            continue;
        }
        resolved.append(index);
    }
    // The caller's list is written only when every seed resolved; after a failure it keeps its old
    // content.
    if (good)
        *seeds = resolved;
    return good;
}

// The regions with voxels left out, paired with the seed regions (no seeds:
// every region): a region wholly outside the box has a time course of zeros,
// and correlations of NaN.
void collectRegionWarnings(const StudySubject &plan, const QVector<core::VoxelsLeftOut> &leftOut,
                           const QVector<int> &seeds, LoadedSubject *loaded)
{
    for (const core::VoxelsLeftOut &region : leftOut) {
        if (!seeds.isEmpty() && !seeds.contains(region.region))
            continue;
        // Picks the wording: 40 of 40 voxels outside reads "all 40 voxels" and warns of zeros and
        // NaN, 12 of 40 reads "12 of 40 voxels" and says they were left out.
        const bool all = region.outside >= region.voxels;
        // Each region is noted twice: as counts for the record's "voxels_left_out", and below as a
        // readable line that joins the other warnings.
        loaded->regionWarnings.append(QJsonObject{{QStringLiteral("region"), region.name},
                                                  {QStringLiteral("index"), region.region},
                                                  {QStringLiteral("voxels"), region.voxels},
                                                  {QStringLiteral("outside"), region.outside}});
        loaded->warningLines.append(
            QStringLiteral("%1: region %2: %3 lie outside the VTC's box%4")
                .arg(shown(plan.voi), quoted(region.name))
                .arg(all ? QStringLiteral("all %1 voxels").arg(region.voxels)
                         : QStringLiteral("%1 of %2 voxels").arg(region.outside).arg(region.voxels))
                .arg(all ? QStringLiteral("; its time course is all zeros and its correlations are NaN")
                         : QStringLiteral(" and were left out")));
    }
}

// The denoising the pipeline applies to the seed time series (core/denoise:
// strategy, filter, censoring), from the study's "denoise", the subject's
// confounds table and the run's repetition time; and what it did, for the
// record.
bool prepareDenoising(const StudySubject &plan, const core::RegionTimeCourses &regions, LoadedSubject *loaded,
                      Reporter &report)
{
    const core::denoise::DenoiseOptions &options = plan.analysis.denoise;
    // The volumes are the columns of a time course; the first region's count is taken for the run,
    // and 0 when there are no regions.
    const int volumes = regions.timeCourses.isEmpty() ? 0 : int(regions.timeCourses.first().cols());
    // Cut-offs in hertz mean nothing without the time between volumes. The negated comparison
    // refuses NaN as well as zero and negative values. A reason recorded while reading is
    // preferred to the general one, as it says why the time is unknown.
    if (options.filters() && !(regions.repetitionTime > 0)) {
        core::Error why = regions.noRepetitionTime.isSet()
                              ? regions.noRepetitionTime
                              : core::Error::inFile(plan.runFile(), QStringLiteral("gives no repetition time"));
        // Names the filter for the message: both limits above 0 give "band-pass", only highPassHz
        // gives "high-pass", and what remains is "low-pass".
        const char *filter = options.highPassHz > 0 && options.lowPassHz > 0 ? "band-pass"
                             : options.highPassHz > 0                         ? "high-pass"
                                                                              : "low-pass";
        why.reason += QStringLiteral("; the %1 of \"denoise\" needs one").arg(QLatin1String(filter));
        return report.fail(why);
    }
    core::Result<core::denoise::PlannedRun> planned =
        core::denoise::planRun(options, plan.confounds, volumes, regions.repetitionTime);
    if (!planned) {
        core::Error why = planned.error();
        // A planning error that names no file is put on the run's file, so that the message still
        // points at an input.
        if (why.file.isEmpty())
            why.file = plan.runFile();
        return report.fail(why);
    }
    for (core::Error warning : planned.value().warnings) {
        warning.file = shown(warning.file);
        loaded->warningLines.append(warning.toString());
    }
    loaded->denoising = planned.value().record;
    loaded->data.denoising = planned.value().plan;
    // Without a confounds table the run's own file takes its place here.
    loaded->data.confoundsFile = plan.confounds.isEmpty() ? plan.runFile() : plan.confounds;
    return true;
}

// What a subject's job computes: the result, and for the tangent measure
// the segments' covariances instead of its matrices.
struct Computed
{
    core::AnalysisResult result;
    QVector<Eigen::MatrixXf> covariances;
};

// The way for all measures but tangent: the whole pipeline runs, and the covariances stay empty.
core::Result<Computed> connectivityOf(const LoadedSubject &loaded)
{
    core::Result<core::AnalysisResult> result = core::Pipeline(loaded.data, loaded.choice).run();
    if (!result)
        return result.error();
    return Computed{std::move(result).value(), {}};
}

// Runs only the pipeline's preparation and estimation, so no AnalysisResult comes back from it.
// The fields computeSubject needs are filled in by hand, while the result's matrices stay unfilled
// and the covariances are handed over beside it.
core::Result<Computed> covariancesOf(const LoadedSubject &loaded)
{
    const core::Pipeline pipeline(loaded.data, loaded.choice);
    const core::Result<core::MeasureInput> prepared = pipeline.prepare();
    if (!prepared)
        return prepared.error();
    const core::MeasureInput &input = prepared.value();
    core::Estimates estimates = pipeline.estimate(input);
    // There must be one covariance per interval, because the matrices are later written under the
    // intervals' names; any other count is reported as a failed computation.
    if (estimates.matrices.size() != input.intervals.size())
        return core::Error::inFile(loaded.data.timeCoursesFile, QStringLiteral("the computation gave no result"));
    Computed computed;
    core::AnalysisResult &result = computed.result;
    result.name = loaded.data.name;
    result.seeds = input.seeds;
    result.seedLabels = input.nodeLabels;
    result.scope = loaded.choice.scope;
    result.series = input.series.cast<float>();
    result.intervals = input.intervals;
    result.emptySegments = std::move(estimates.empty);
    computed.covariances = std::move(estimates.matrices);
    return computed;
}

} // namespace

// A file that cannot be described is left out without a message. computeSubject describes each
// file it does not find and reports the failure then.
QHash<QString, QJsonObject> hashInputs(const StudySubject &plan)
{
    QHash<QString, QJsonObject> described;
    for (const InputFile &file : plan.namedFiles()) {
        const core::Result<QJsonObject> record = describeFile(file.given, file.path);
        if (record)
            described.insert(file.path, record.value());
    }
    return described;
}

// Returns false with the reason added to errors. By then loaded may be partly filled, for example
// when the denoising cannot be planned, so it may be used only after true.
bool loadSubject(const StudySubject &plan, LoadedSubject *loaded, QStringList *errors)
{
    Reporter report(plan, errors);
    const Analysis &analysis = plan.analysis;
    // Every named file is checked before a reader opens one; the first refusal ends the job.
    for (const InputFile &file : plan.namedFiles()) {
        if (core::Error refused = core::inputs::check(file.path, core::inputs::AnyInput); refused.isSet())
            return report.fail(refused);
    }

    // True for surface subjects too: it means "not host files", and below it decides whether a
    // protocol can be linked from the run or has to be given.
    const bool nifti = plan.kind != InputKind::HostFiles;
    std::unique_ptr<core::DataSource> source;
    core::SubjectFiles files;
    if (plan.kind == InputKind::Surface) {
        source = std::make_unique<SurfaceSource>();
        files.timeCourses = plan.bold;
        files.timeCoursesRight = plan.boldRight;
        files.regions = plan.atlas;
        files.regionsRight = plan.atlasRight;
        files.protocol = plan.events;
    } else if (nifti) {
        source = std::make_unique<NiftiSource>();
        files.timeCourses = plan.bold;
        files.regions = plan.atlas;
        files.labels = plan.labels;
        files.protocol = plan.events;
    } else {
        source = std::make_unique<HostFilesSource>();
        // Filled by position, so the order must follow the fields of core::SubjectFiles.
        files = core::SubjectFiles{plan.vmr, plan.vtc, plan.voi, plan.prt, QString(), QString(), QString()};
    }
    const bool perInterval = analysis.scope == core::Scope::PerInterval;
    core::LoadedProtocol protocol;
    // The linked protocol is only looked for when the study asks for it.
    if (perInterval && files.protocol.isEmpty()) {
        // For these kinds the events must come from a file the study names, so the subject fails
        // here, before the time courses are read.
        if (nifti)
            return report.fail(plan.bold, QStringLiteral("no \"events\" file is given for the run; give one or set "
                                                         "\"use_protocol\" to false"));
        // With no file given, the reader is asked for the protocol the VTC links. An empty file
        // name in a successful answer means that there is no link.
        const core::Result<core::LoadedProtocol> linked = source->loadProtocol(files);
        if (!linked)
            return report.fail(linked.error());
        if (linked.value().file.isEmpty())
            return report.fail(plan.vtc, QStringLiteral("the VTC links no protocol; give a \"prt\" file or set "
                                                        "\"use_protocol\" to false"));
        protocol = linked.value();
    }
    const core::Result<core::RegionTimeCourses> regions = source->loadRegions(files);
    if (!regions)
        return report.fail(regions.error());
    // A protocol file given is read whatever the mode, as the dialog reads it.
    if (!files.protocol.isEmpty()) {
        // An unreadable file therefore fails the subject even in a whole-run analysis.
        const core::Result<core::LoadedProtocol> given = source->loadProtocol(files);
        if (!given)
            return report.fail(given.error());
        protocol = given.value();
    }
    // Only the file name and the warnings are dropped; the rest of the protocol still goes into
    // the subject's data.
    if (!perInterval) {
        protocol.file.clear();
        protocol.warnings.clear(); // about a protocol that is not used
    }
    // Pointers into regions and protocol, so clearing the protocol's warnings above takes effect
    // here. takeWarnings runs once on either path, at the refusal below or near the end; a second
    // call would double the lines.
    const QVector<core::Error> *warningLists[] = {&regions.value().warnings, &protocol.warnings};
    const auto takeWarnings = [&] {
        for (const QVector<core::Error> *warnings : warningLists) {
            for (core::Error warning : *warnings) {
                warning.file = shown(warning.file);
                loaded->warningLines.append(warning.toString());
            }
        }
    };
    // Refused here, with the warnings that say why, rather than by the
    // pipeline's "no intervals", which cannot.
    if (perInterval && protocol.noIntervals.isSet()) {
        takeWarnings();
        core::Error refused = protocol.noIntervals;
        refused.reason += QStringLiteral(", or set \"use_protocol\" to false");
        return report.fail(refused);
    }

    // Stays empty when the study gives no seeds, which collectRegionWarnings takes as every
    // region.
    QVector<int> seeds;
    if (analysis.seedsGiven && !resolveSeeds(plan, regions.value(), &seeds, report))
        return false;

    loaded->plan = plan;
    // Must come before prepareDenoising, which writes its plan and the confounds file into
    // loaded->data; assigned later, this would wipe them out.
    loaded->data = core::subjectData(plan.name, files, regions.value(), protocol);
    // Recorded only when both the value and its source are known; otherwise it stays empty and the
    // record has no "repetition_time".
    if (regions.value().repetitionTime > 0 && !regions.value().repetitionTimeSource.isEmpty())
        loaded->repetitionTime = QJsonObject{{QStringLiteral("seconds"), regions.value().repetitionTime},
                                             {QStringLiteral("from"), regions.value().repetitionTimeSource}};
    if (analysis.denoise.any() && !prepareDenoising(plan, regions.value(), loaded, report))
        return false;
    // Puts the readers' warnings after those of the denoising and before the lines on left-out
    // voxels.
    takeWarnings();
    loaded->choice = analysisChoice(analysis, seeds);
    collectRegionWarnings(plan, regions.value().leftOut, seeds, loaded);
    return true;
}

// ok is set only after publishing, so each early return hands back an outcome without it. A
// failure adds an error line; a stop request adds none.
SubjectOutcome computeSubject(const LoadedSubject &loaded, const QString &outDir)
{
    SubjectOutcome outcome;
    const StudySubject &plan = loaded.plan;
    Reporter report(plan, &outcome.errors);
    const QString &protocolFile = loaded.data.protocolFile;

    // Inputs first: a result must be traceable to the exact files.
    QJsonObject inputs;
    QVector<InputFile> files = plan.namedFiles();
    // True for every host-file subject without a "prt", even when no protocol was found, hence the
    // second test below. With the VTC given as "data/s1/run.vtc" and a linked run.prt beside it,
    // the protocol is recorded as "data/s1/run.prt".
    const bool linked = plan.kind == InputKind::HostFiles && plan.prt.isEmpty();
    // A linked protocol is named as if the study gave it beside the VTC.
    if (linked && !protocolFile.isEmpty())
        files.append(InputFile{QStringLiteral("prt"),
                               QDir::cleanPath(QFileInfo(plan.vtcGiven).path() + QLatin1Char('/')
                                               + QFileInfo(plan.vtc).absoluteDir().relativeFilePath(protocolFile)),
                               protocolFile});
    // A sidecar may give the repetition time, so it is an input when there is one.
    if (const InputFile sidecar = plan.sidecar(); !sidecar.path.isEmpty() && QFileInfo(sidecar.path).isFile())
        files.append(sidecar);
    for (const InputFile &file : qAsConst(files)) {
        // A stored description is reused only if it carries the path as this input gives it. The
        // same file written in two ways shares one key in the hash, and the record would otherwise
        // show the wrong spelling.
        const auto hashed = loaded.described.constFind(file.path);
        if (hashed != loaded.described.constEnd() && hashed->value(QStringLiteral("path")).toString() == file.given) {
            inputs.insert(file.key, *hashed);
            continue;
        }
        // Fails before any computing, so that no result exists without a description of its
        // inputs.
        const core::Result<QJsonObject> described = describeFile(file.given, file.path);
        if (!described) {
            report.fail(described.error());
            return outcome;
        }
        inputs.insert(file.key, described.value());
    }

    // The dialog's order of operations, without its dumps; a refusal names the
    // file that causes it. Tangent needs the group: its job stores the
    // segments' covariances, which the group step maps (tangentgroup.h).
    const bool tangent = loaded.choice.measure == core::Measure::Tangent;
    const core::Result<Computed> computed = tangent ? covariancesOf(loaded) : connectivityOf(loaded);
    // Added before the computation's error is looked at, because the warnings may explain it.
    for (const QString &line : loaded.warningLines)
        outcome.warnings.append(QStringLiteral("%1: %2").arg(plan.name, line));
    if (!computed) {
        report.fail(computed.error());
        return outcome;
    }
    const core::AnalysisResult &result = computed.value().result;
    // Protocol intervals and sliding windows alike: one matrix per segment.
    const bool perInterval = result.scope != core::Scope::WholeRun;
    // Sliding windows use the protocol only when they take its conditions, so the scope alone does
    // not settle this.
    const bool protocolUsed = loaded.choice.scope == core::Scope::PerInterval || loaded.choice.windowConditions;
    const QString emptySegments =
        estimators::describeEmptySegments(result.emptySegments, result.intervals.size());
    if (!emptySegments.isEmpty())
        outcome.warnings.append(QStringLiteral("%1: %2").arg(plan.name, emptySegments));

    // The computation can be long, so a stop is honoured here, before a staging folder is made.
    if (stopRequested())
        return outcome;
    // All outputs are written in here, and the subject's final folder receives them only through
    // publish() at the end.
    StagingFolder staging(outDir, plan.folder);
    if (!staging.isValid()) {
        outcome.errors.append(QStringLiteral("%1: %2").arg(plan.name, staging.error().toString()));
        return outcome;
    }
    const QDir stage(staging.path());
    // The staging folder is gone after a failure; the message names the
    // file by its final place.
    const auto failWrite = [&](const core::Error &failed) {
        // The path is replaced before the separators are converted, since on Windows the
        // conversion would change the slashes being searched for. The lambda returns the outcome,
        // so a caller can report and leave in one statement.
        QString why = failed.toString();
        why.replace(staging.path(), staging.finalPath());
        outcome.errors.append(QStringLiteral("%1: %2").arg(plan.name, QDir::toNativeSeparators(why)));
        return outcome;
    };

    const QString seriesFile = QStringLiteral("timeseries.csv");
    if (const core::Error failed = writeMatrix(result.series, stage.filePath(seriesFile)); failed.isSet())
        return failWrite(failed);

    const QStringList &labels = result.seedLabels;
    // A whole run has a single unnamed segment, so it gets an empty list of segment labels.
    const SegmentNames names{perInterval ? result.intervals.labels() : QStringList(), labels};
    QJsonObject outputs;
    outputs.insert(QStringLiteral("timeseries"), seriesFile);
    if (tangent) {
        const core::Result<QJsonArray> covarianceNames =
            writeSegmentMatrices(stage.path(), QStringLiteral("covariance"), names, computed.value().covariances);
        if (!covarianceNames)
            return failWrite(covarianceNames.error());
        outputs.insert(QStringLiteral("covariance"), covarianceNames.value());
        // The keys of the outputs that tangent does not produce here are still written, with empty
        // values.
        outputs.insert(QStringLiteral("connectivity"), QJsonArray());
        outputs.insert(QStringLiteral("mst"), QJsonArray());
        outputs.insert(QStringLiteral("features"), QJsonObject());
    } else if (const core::Error failed = writeConnectivityFiles(stage.path(), names, result.matrices,
                                                                 result.hasTrees ? &result.trees : nullptr,
                                                                 plan.analysis, &outputs);
               failed.isSet()) {
        return failWrite(failed);
    }

    // Yields two things, both stored as "qc": the files under the record's outputs, the summary at
    // its top level. Each is left out when empty.
    const core::Result<SubjectQuality> quality = writeSubjectQuality(loaded, result, stage.path());
    if (!quality)
        return failWrite(quality.error());
    if (!quality.value().files.isEmpty())
        outputs.insert(QStringLiteral("qc"), quality.value().files);

    if (plan.analysis.maps.requested) {
        const core::Result<QJsonArray> maps = writeSubjectMaps(loaded, stage.path());
        if (!maps)
            return failWrite(maps.error());
        outputs.insert(QStringLiteral("maps"), maps.value());
    }

    QJsonArray seeds;
    for (int i = 0; i < result.seeds.size(); ++i) {
        QJsonObject seed;
        seed.insert(QStringLiteral("index"), result.seeds.at(i));
        // value() gives an empty label instead of failing when there are fewer labels than seeds.
        seed.insert(QStringLiteral("label"), labels.value(i));
        seeds.append(seed);
    }
    QJsonArray intervals;
    // perInterval is part of the loop condition, so a whole run leaves the array empty.
    for (int i = 0; perInterval && i < result.intervals.size(); ++i) {
        const core::Interval &segment = result.intervals.at(i);
        QJsonObject interval;
        interval.insert(QStringLiteral("first"), segment.firstVolume);
        interval.insert(QStringLiteral("last"), segment.lastVolume);
        interval.insert(QStringLiteral("condition"), segment.conditionName);
        intervals.append(interval);
    }
    QJsonObject record;
    record.insert(QStringLiteral("name"), plan.name);
    record.insert(QStringLiteral("folder"), plan.folder);
    record.insert(QStringLiteral("settings"), analysisToJson(plan.analysis));
    record.insert(QStringLiteral("inputs"), inputs);
    // Use is tested first: a whole-run analysis with a "prt" file records "none", not "file".
    record.insert(QStringLiteral("protocol"), !protocolUsed ? QStringLiteral("none")
                                              : linked        ? QStringLiteral("linked")
                                                              : QStringLiteral("file"));
    if (!loaded.denoising.isEmpty())
        record.insert(QStringLiteral("denoising"), loaded.denoising);
    if (!loaded.repetitionTime.isEmpty())
        record.insert(QStringLiteral("repetition_time"), loaded.repetitionTime);
    record.insert(QStringLiteral("volumes"), int(result.series.cols()));
    record.insert(QStringLiteral("seeds"), seeds);
    record.insert(QStringLiteral("intervals"), intervals);
    record.insert(QStringLiteral("outputs"), outputs);
    if (!quality.value().summary.isEmpty())
        record.insert(QStringLiteral("qc"), quality.value().summary);
    QJsonArray warnings;
    // These lines go without the subject's name, which the record already holds; the outcome's
    // copies carry it.
    for (const QString &line : loaded.warningLines)
        warnings.append(line);
    if (!emptySegments.isEmpty())
        warnings.append(emptySegments);
    if (!warnings.isEmpty())
        record.insert(QStringLiteral("warnings"), warnings);
    if (!loaded.regionWarnings.isEmpty())
        record.insert(QStringLiteral("voxels_left_out"), loaded.regionWarnings);
    // Written after the other files because it lists them, and still inside the staging folder, so
    // it is published together with them.
    if (const core::Error failed = writeFileAtomically(stage.filePath(subjectRecordFile()), jsonBytes(record));
        failed.isSet())
        return failWrite(failed);

    // Last point at which a stop is honoured: leaving here skips publish(), and the files just
    // written do not become the subject's outputs.
    if (stopRequested())
        return outcome;
    if (const core::Error failed = staging.publish(); failed.isSet())
        return failWrite(failed);
    outcome.ok = true;
    outcome.record = record;
    // Counts what was written per segment: with 4 intervals, tangent reports its 4 covariances,
    // since its result holds no matrices.
    outcome.matrices = tangent ? computed.value().covariances.size() : result.matrices.size();
    outcome.covariancesOnly = tangent;
    return outcome;
}

} // namespace batch

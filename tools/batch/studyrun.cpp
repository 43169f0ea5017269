#include "tools/batch/qualityfiles.h"
#include "tools/batch/studyrun.h"

#include "tools/batch/cpus.h"
#include "tools/batch/digest.h"
#include "tools/batch/groupmaps.h"
#include "tools/batch/groupstatistics.h"
#include "tools/batch/outputfolder.h"
#include "tools/batch/outputlock.h"
#include "tools/batch/outputs.h"
#include "tools/batch/report.h"
#include "tools/batch/stopsignal.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/subjectjob.h"
#include "tools/batch/resultfiles.h"
#include "tools/batch/tangentgroup.h"

#include "core/csvwriters.h"
#include "core/files/inputfile.h"
#include "core/groupdistance.h"
#include "core/pipeline.h"
#include "tessela/features.h"
#include "tessela/threads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#ifndef WEFTMAP_BATCH_VERSION
// Used when the build does not define a version. It is pasted into QStringLiteral, so a definition
// given by the build has to be a quoted string too.
#define WEFTMAP_BATCH_VERSION "0"
#endif

namespace batch {
namespace {

// Both names are relative to the output folder. prepare deletes the two files before any work, and
// finishStudy writes them again, so neither outlives the results it was made from.
const QString StudyResultsFile = QStringLiteral("study-results.json");
const QString GroupFile = QStringLiteral("group-distances.csv");

// Serialises the lines of several threads.
class SafeSink
{
public:
    explicit SafeSink(const LineSink &sink)
        : sink(sink)
    {
    }

    // The mutex is not recursive, so the wrapped sink must not call back into this object.
    void operator()(const QString &line)
    {
        QMutexLocker locker(&mutex);
        sink(line);
    }

    // Holds the lock for the whole list, so one subject's errors stay together. It calls the
    // wrapped sink directly; going through operator() would lock the same mutex twice and hang.
    void errors(const QStringList &lines)
    {
        QMutexLocker locker(&mutex);
        for (const QString &line : lines)
            sink(QStringLiteral("error: ") + line);
    }

    void warnings(const QStringList &lines)
    {
        QMutexLocker locker(&mutex);
        for (const QString &line : lines)
            sink(QStringLiteral("warning: ") + line);
    }

private:
    LineSink sink;
    QMutex mutex;
};

// Counts the subjects as they finish and reports each: a "[k/N] name: what"
// line, and the counts for a progress bar.
class SubjectTally
{
public:
    // Keeps references to the options and the sink, so both must outlive the tally. The total is
    // the number of subjects chosen for this run, which can be smaller than the study.
    SubjectTally(int total, const RunOptions &options, SafeSink &sink)
        : options(options)
        , sink(sink)
    {
        counts.total = total;
    }

    // Counting and reporting share one lock, so the numbers come out in order: with three
    // subjects, [1/3], [2/3], [3/3]. The progress callback runs under that lock on the thread that
    // finished the subject, so it must not lead back here. The sink's own lock is taken inside
    // this one, never the other way round.
    void finished(const QString &name, const QString &what, bool failed)
    {
        QMutexLocker locker(&mutex);
        ++counts.done;
        if (failed)
            ++counts.failed;
        // Name and text go into a single arg call, which fills both at once, so a percent sign
        // followed by a digit in a subject's name is not taken for a placeholder.
        if (options.subjectLines)
            sink(QStringLiteral("[%1/%2] %3: %4").arg(counts.done).arg(counts.total).arg(name, what));
        if (options.progress)
            options.progress(counts);
    }

private:
    const RunOptions &options;
    SafeSink &sink;
    QMutex mutex;
    ProgressCounts counts;
};

// A subject's record; the error names the file.
core::Result<QJsonObject> readRecord(const QString &path)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return core::Error::inFile(shownPath, QStringLiteral("no results there; run the subject first"));
    const core::Result<QByteArray> bytes = core::inputs::readWhole(path, core::inputs::SubjectRecord);
    if (!bytes)
        return core::Error::inFile(shownPath, bytes.error().reason);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.value(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return core::Error::inFile(shownPath, QStringLiteral("not a subject record; run the subject again"));
    return document.object();
}

// An n x n matrix as the tool writes it: n lines, each of n comma-separated
// values, the last one ending in a line break.
// The error names the file.
core::Error checkMatrixShape(const QString &path, int n)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    const core::Result<QByteArray> read = core::inputs::readWhole(path, core::inputs::MatrixFile);
    if (!read)
        return core::Error::inFile(shownPath, read.error().reason);
    const QByteArray &bytes = read.value();
    if (bytes.isEmpty() || !bytes.endsWith('\n'))
        return core::Error::inFile(shownPath, QStringLiteral("does not end with a line break: the file is cut short"));
    const QList<QByteArray> rows = bytes.left(bytes.size() - 1).split('\n');
    if (rows.size() != n)
        return core::Error::inFile(shownPath, QStringLiteral("%1 rows, expected %2 (one per seed): the file is cut "
                                                             "short or not the subject's")
                                                  .arg(rows.size())
                                                  .arg(n));
    for (int r = 0; r < rows.size(); ++r) {
        const int values = rows.at(r).count(',') + 1;
        if (values != n)
            return core::Error::inFile(shownPath, QStringLiteral("row %1 has %2 values, expected %3 (one per seed): "
                                                                 "the file is cut short or not the subject's")
                                                      .arg(r + 1)
                                                      .arg(values)
                                                      .arg(n));
    }
    return core::Error();
}

// The input paths a record was computed from, to tell whether it still
// belongs to the study as it stands.
QJsonObject inputPaths(const QJsonObject &inputs)
{
    QJsonObject paths;
    for (auto it = inputs.constBegin(); it != inputs.constEnd(); ++it)
        paths.insert(it.key(), it.value().toObject().value(QLatin1String("path")));
    return paths;
}

// Compares what the record says with what the study says, without reading any input's contents. It
// must hold in both directions: each file the study names is recorded under the same path, and the
// record names no others. A changed setting, a renamed subject or an input since dropped from the
// study therefore makes the record stale.
bool recordMatches(const StudySubject &plan, const QJsonObject &record)
{
    if (record.value(QLatin1String("name")).toString() != plan.name
        || record.value(QLatin1String("settings")).toObject() != analysisToJson(plan.analysis))
        return false;
    // Every file the study names, under its key with the path given; a run's
    // sidecar when there is one now, so that one added or removed counts.
    const QJsonObject paths = inputPaths(record.value(QLatin1String("inputs")).toObject());
    QJsonObject expected;
    for (const InputFile &file : plan.namedFiles())
        expected.insert(file.key, file.given);
    if (const InputFile sidecar = plan.sidecar(); !sidecar.path.isEmpty() && QFileInfo(sidecar.path).isFile())
        expected.insert(sidecar.key, sidecar.given);
    // A key absent from the record yields an undefined value, which equals no string, so a missing
    // file fails here just like a different path.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (paths.value(it.key()) != it.value())
            return false;
    }
    // Besides them only the protocol a VTC links.
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        // When the study gives no prt, the record may still list one that came through the VTC. If
        // the study does give one, prt is among the expected keys and its path must agree.
        const bool linkedProtocol = plan.kind == InputKind::HostFiles && plan.prtGiven.isEmpty()
                                    && it.key() == QLatin1String("prt");
        if (!expected.contains(it.key()) && !linkedProtocol)
            return false;
    }
    return true;
}

// A subject folder that --skip-existing may keep: the tool's own, computed
// with the settings and files the study gives, its inputs unchanged since
// (same size and SHA-256) and every output it lists still there and not
// empty (no file the tool writes is; a full disk left empty ones before
// writes were checked).
bool upToDate(const Study &study, const StudySubject &plan, const QString &outDir, QJsonObject *record)
{
    const QString folder = QDir(outDir).absoluteFilePath(plan.folder);
    if (!isOwnSubjectFolder(folder))
        return false;
    const core::Result<QJsonObject> read = readRecord(QDir(folder).filePath(subjectRecordFile()));
    if (!read)
        return false;
    *record = read.value();
    if (!recordMatches(plan, *record))
        return false;
    const QDir base = QFileInfo(study.path).absoluteDir();
    const QJsonObject inputs = record->value(QLatin1String("inputs")).toObject();
    for (auto it = inputs.constBegin(); it != inputs.constEnd(); ++it) {
        const QJsonObject input = it.value().toObject();
        const QString given = input.value(QLatin1String("path")).toString();
        const core::Result<FileDigest> digest = sha256File(QDir::cleanPath(base.absoluteFilePath(given)));
        if (!digest || double(digest.value().size) != input.value(QLatin1String("size")).toDouble()
            || digest.value().sha256 != input.value(QLatin1String("sha256")).toString())
            return false;
    }
    const QJsonObject outputs = record->value(QLatin1String("outputs")).toObject();
    QStringList files{outputs.value(QLatin1String("timeseries")).toString()};
    for (const char *key : {"connectivity", "mst", "covariance"}) {
        for (const QJsonValue &name : outputs.value(QLatin1String(key)).toArray())
            files.append(name.toString());
    }
    for (const char *key : {"features", "densities", "qc"}) {
        const QJsonObject named = outputs.value(QLatin1String(key)).toObject();
        for (auto it = named.constBegin(); it != named.constEnd(); ++it)
            files.append(it.value().toString());
    }
    for (const QString &file : qAsConst(files)) {
        const QFileInfo info(QDir(folder).filePath(file));
        if (file.isEmpty() || !info.isFile() || info.size() == 0)
            return false;
    }
    return true;
}

// Every matrix a subject record lists, checked against the record's seeds
// (rows and columns) and intervals (number of files), so that a file cut
// short is refused instead of read with padding.
QStringList matrixShapeErrors(const StudySubject &plan, const QJsonObject &record, const QString &folder)
{
    QStringList errors;
    const int seeds = record.value(QLatin1String("seeds")).toArray().size();
    // The record lists the segments of protocol intervals and of windows (with
    // or without a protocol); a whole-run result has none and one matrix.
    const int segments = record.value(QLatin1String("intervals")).toArray().size();
    const int matrices = segments > 0 ? segments : 1;
    const QJsonObject outputs = record.value(QLatin1String("outputs")).toObject();
    const bool mst = record.value(QLatin1String("settings")).toObject().value(QLatin1String("mst")).toBool();
    // Tangent matrices are made again from the covariances (tangentgroup.h).
    const bool tangent = plan.analysis.measure == core::Measure::Tangent;
    const QStringList keys = tangent ? QStringList{QStringLiteral("covariance")}
                                     : QStringList{QStringLiteral("connectivity"), QStringLiteral("mst")};
    for (const QString &key : keys) {
        const QJsonArray files = outputs.value(key).toArray();
        const int expected = (key == QLatin1String("mst") && !mst) ? 0 : matrices;
        if (files.size() != expected) {
            errors.append(QStringLiteral("%1: %2: lists %3 %4 files, expected %5 (one per segment); run the subject "
                                         "again")
                              .arg(plan.name, QDir::toNativeSeparators(QDir(folder).filePath(subjectRecordFile())))
                              .arg(files.size())
                              .arg(key)
                              .arg(expected));
            continue;
        }
        for (const QJsonValue &name : files) {
            const core::Error cut = checkMatrixShape(QDir(folder).filePath(name.toString()), seeds);
            if (cut.isSet())
                errors.append(QStringLiteral("%1: %2; run the subject again").arg(plan.name, cut.toString()));
        }
    }
    return errors;
}

QJsonObject studyFileRecord(const Study &study, QStringList *errors)
{
    const core::Result<QJsonObject> record = describeFile(QFileInfo(study.path).fileName(), study.path);
    if (record)
        return record.value();
    core::Error unread = record.error();
    unread.file = QDir::toNativeSeparators(unread.file);
    errors->append(unread.toString());
    return QJsonObject();
}

// The group table from the records of every subject, then study-results.json.
// `records` holds each subject's record in study order.
bool finishStudy(const Study &study, const QString &outDir, QVector<QJsonObject> records, SafeSink &sink)
{
    QStringList errors;
    TangentGroup tangent;
    if (!completeTangentGroup(study, outDir, records, &tangent, &errors)) {
        sink.errors(errors);
        sink(QStringLiteral("the tangent matrices were not made: no group table and no %1").arg(StudyResultsFile));
        return false;
    }
    if (tangent.used)
        sink(QStringLiteral("tangent: ") + tangent.description);
    QJsonObject group;
    if (study.group.requested) {
        group.insert(QStringLiteral("distance"), study.group.distance);
        group.insert(QStringLiteral("filtered"), study.group.filtered);
        QVector<group::Member> compared;
        QStringList names;
        for (int i = 0; i < study.subjects.size(); ++i) {
            const StudySubject &plan = study.subjects.at(i);
            const QJsonObject &record = records.at(i);
            // Censored beyond the study's share: left out, as its record says.
            if (excludedFromGroup(record))
                continue;
            const QString folder = QDir(outDir).absoluteFilePath(plan.folder);
            const QJsonArray files =
                record.value(QLatin1String("outputs")).toObject().value(QLatin1String("connectivity")).toArray();
            group::Member member{plan.name, {}, false, {}};
            if (!files.isEmpty()) {
                const core::Result<Eigen::MatrixXf> first = readMatrixFile(QDir(folder).filePath(files.first().toString()));
                if (!first) {
                    errors.append(QStringLiteral("%1: %2").arg(plan.name, first.error().toString()));
                    continue;
                }
                member.matrices = {first.value()};
                // The tree is the library's deterministic function of the
                // matrix, so rebuilding it gives the stored tree exactly.
                if (record.value(QLatin1String("settings")).toObject().value(QLatin1String("mst")).toBool()) {
                    member.hasTrees = true;
                    member.trees = core::spanningTrees(member.matrices).weights;
                }
            }
            compared.append(member);
            names.append(plan.name);
        }
        if (errors.isEmpty()) {
            if (compared.size() < 2) {
                errors.append(QStringLiteral("group: a comparison needs at least two subjects"));
            } else {
                const group::Comparison comparison = group::compareMembers(compared, study.group.filtered);
                if (!comparison.completed) {
                    errors.append(QStringLiteral("group: %1").arg(comparison.messages.value(
                        comparison.messages.size() - 1)));
                } else {
                    for (const QString &message : comparison.messages)
                        sink(QStringLiteral("group: ") + message);
                    const QString path = QDir(outDir).filePath(GroupFile);
                    core::Error unwritten = checkWritableTarget(path);
                    if (!unwritten.isSet())
                        unwritten = writeFileAtomically(path, core::distanceCsv(names, comparison.distances));
                    if (unwritten.isSet())
                        errors.append(QStringLiteral("group: ") + unwritten.toString());
                    group.insert(QStringLiteral("file"), GroupFile);
                    group.insert(QStringLiteral("padding"), comparison.paddingSize);
                    group.insert(QStringLiteral("subjects"), QJsonArray::fromStringList(names));
                }
            }
        }
    }

    QJsonObject summary;
    summary.insert(QStringLiteral("tool"), QStringLiteral("weftmap-batch"));
    summary.insert(QStringLiteral("version"), toolVersion());
    summary.insert(QStringLiteral("study"), studyFileRecord(study, &errors));
    QJsonArray subjects;
    for (const QJsonObject &record : records)
        subjects.append(record);
    summary.insert(QStringLiteral("subjects"), subjects);
    summary.insert(QStringLiteral("group"), study.group.requested ? QJsonValue(group) : QJsonValue());
    if (tangent.used)
        summary.insert(QStringLiteral("tangent"), tangent.summary);
    if (study.statistics.requested && errors.isEmpty()) {
        Study tested = study;
        for (int i = 0; i < records.size() && i < tested.statistics.membership.size(); ++i) {
            if (excludedFromGroup(records.at(i)))
                tested.statistics.membership[i] = -1;
        }
        const core::Result<QJsonObject> statistics = runGroupStatistics(tested, outDir, records, usableCpus());
        if (statistics)
            summary.insert(QStringLiteral("group_statistics"), statistics.value());
        else
            errors.append(statistics.error().toString());
    }
    const bool maps = !study.subjects.isEmpty() && study.subjects.first().analysis.maps.requested;
    if (maps && errors.isEmpty()) {
        const core::Result<QJsonObject> groupMaps = runGroupMaps(study, outDir, records, usableCpus());
        if (groupMaps)
            summary.insert(QStringLiteral("group_maps"), groupMaps.value());
        else
            errors.append(groupMaps.error().toString());
    }
    if (errors.isEmpty()) {
        const core::Result<QJsonObject> quality = writeStudyQuality(study, outDir, records);
        if (!quality)
            errors.append(quality.error().toString());
        else if (!quality.value().isEmpty())
            summary.insert(QStringLiteral("qc"), quality.value());
    }
    if (errors.isEmpty()) {
        const QString path = QDir(outDir).filePath(StudyResultsFile);
        core::Error unwritten = checkWritableTarget(path);
        if (!unwritten.isSet())
            unwritten = writeFileAtomically(path, jsonBytes(summary));
        if (unwritten.isSet())
            errors.append(unwritten.toString());
    }
    sink.errors(errors);
    return errors.isEmpty();
}

// Reads the study and makes the output folder ready: refuses one that holds
// inputs or that another run is writing, removes what dead runs left, and
// removes the summary, which stops describing OUT as soon as a subject is
// computed again. Success, or the exit status to return.
int prepare(const RunOptions &options, Study *study, OutputLock *lock, OutputLock::Mode mode, SafeSink &sink)
{
    QStringList errors;
    if (!readStudy(options.study, study, &errors)) {
        sink.errors(errors);
        return UsageError;
    }
    if (options.subjectIndex >= study->subjects.size()) {
        sink.errors({QStringLiteral("%1: --subject-index %2: the study has %3 subjects, indexed from 0 to %4")
                         .arg(QDir::toNativeSeparators(options.study))
                         .arg(options.subjectIndex)
                         .arg(study->subjects.size())
                         .arg(study->subjects.size() - 1)});
        return UsageError;
    }
    if (!options.subject.isEmpty() && study->indexOf(options.subject) < 0) {
        sink.errors({QStringLiteral("%1: no subject named \"%2\"").arg(QDir::toNativeSeparators(options.study),
                                                                      options.subject)});
        return UsageError;
    }
    if (!QDir().mkpath(options.outDir)) {
        sink.errors({QStringLiteral("%1: the output folder cannot be created")
                         .arg(QDir::toNativeSeparators(options.outDir))});
        return Failed;
    }
    if (!checkOutputFolder(options.outDir, *study, &errors)) {
        sink.errors(errors);
        return UsageError;
    }
    QString warning;
    if (const core::Error locked = lock->acquire(options.outDir, mode, &warning); locked.isSet()) {
        sink.errors({locked.toString()});
        return Failed;
    }
    if (!warning.isEmpty())
        sink(QStringLiteral("warning: ") + warning);
    for (const QString &name : removeStaleStaging(options.outDir))
        sink(QStringLiteral("removed %1, left in the output folder by a run that ended before finishing").arg(name));
    for (const QString &file : {StudyResultsFile, GroupFile}) {
        if (const core::Error kept = removeOwnFile(QDir(options.outDir).filePath(file)); kept.isSet()) {
            sink.errors({kept.toString()});
            return Failed;
        }
    }
    if (const core::Error kept = removeGroupStatistics(options.outDir); kept.isSet()) {
        sink.errors({kept.toString()});
        return Failed;
    }
    if (const core::Error kept = removeReport(options.outDir); kept.isSet()) {
        sink.errors({kept.toString()});
        return Failed;
    }
    if (const core::Error kept = removeGroupMaps(options.outDir); kept.isSet()) {
        sink.errors({kept.toString()});
        return Failed;
    }
    return Success;
}

// The study report at the end of a whole run or `group`, with the run's
// errors; false when it could not be written.
bool finishReport(const Study &study, const RunOptions &options, const QStringList &messages, SafeSink &sink)
{
    if (!options.report.write)
        return true;
    ReportOptions report = options.report;
    report.runMessages = messages;
    QString where;
    QStringList errors;
    if (!writeReport(study, options.outDir, report, &where, &errors)) {
        sink.errors(errors);
        return false;
    }
    sink(QStringLiteral("report: %1").arg(QDir::toNativeSeparators(where)));
    return true;
}

// Keeps the error lines of a run for its report: they say why a subject has
// no results, which no file in OUT records. Warnings stand in subject.json, so
// that one run and one job per subject then `group` give the same report.
LineSink keepingMessages(const LineSink &sink, QStringList *messages)
{
    return [sink, messages](const QString &line) {
        if (line.startsWith(QLatin1String("error: ")))
            messages->append(line);
        sink(line);
    };
}

} // namespace

namespace {

// The features of the subject's study that take minutes a matrix at its
// number of regions, as lines for standard error.
QStringList slowFeatureWarnings(const LoadedSubject &subject)
{
    const long nodes = subject.choice.seeds.isEmpty() ? long(subject.data.regionNames.size())
                                                      : long(subject.choice.seeds.size());
    QStringList lines;
    for (const QString &key : subject.plan.analysis.features) {
        if (const tessela::Feature *feature = tessela::findFeature(key.toStdString())) {
            const std::string warning =
                tessela::slow_feature_warning(*feature, nodes, subject.plan.analysis.featureParameters);
            if (!warning.empty())
                lines.append(QStringLiteral("%1: %2; leave it out of \"features\" for a faster run")
                                 .arg(subject.plan.name, QString::fromStdString(warning)));
        }
    }
    return lines;
}

} // namespace

QString toolVersion()
{
    return QStringLiteral(WEFTMAP_BATCH_VERSION);
}

// Names go to out and errors to lineSink, so a script can read the list without messages mixed in.
// Nothing in the output folder is touched.
int listStudy(const QString &studyPath, const LineSink &out, const LineSink &lineSink)
{
    SafeSink sink(lineSink);
    Study study;
    QStringList errors;
    if (!readStudy(studyPath, &study, &errors)) {
        sink.errors(errors);
        return UsageError;
    }
    for (const StudySubject &subject : qAsConst(study.subjects))
        out(subject.name);
    return Success;
}

int runStudy(const RunOptions &given, const LineSink &lineSink)
{
    QStringList messages;
    SafeSink sink(keepingMessages(lineSink, &messages));
    Study study;
    OutputLock lock;
    const bool whole = given.subject.isEmpty() && given.subjectIndex < 0;
    const int status = prepare(given, &study, &lock, whole ? OutputLock::Mode::Exclusive : OutputLock::Mode::Shared, sink);
    if (status != Success)
        return status;
    RunOptions options = given;
    if (options.subjectIndex >= 0)
        options.subject = study.subjects.at(options.subjectIndex).name;

    QVector<int> chosen;
    for (int i = 0; i < study.subjects.size(); ++i) {
        if (options.subject.isEmpty() || study.subjects.at(i).name == options.subject)
            chosen.append(i);
    }

    // One pool for the subjects and the measures inside them
    // (tessela/threads.h): its threads are the CPUs the process may use;
    // `jobs` of them hold a subject each, the measures share out their work
    // over those left idle, and the last subjects get every thread.
    const int cpus = usableCpus();
    const int jobs = qMax(1, qMin(options.jobs > 0 ? options.jobs : cpus, int(chosen.size())));
    tessela::set_thread_count(qMax(cpus, jobs));
    sink(QStringLiteral("%1 usable CPUs: %2 subject%3 at once").arg(cpus).arg(jobs).arg(jobs == 1 ? "" : "s"));
    // Each subject's task holds its region time courses until they are
    // written; the semaphore bounds how many tasks, and so subjects, exist at once.
    QSemaphore capacity(jobs);
    std::atomic<bool> anyFailed{false};
    // One slot per subject, each written by its own task only.
    std::vector<QJsonObject> records(size_t(study.subjects.size()));
    tessela::TaskGroup running;
    SubjectTally tally(chosen.size(), options, sink);

    for (const int index : qAsConst(chosen)) {
        if (stopRequested() || (options.failFast && anyFailed))
            break;
        const StudySubject &plan = study.subjects.at(index);
        if (options.skipExisting) {
            QJsonObject record;
            if (upToDate(study, plan, options.outDir, &record)) {
                records[size_t(index)] = record;
                tally.finished(plan.name, QStringLiteral("up to date, skipped"), false);
                continue;
            }
        }
        while (!capacity.tryAcquire(1, 100)) {
            if (stopRequested())
                break;
        }
        if (stopRequested())
            break;
        // Loading and computing run in one task per subject, on `jobs`
        // threads at once: the subjects' files are read in parallel.
        const auto loaded = std::make_shared<QSemaphore>();
        running.run([&, index, loaded]() {
            QElapsedTimer timer;
            timer.start();
            const StudySubject &plan = study.subjects.at(index);
            SubjectOutcome outcome;
            {
                LoadedSubject subject;
                // The inputs are hashed while the subject loads, on an idle
                // thread of the pool if there is one, else after it on this one.
                bool ok = false;
                QHash<QString, QJsonObject> described;
                tessela::parallel_for(2, [&](int part) {
                    if (part == 0)
                        ok = loadSubject(plan, &subject, &outcome.errors);
                    else
                        described = hashInputs(plan);
                });
                subject.described = std::move(described);
                if (!ok) {
                    anyFailed = true;
                    for (const QString &line : qAsConst(subject.warningLines))
                        outcome.warnings.append(QStringLiteral("%1: %2").arg(plan.name, line));
                }
                loaded->release();
                if (ok) {
                    // Before a feature of minutes, not after it (docs/feature-costs.md).
                    sink.warnings(slowFeatureWarnings(subject));
                    outcome = computeSubject(subject, options.outDir);
                }
            }
            capacity.release();
            if (!outcome.ok && outcome.errors.isEmpty() && stopRequested())
                return;
            if (!outcome.ok) {
                anyFailed = true;
                // The warnings first: they may say why the subject failed.
                sink.warnings(outcome.warnings);
                sink.errors(outcome.errors);
                tally.finished(plan.name, QStringLiteral("failed"), true);
                return;
            }
            records[size_t(index)] = outcome.record;
            sink.warnings(outcome.warnings);
            const QString what = outcome.covariancesOnly ? QStringLiteral("done, %1 covariance matrices in %2 s")
                                                         : QStringLiteral("done, %1 matrices in %2 s");
            tally.finished(plan.name, what.arg(outcome.matrices).arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1),
                           false);
        });
        // With --fail-fast the next subject starts loading only when this one
        // has loaded, so that none after a failure is started; computations
        // still overlap.
        if (options.failFast)
            loaded->acquire();
    }
    running.wait();

    if (stopRequested()) {
        sink(QStringLiteral("stopped by signal %1: the subjects not finished were not written; run again with "
                            "--skip-existing to compute only those")
                 .arg(stopSignal()));
        return 128 + stopSignal();
    }
    if (anyFailed) {
        if (options.subject.isEmpty()) {
            sink(QStringLiteral("not every subject was computed: no group table, no group statistics and no %1")
                     .arg(StudyResultsFile));
            // The report shows the subjects that were computed and why the others are missing.
            finishReport(study, options, messages, sink);
        }
        return Failed;
    }
    if (!options.subject.isEmpty()) {
        if (study.subjects.at(chosen.first()).analysis.measure == core::Measure::Tangent)
            sink(QStringLiteral("%1: tangent is a group measure: its covariances are stored; `group` makes the "
                                "tangent matrices, trees and features once every subject has its covariances")
                     .arg(options.subject));
        return Success;
    }
    const QVector<QJsonObject> all(records.cbegin(), records.cend());
    if (!finishStudy(study, options.outDir, all, sink))
        return Failed;
    return finishReport(study, options, messages, sink) ? Success : Failed;
}

int groupStudy(const RunOptions &options, const LineSink &lineSink)
{
    QStringList messages;
    SafeSink sink(keepingMessages(lineSink, &messages));
    tessela::set_thread_count(usableCpus());
    Study study;
    OutputLock lock;
    const int status = prepare(options, &study, &lock, OutputLock::Mode::Exclusive, sink);
    if (status != Success)
        return status;
    QVector<QJsonObject> records;
    QStringList errors;
    for (const StudySubject &plan : qAsConst(study.subjects)) {
        const QString path = QDir(options.outDir).absoluteFilePath(plan.folder + QLatin1Char('/') + subjectRecordFile());
        const core::Result<QJsonObject> read = readRecord(path);
        const QJsonObject record = read ? read.value() : QJsonObject();
        if (!read) {
            errors.append(QStringLiteral("%1: %2").arg(plan.name, read.error().toString()));
        } else if (!recordMatches(plan, record)) {
            errors.append(QStringLiteral("%1: %2: computed with other settings or files than the study gives; "
                                         "run the subject again")
                              .arg(plan.name, QDir::toNativeSeparators(path)));
        } else {
            errors += matrixShapeErrors(plan, record, QFileInfo(path).absolutePath());
        }
        records.append(record);
    }
    if (!errors.isEmpty()) {
        sink.errors(errors);
        return Failed;
    }
    if (!finishStudy(study, options.outDir, records, sink))
        return Failed;
    return finishReport(study, options, messages, sink) ? Success : Failed;
}

} // namespace batch

#include "tools/batch/studyrun.h"

#include "tools/batch/outputs.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/subjectjob.h"

#include "core/csvwriters.h"
#include "core/groupdistance.h"
#include "core/pipeline.h"
#include "tessela/csv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <vector>

#ifndef WEFTMAP_BATCH_VERSION
#define WEFTMAP_BATCH_VERSION "0"
#endif

namespace batch {
namespace {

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

    void operator()(const QString &line)
    {
        QMutexLocker locker(&mutex);
        sink(line);
    }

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

bool readJson(const QString &path, QJsonObject *object, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no results there; run the subject first");
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("not a subject record; run the subject again");
        return false;
    }
    *object = document.object();
    return true;
}

bool readMatrix(const QString &path, Eigen::MatrixXf *matrix, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot be read; run the subject again").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    int line = 0;
    std::string why;
    if (!tessela::csv::parse(std::string(bytes.constData(), size_t(bytes.size())), *matrix, line, why)) {
        *error = QStringLiteral("%1: line %2: %3").arg(QDir::toNativeSeparators(path)).arg(line)
                     .arg(QString::fromStdString(why));
        return false;
    }
    return true;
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

bool recordMatches(const StudySubject &plan, const QJsonObject &record)
{
    if (record.value(QLatin1String("name")).toString() != plan.name
        || record.value(QLatin1String("settings")).toObject() != analysisToJson(plan.analysis))
        return false;
    const QJsonObject paths = inputPaths(record.value(QLatin1String("inputs")).toObject());
    const QJsonObject expected{{QStringLiteral("vmr"), plan.vmrGiven},
                               {QStringLiteral("vtc"), plan.vtcGiven},
                               {QStringLiteral("voi"), plan.voiGiven}};
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (paths.value(it.key()) != it.value())
            return false;
    }
    return plan.prtGiven.isEmpty() || paths.value(QLatin1String("prt")).toString() == plan.prtGiven;
}

QJsonObject studyFileRecord(const Study &study, QStringList *errors)
{
    QJsonObject record;
    QString error;
    if (!describeFile(QFileInfo(study.path).fileName(), study.path, &record, &error))
        errors->append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(study.path), error));
    return record;
}

// The group table from the records of every subject, then study-results.json.
// `records` holds each subject's record in study order.
bool finishStudy(const Study &study, const QString &outDir, const QVector<QJsonObject> &records,
                 SafeSink &sink)
{
    QStringList errors;
    QJsonObject group;
    if (study.group.requested) {
        group.insert(QStringLiteral("distance"), study.group.distance);
        group.insert(QStringLiteral("filtered"), study.group.filtered);
        QVector<group::Member> compared;
        QStringList names;
        for (int i = 0; i < study.subjects.size(); ++i) {
            const StudySubject &plan = study.subjects.at(i);
            const QJsonObject &record = records.at(i);
            const QString folder = QDir(outDir).absoluteFilePath(plan.folder);
            const QJsonArray files =
                record.value(QLatin1String("outputs")).toObject().value(QLatin1String("connectivity")).toArray();
            group::Member member{plan.name, {}, false, {}};
            if (!files.isEmpty()) {
                Eigen::MatrixXf first;
                QString error;
                if (!readMatrix(QDir(folder).filePath(files.first().toString()), &first, &error)) {
                    errors.append(QStringLiteral("%1: %2").arg(plan.name, error));
                    continue;
                }
                member.matrices = {first};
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
                    QString error;
                    if (!writeFileAtomically(QDir(outDir).filePath(GroupFile),
                                             core::distanceCsv(names, comparison.distances), &error))
                        errors.append(QStringLiteral("group: ") + error);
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
    if (errors.isEmpty()) {
        QString error;
        if (!writeFileAtomically(QDir(outDir).filePath(StudyResultsFile), jsonBytes(summary), &error))
            errors.append(error);
    }
    sink.errors(errors);
    return errors.isEmpty();
}

bool prepare(const RunOptions &options, Study *study, SafeSink &sink)
{
    QStringList errors;
    if (!readStudy(options.study, study, &errors)) {
        sink.errors(errors);
        return false;
    }
    if (options.subjectIndex >= study->subjects.size()) {
        sink.errors({QStringLiteral("%1: --subject-index %2: the study has %3 subjects, indexed from 0 to %4")
                         .arg(QDir::toNativeSeparators(options.study))
                         .arg(options.subjectIndex)
                         .arg(study->subjects.size())
                         .arg(study->subjects.size() - 1)});
        return false;
    }
    if (!options.subject.isEmpty() && study->indexOf(options.subject) < 0) {
        sink.errors({QStringLiteral("%1: no subject named \"%2\"").arg(QDir::toNativeSeparators(options.study),
                                                                      options.subject)});
        return false;
    }
    if (!QDir().mkpath(options.outDir)) {
        sink.errors({QStringLiteral("%1: the output folder cannot be created")
                         .arg(QDir::toNativeSeparators(options.outDir))});
        return false;
    }
    return true;
}

} // namespace

QString toolVersion()
{
    return QStringLiteral(WEFTMAP_BATCH_VERSION);
}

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
    SafeSink sink(lineSink);
    Study study;
    if (!prepare(given, &study, sink))
        return UsageError;
    RunOptions options = given;
    if (options.subjectIndex >= 0)
        options.subject = study.subjects.at(options.subjectIndex).name;

    QVector<int> chosen;
    for (int i = 0; i < study.subjects.size(); ++i) {
        if (options.subject.isEmpty() || study.subjects.at(i).name == options.subject)
            chosen.append(i);
    }

    const int jobs = options.jobs > 0 ? options.jobs : qMax(1, QThread::idealThreadCount());
    // Each subject is loaded and computed by one task; at most `jobs` run at
    // once, so at most `jobs` loaded subjects exist at a time.
    QThreadPool pool;
    pool.setMaxThreadCount(jobs);
    std::atomic<int> finished{0};
    std::atomic<bool> anyFailed{false};
    // With --fail-fast the subjects load one after the other in study order
    // (the pool starts tasks in the order they are queued), so that none
    // after a failure is started; their computations still overlap.
    QMutex loadOrder;
    QWaitCondition loadDone;
    int nextLoad = 0;
    // One slot per subject, each written by its own task only.
    std::vector<QJsonObject> records(size_t(study.subjects.size()));
    QVector<QFuture<void>> running;
    const int total = chosen.size();

    for (int position = 0; position < total; ++position) {
        const int index = chosen.at(position);
        running.append(QtConcurrent::run(&pool, [&, index, position]() {
            QElapsedTimer timer;
            timer.start();
            const StudySubject &plan = study.subjects.at(index);
            SubjectOutcome outcome;
            LoadedSubject loaded;
            if (options.failFast) {
                QMutexLocker locker(&loadOrder);
                while (nextLoad != position)
                    loadDone.wait(&loadOrder);
                const bool skip = anyFailed;
                const bool ok = !skip && loadSubject(plan, &loaded, &outcome.errors);
                if (!skip && !ok)
                    anyFailed = true;
                ++nextLoad;
                loadDone.wakeAll();
                if (!ok) {
                    locker.unlock();
                    if (skip)
                        return;
                    sink.errors(outcome.errors);
                    sink(QStringLiteral("[%1/%2] %3: failed").arg(++finished).arg(total).arg(plan.name));
                    return;
                }
            } else if (!loadSubject(plan, &loaded, &outcome.errors)) {
                anyFailed = true;
                sink.errors(outcome.errors);
                sink(QStringLiteral("[%1/%2] %3: failed").arg(++finished).arg(total).arg(plan.name));
                return;
            }
            outcome = computeSubject(loaded, options.outDir);
            loaded = LoadedSubject();
            if (!outcome.ok) {
                anyFailed = true;
                sink.errors(outcome.errors);
                sink(QStringLiteral("[%1/%2] %3: failed").arg(++finished).arg(total).arg(plan.name));
                return;
            }
            records[size_t(index)] = outcome.record;
            sink.warnings(outcome.warnings);
            sink(QStringLiteral("[%1/%2] %3: done, %4 matrices in %5 s")
                     .arg(++finished)
                     .arg(total)
                     .arg(plan.name)
                     .arg(outcome.matrices)
                     .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
        }));
    }
    for (QFuture<void> &future : running)
        future.waitForFinished();

    if (anyFailed) {
        if (options.subject.isEmpty())
            sink(QStringLiteral("not every subject was computed: no group table and no %1").arg(StudyResultsFile));
        return Failed;
    }
    if (!options.subject.isEmpty())
        return Success;
    const QVector<QJsonObject> all(records.cbegin(), records.cend());
    return finishStudy(study, options.outDir, all, sink) ? Success : Failed;
}

int groupStudy(const RunOptions &options, const LineSink &lineSink)
{
    SafeSink sink(lineSink);
    Study study;
    if (!prepare(options, &study, sink))
        return UsageError;
    QVector<QJsonObject> records;
    QStringList errors;
    for (const StudySubject &plan : qAsConst(study.subjects)) {
        const QString path = QDir(options.outDir).absoluteFilePath(plan.folder + QLatin1Char('/') + subjectRecordFile());
        QJsonObject record;
        QString error;
        if (!readJson(path, &record, &error)) {
            errors.append(QStringLiteral("%1: %2: %3").arg(plan.name, QDir::toNativeSeparators(path), error));
        } else if (!recordMatches(plan, record)) {
            errors.append(QStringLiteral("%1: %2: computed with other settings or files than the study gives; "
                                         "run the subject again")
                              .arg(plan.name, QDir::toNativeSeparators(path)));
        }
        records.append(record);
    }
    if (!errors.isEmpty()) {
        sink.errors(errors);
        return Failed;
    }
    return finishStudy(study, options.outDir, records, sink) ? Success : Failed;
}

} // namespace batch

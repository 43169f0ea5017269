/*
 * Builds a study's HTML report from the results already in the output folder and puts it in place
 * of the earlier one. reportStudy reads the study file and takes the exclusive output lock;
 * writeReport then averages the segment matrices per subject and condition, settles the node
 * groups per set of labels, and renders the subject pages in parallel before the study page. The
 * groups need the means and the pages need the groups, so these steps keep their order. Pages go
 * to a staging folder, and the old report is touched only when no error has been collected.
 */
#include "tools/batch/report.h"

#include "tools/batch/outputfolder.h"
#include "tools/batch/outputlock.h"
#include "tools/batch/outputs.h"
#include "tools/batch/reporthtml.h"
#include "tools/batch/reportpages.h"
#include "tools/batch/studyfile.h"

#include "core/graphfeatures.h"

#include "tessela/threads.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <functional>

namespace batch {
namespace {

const QString Folder = QStringLiteral("report");
// removeReport clears a report only if its files carry these suffixes or are the marker. A new
// kind of file in the report needs its suffix here, or the next run refuses to replace that
// report. The comparison is case-sensitive, so "page.HTML" counts as foreign.
const QStringList OwnSuffixes{QStringLiteral("html"), QStringLiteral("svg"), QStringLiteral("csv"),
                              QStringLiteral("pdf"), QStringLiteral("png")};

// The groups of one set of regions: the labels file's networks where the
// subjects give them, else the modules of their mean matrix.
NodeGrouping groupingOf(const ReportStudy &study, const QStringList &labels, const QVector<ConditionMeans> &means)
{
    // The early returns below hand this back with no networks and no source, so an empty grouping
    // means that no groups could be found.
    NodeGrouping grouping;
    for (const ReportSubject &subject : study.subjects) {
        // The first present subject with the same labels in the same order and one network per
        // region decides for the whole set; networks of later subjects are not compared with it.
        if (subject.present && subject.labels == labels && subject.networks.size() == labels.size()) {
            grouping.networks = subject.networks;
            grouping.source = QStringLiteral("the \"network\" column of the labels file");
            return grouping;
        }
    }
    QVector<Eigen::MatrixXf> all;
    for (int s = 0; s < study.subjects.size(); ++s) {
        // Averaging goes cell by cell, so subjects with other regions, or the same ones in another
        // order, stay out. Each condition mean enters as a matrix of its own: a subject with two
        // conditions weighs twice as much as a subject with one.
        if (study.subjects.at(s).labels != labels)
            continue;
        for (const Eigen::MatrixXf &m : means.at(s).means)
            all.append(m);
    }
    if (all.isEmpty() || labels.size() < 3)
        return grouping;
    // Absolute values are taken after averaging, so opposite signs cancel first: 0.4 and -0.4 from
    // two subjects give 0, not 0.4. Cells that were finite in no matrix come back as NaN and
    // become 0 in the next step, and the diagonal is cleared so that a region's value with itself
    // does not count as a connection.
    Eigen::MatrixXf mean = finiteMean(all).cwiseAbs();
    mean = mean.unaryExpr([](float v) { return std::isfinite(v) ? v : 0.0f; });
    mean.diagonal().setZero();
    // Without a positive value off the diagonal there is nothing to form modules from.
    if (!(mean.maxCoeff() > 0))
        return grouping;
    tessela::FeatureParameters parameters;
    // The first subject's feature parameters stand for the whole study; a study without subjects
    // keeps the defaults.
    if (!study.study->subjects.isEmpty())
        parameters = study.study->subjects.first().analysis.featureParameters;
    const FeatureValues modules = graphfeatures::values(QStringLiteral("module"), {mean}, {}, parameters);
    // The networks are matched to the labels by index, so anything but one value per region is
    // dropped rather than misaligned.
    if (modules.isEmpty() || modules.first().size() != labels.size())
        return grouping;
    for (const float module : modules.first())
        grouping.networks.append(std::isfinite(module) ? QStringLiteral("module %1").arg(int(module))
                                                       : QStringLiteral("no module"));
    grouping.source = QStringLiteral("the modules (Louvain, the study's feature parameters) of the mean of every "
                                     "subject's mean matrix, in absolute values; the labels files give no "
                                     "\"network\" column");
    return grouping;
}

} // namespace

QString reportFolder()
{
    return Folder;
}

// Averages cell by cell over the finite values only, each cell with its own divisor: 0.2, NaN and
// 0.4 give 0.3, and a cell without a finite value gives NaN. The first matrix sets the size, and
// matrices of another size are skipped. An empty list gives an empty matrix.
Eigen::MatrixXf finiteMean(const QVector<Eigen::MatrixXf> &matrices)
{
    if (matrices.isEmpty())
        return Eigen::MatrixXf();
    const Eigen::Index rows = matrices.first().rows(), cols = matrices.first().cols();
    // Summing in double keeps rounding small over many matrices; only the final mean goes back to
    // float.
    Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(rows, cols);
    Eigen::MatrixXi count = Eigen::MatrixXi::Zero(rows, cols);
    for (const Eigen::MatrixXf &m : matrices) {
        if (m.rows() != rows || m.cols() != cols)
            continue;
        for (Eigen::Index c = 0; c < cols; ++c) {
            for (Eigen::Index r = 0; r < rows; ++r) {
                const float v = m(r, c);
                if (std::isfinite(v)) {
                    sum(r, c) += v;
                    ++count(r, c);
                }
            }
        }
    }
    Eigen::MatrixXf mean(rows, cols);
    for (Eigen::Index c = 0; c < cols; ++c)
        for (Eigen::Index r = 0; r < rows; ++r)
            mean(r, c) = count(r, c) > 0 ? float(sum(r, c) / count(r, c)) : NAN;
    return mean;
}

ConditionMeans conditionMeans(const ReportStudy &study, const ReportSubject &subject)
{
    ConditionMeans out;
    if (!subject.present)
        return out;
    // Runs parallel to out.conditions and out.files: index k is the same condition in all three,
    // in order of first appearance. Segments "rest", "task", "rest" give conditions "rest" and
    // "task", with two matrices under index 0 and one under index 1.
    QVector<QVector<Eigen::MatrixXf>> byCondition;
    for (const ReportSegment &segment : subject.segments) {
        core::Result<Eigen::MatrixXf> read = readMatrixFile(subjectFile(study, subject, segment.matrixFile));
        if (!read) {
            // One unreadable matrix ends the subject. The conditions met so far stay listed but
            // the means are still empty, so a caller must look at the error before using the rest.
            out.error = read.error().toString();
            return out;
        }
        const Eigen::MatrixXf matrix = std::move(read).value();
        int k = out.conditions.indexOf(segment.condition);
        if (k < 0) {
            k = int(out.conditions.size());
            out.conditions.append(segment.condition);
            out.files.append(QStringList());
            byCondition.append(QVector<Eigen::MatrixXf>());
        }
        out.files[k].append(segment.matrixFile);
        byCondition[k].append(matrix);
    }
    // Many distinct conditions (sliding windows without a protocol): one mean of them all.
    if (out.conditions.size() > MostConditions) {
        // All three parallel lists are replaced together, leaving one condition that holds every
        // matrix and every file name in condition order. The mean below is then taken over the
        // segments, not over the condition means, so a condition with more segments weighs more.
        QVector<Eigen::MatrixXf> all;
        QStringList files;
        for (int k = 0; k < byCondition.size(); ++k) {
            all += byCondition.at(k);
            files += out.files.at(k);
        }
        out.conditions = QStringList{QStringLiteral("all segments")};
        out.files = {files};
        byCondition = {all};
    }
    for (const auto &matrices : qAsConst(byCondition))
        out.means.append(finiteMean(matrices));
    return out;
}

QString ReportContext::key(const QStringList &labels)
{
    // The unit separator keeps label boundaries apart: "a b", "c" and "a", "b c" would be the same
    // key if joined with a space. Order matters too, so the same regions in another order get a
    // grouping of their own.
    return labels.join(QChar(0x1f));
}

NodeGrouping ReportContext::grouping(const QStringList &labels) const
{
    return groupings.value(key(labels));
}

// Makes the label for matrix values from the settings. Fisher z changes the name only for partial
// correlation and for the fallback, which names any other measure r; covariance and tangent ignore
// it. Partial correlation with Fisher z and absolute values gives "|Fisher z of partial r|".
QString valueName(const QJsonObject &settings)
{
    const QString measure = settings.value(QLatin1String("measure")).toString();
    const bool z = settings.value(QLatin1String("fisher_z")).toBool();
    QString name;
    if (measure == QLatin1String("partial_correlation"))
        name = z ? QStringLiteral("Fisher z of partial r") : QStringLiteral("partial r");
    else if (measure == QLatin1String("covariance"))
        name = QStringLiteral("covariance");
    else if (measure == QLatin1String("tangent"))
        name = QStringLiteral("tangent value");
    else
        name = z ? QStringLiteral("Fisher z of r") : QStringLiteral("r");
    const QString values = settings.value(QLatin1String("values")).toString();
    if (values == QLatin1String("absolute"))
        name = QStringLiteral("|%1|").arg(name);
    else if (values == QLatin1String("negative"))
        name += QStringLiteral(" (negative values)");
    else if (values == QLatin1String("positive"))
        name += QStringLiteral(" (positive values)");
    return name;
}

QString pageFooter(const ReportContext &context)
{
    // Only the study file's name is shown, not its folder. It is escaped here because html::page
    // inserts the footer as HTML.
    return QStringLiteral("Written by weftmap-batch %1 from the files of the output folder, for the study file %2; "
                          "every figure links its data and the files it was drawn from.")
        .arg(toolVersion(), html::escaped(QFileInfo(context.results->study->path).fileName()));
}

core::Error removeReport(const QString &outDir)
{
    const QString path = QDir(outDir).filePath(Folder);
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link test is needed to notice
    // it. With nothing at the path, the unset error reports success.
    if (!info.exists() && !info.isSymLink())
        return core::Error();
    const auto refuse = [&](const QString &why) {
        return core::Error::inFile(QDir::toNativeSeparators(path),
                                   why + QStringLiteral("; it is left as it is (move it away, or choose another output folder)"));
    };
    if (info.isSymLink() || !info.isDir())
        return refuse(QStringLiteral("a link or file stands where the tool writes its report"));
    if (!QFileInfo(QDir(path).filePath(folderMarker())).isFile())
        return refuse(QStringLiteral("a folder the tool did not write (it holds no %1)").arg(folderMarker()));
    // The whole tree is checked before anything is deleted, so a single foreign file, hidden ones
    // included, leaves the folder complete. Links are refused even when their name has an accepted
    // suffix, and subfolders pass because their contents are visited as well.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const bool own = !entry.isSymLink()
                         && (entry.isDir() || (entry.isFile() && (entry.fileName() == folderMarker()
                                                                  || OwnSuffixes.contains(entry.suffix()))));
        if (!own)
            return refuse(QStringLiteral("holds %1, which the tool did not write").arg(QDir(path).relativeFilePath(entry.filePath())));
    }
    // Single-subject jobs may remove it at the same time: gone is gone.
    if (!QDir(path).removeRecursively() && QFileInfo::exists(path))
        return core::Error::inFile(QDir::toNativeSeparators(path), QStringLiteral("cannot be removed"));
    return core::Error();
}

// `errors` must come in empty, since any line in it counts as a failure at the checks below.
// `where` is set only on success.
bool writeReport(const Study &study, const QString &outDir, const ReportOptions &options, QString *where,
                 QStringList *errors)
{
    const ReportStudy results = readReportStudy(study, outDir);
    StagingFolder staging(outDir, Folder);
    if (!staging.isValid()) {
        errors->append(QStringLiteral("report: ") + staging.error().toString());
        return false;
    }

    // First every subject's condition means (they decide the modules, when
    // no labels file gives networks), then the pages, subjects in parallel.
    const int count = int(results.subjects.size());
    QVector<ConditionMeans> means(count);
    // Taking the raw pointer once, before the tasks start, detaches the vector here; calling its
    // non-const operator[] from several threads would check for a detach in each of them.
    ConditionMeans *meanSlots = means.data(); // one slot per subject, written by its own task only
    tessela::parallel_for(count, [&](int s) { meanSlots[s] = conditionMeans(results, results.subjects.at(s)); });
    for (const ConditionMeans &m : means) {
        if (!m.error.isEmpty())
            errors->append(QStringLiteral("report: ") + m.error);
    }
    if (!errors->isEmpty())
        return false;

    QDir(staging.path()).mkpath(QStringLiteral("subjects"));
    ReportContext context;
    context.results = &results;
    context.options = options;
    context.root = staging.path();
    for (const ReportSubject &subject : results.subjects) {
        // Subjects with the same labels share one grouping, worked out once. The map is complete
        // before the page tasks start, so they only read it.
        const QString key = ReportContext::key(subject.labels);
        if (subject.present && !context.groupings.contains(key))
            context.groupings.insert(key, groupingOf(results, subject.labels, means));
    }

    QVector<Page> pages(count);
    Page *pageSlots = pages.data();
    tessela::parallel_for(count, [&](int s) { pageSlots[s] = subjectPage(context, s); });
    const Page index = studyPage(context, means);
    for (int s = 0; s < pages.size(); ++s) {
        *errors += pages.at(s).errors;
        // An absent subject gets no page file, though the errors of its page have already been
        // added.
        if (!results.subjects.at(s).present)
            continue;
        const core::Error failure = writeFileAtomically(
            QDir(staging.path()).filePath(QStringLiteral("subjects/%1.html").arg(results.subjects.at(s).folder)),
            pages.at(s).html.toUtf8());
        if (failure.isSet())
            errors->append(QStringLiteral("report: ") + failure.toString());
    }
    *errors += index.errors;
    if (const core::Error failure = writeFileAtomically(QDir(staging.path()).filePath(QStringLiteral("index.html")),
                                                        index.html.toUtf8());
        failure.isSet())
        errors->append(QStringLiteral("report: ") + failure.toString());
    if (!errors->isEmpty())
        return false;
    // The earlier report goes only now that the new one is complete.
    if (const core::Error failure = removeReport(outDir); failure.isSet()) {
        errors->append(QStringLiteral("report: ") + failure.toString());
        return false;
    }
    if (const core::Error failure = staging.publish(); failure.isSet()) {
        errors->append(QStringLiteral("report: ") + failure.toString());
        return false;
    }
    *where = QDir(outDir).filePath(Folder + QStringLiteral("/index.html"));
    return true;
}

// Runs the report command and turns the outcome into an exit code: UsageError when the study file
// cannot be read, Failed for a missing output folder, a refused lock or a report that could not be
// written.
int reportStudy(const RunOptions &run, const LineSink &sink)
{
    const ReportOptions &options = run.report;
    Study study;
    QStringList errors;
    if (!readStudy(run.study, &study, &errors)) {
        for (const QString &line : qAsConst(errors))
            sink(QStringLiteral("error: ") + line);
        return UsageError;
    }
    if (!QFileInfo(run.outDir).isDir()) {
        sink(QStringLiteral("error: %1: no such folder; run the study first").arg(QDir::toNativeSeparators(run.outDir)));
        return Failed;
    }
    // The lock is taken before any results are read, and exclusively, because writeReport replaces
    // a folder inside OUT. A warning from the lock is passed on and does not stop the run.
    OutputLock lock;
    QString warning;
    if (const core::Error locked = lock.acquire(run.outDir, OutputLock::Mode::Exclusive, &warning); locked.isSet()) {
        sink(QStringLiteral("error: ") + locked.toString());
        return Failed;
    }
    if (!warning.isEmpty())
        sink(QStringLiteral("warning: ") + warning);
    QString where;
    if (!writeReport(study, run.outDir, options, &where, &errors)) {
        for (const QString &line : qAsConst(errors))
            sink(QStringLiteral("error: ") + line);
        return Failed;
    }
    sink(QStringLiteral("report: %1").arg(QDir::toNativeSeparators(where)));
    return Success;
}

} // namespace batch

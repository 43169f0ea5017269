// weftmap-batch: the main dialog's computation for whole studies, without a window.

#include "tools/batch/bidsverb.h"
#include "tools/batch/report.h"
#include "core/figure/cairowriter.h"
#include "tools/batch/stopsignal.h"
#include "tools/batch/studyrun.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <unistd.h>

namespace {

// The plug-in's debug lines are meant for its log file, not for a batch job's
// standard error; warnings still get through.
void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "weftmap-batch: %s\n", qPrintable(message));
}

void printLine(const QString &line)
{
    std::fprintf(stderr, "weftmap-batch: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// `list` writes names to standard output, for scripts.
void printName(const QString &name)
{
    std::printf("%s\n", name.toUtf8().constData());
}

void printText(const QString &text)
{
    std::printf("%s", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
#if defined(__GLIBC__)
    // Subjects load on the pool's threads, each allocating its run (tens of
    // megabytes) in the thread's own arena. With glibc's adaptive threshold
    // those blocks come to stay in every arena once freed; mapped blocks go
    // back to the system when freed, so the peak is the subjects in flight.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("weftmap-batch"));
    QCoreApplication::setApplicationVersion(batch::toolVersion());
    qInstallMessageHandler(messageHandler);
    batch::installStopHandlers();
    // `bids` has options of its own.
    if (app.arguments().value(1) == QLatin1String("bids"))
        return batch::bidsCommand(app.arguments(), &printLine, &printText);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Computes connectivity matrices, spanning trees, graph features and the group distance table "
        "for the subjects of a study file, exactly as the Weftmap dialog does."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("run, group, report, list or bids (bids --help)"));
    parser.addPositionalArgument(QStringLiteral("study"), QStringLiteral("the study file (JSON)"));
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("the output folder"));
    const QCommandLineOption subject(QStringLiteral("subject"),
                                     QStringLiteral("run: compute only this subject"), QStringLiteral("name"));
    const QCommandLineOption subjectIndex(QStringLiteral("subject-index"),
                                          QStringLiteral("run: compute only the subject at this index (from 0, "
                                                         "in the order of `list`)"),
                                          QStringLiteral("k"));
    const QCommandLineOption failFast(QStringLiteral("fail-fast"),
                                      QStringLiteral("run: stop after the first subject that fails"));
    const QCommandLineOption skipExisting(QStringLiteral("skip-existing"),
                                          QStringLiteral("run: keep the subject folders whose input files and "
                                                         "settings are unchanged"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("run: subjects computed at once (default: one per core)"),
                                  QStringLiteral("n"));
    const QCommandLineOption noReport(QStringLiteral("no-report"),
                                      QStringLiteral("run, group: write no study report (OUT/report) at the end"));
    const QCommandLineOption formats(QStringLiteral("formats"),
                                     QStringLiteral("report: the figures' formats besides SVG, comma-separated: pdf, "
                                                    "png"),
                                     QStringLiteral("list"));
    const QCommandLineOption dpi(QStringLiteral("dpi"), QStringLiteral("report: the PNG figures' resolution (default 300)"),
                                 QStringLiteral("n"));
    const QCommandLineOption strongest(QStringLiteral("strongest"),
                                       QStringLiteral("report: the circular figures' strongest N edges (default 40, 0: "
                                                      "every edge)"),
                                       QStringLiteral("n"));
    const QCommandLineOption threshold(QStringLiteral("threshold"),
                                       QStringLiteral("report: the circular figures' edges with |value| at or above it"),
                                       QStringLiteral("x"));
    parser.addOptions({subject, subjectIndex, failFast, skipExisting, jobs, noReport, formats, dpi, strongest, threshold});
    parser.process(app);
    const bool reportOptionSet = parser.isSet(formats) || parser.isSet(dpi) || parser.isSet(strongest)
                                 || parser.isSet(threshold);

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    if (command == QLatin1String("list") && arguments.size() == 2) {
        if (parser.isSet(subject) || parser.isSet(subjectIndex) || parser.isSet(failFast) || parser.isSet(jobs)
            || parser.isSet(skipExisting) || parser.isSet(noReport) || reportOptionSet) {
            printLine(QStringLiteral("list takes no options"));
            return batch::UsageError;
        }
        return batch::listStudy(arguments.at(1), &printName, &printLine);
    }
    if (arguments.size() != 3
        || (command != QLatin1String("run") && command != QLatin1String("group") && command != QLatin1String("report"))) {
        printLine(QStringLiteral("usage: weftmap-batch run|group STUDY.json OUT/ [--subject NAME | --subject-index K] "
                                 "[--fail-fast] [--skip-existing] [--jobs N] [--no-report]; weftmap-batch report "
                                 "STUDY.json OUT/ [--formats pdf,png] [--dpi N] [--strongest N] [--threshold X]; "
                                 "weftmap-batch list STUDY.json; "
                                 "weftmap-batch bids DIR --atlas FILE --labels FILE ... -o STUDY.json"));
        return batch::UsageError;
    }
    batch::RunOptions options;
    options.study = arguments.at(1);
    options.outDir = arguments.at(2);
    options.subject = parser.value(subject);
    options.failFast = parser.isSet(failFast);
    options.skipExisting = parser.isSet(skipExisting);
    if (parser.isSet(subjectIndex)) {
        bool ok = false;
        options.subjectIndex = parser.value(subjectIndex).toInt(&ok);
        if (!ok || options.subjectIndex < 0) {
            printLine(QStringLiteral("--subject-index: expected a whole number from 0"));
            return batch::UsageError;
        }
        if (parser.isSet(subject)) {
            printLine(QStringLiteral("give --subject or --subject-index, not both"));
            return batch::UsageError;
        }
    }
    if (parser.isSet(jobs)) {
        bool ok = false;
        options.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || options.jobs < 1) {
            printLine(QStringLiteral("--jobs: expected a whole number from 1"));
            return batch::UsageError;
        }
    }
    options.report.write = !parser.isSet(noReport);
    if (parser.isSet(formats)) {
        for (const QString &item : parser.value(formats).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString format = item.trimmed().toLower();
            if (format == QLatin1String("pdf")) {
                options.report.formats.pdf = true;
            } else if (format == QLatin1String("png")) {
                options.report.formats.png = true;
            } else if (format != QLatin1String("svg")) {
                printLine(QStringLiteral("--formats: \"%1\" is not pdf, png or svg").arg(item));
                return batch::UsageError;
            }
        }
    }
    if (parser.isSet(dpi)) {
        bool ok = false;
        options.report.formats.dpi = parser.value(dpi).toInt(&ok);
        if (!ok || options.report.formats.dpi < figure::MinimumDpi || options.report.formats.dpi > figure::MaximumDpi) {
            printLine(QStringLiteral("--dpi: expected a whole number from %1 to %2").arg(figure::MinimumDpi).arg(figure::MaximumDpi));
            return batch::UsageError;
        }
    }
    if (parser.isSet(strongest)) {
        bool ok = false;
        options.report.strongest = parser.value(strongest).toInt(&ok);
        if (!ok || options.report.strongest < 0) {
            printLine(QStringLiteral("--strongest: expected a whole number from 0"));
            return batch::UsageError;
        }
    }
    if (parser.isSet(threshold)) {
        bool ok = false;
        options.report.threshold = parser.value(threshold).toDouble(&ok);
        if (!ok || !std::isfinite(options.report.threshold) || options.report.threshold < 0) {
            printLine(QStringLiteral("--threshold: expected a number from 0"));
            return batch::UsageError;
        }
    }
    if (command == QLatin1String("report")) {
        if (parser.isSet(subject) || parser.isSet(subjectIndex) || parser.isSet(failFast) || parser.isSet(jobs)
            || parser.isSet(skipExisting) || parser.isSet(noReport)) {
            printLine(QStringLiteral("report takes only --formats, --dpi, --strongest and --threshold"));
            return batch::UsageError;
        }
        return batch::reportStudy(options, &printLine);
    }
    if (command == QLatin1String("group")) {
        if (parser.isSet(subject) || parser.isSet(subjectIndex) || parser.isSet(failFast) || parser.isSet(jobs)
            || parser.isSet(skipExisting)) {
            printLine(QStringLiteral("group takes none of the options of run"));
            return batch::UsageError;
        }
        return batch::groupStudy(options, &printLine);
    }

    if (!::isatty(STDERR_FILENO))
        return batch::runStudy(options, &printLine);
    // On a terminal: one progress line redrawn in place, other lines above it.
    batch::TerminalProgress bar(stderr);
    options.subjectLines = false;
    options.progress = [&bar](const batch::ProgressCounts &counts) { bar.update(counts); };
    const int status = batch::runStudy(options, [&bar](const QString &line) {
        bar.print(QStringLiteral("weftmap-batch: ") + line);
    });
    bar.finish();
    return status;
}

// weftmap-batch: the main dialog's computation for whole studies, without a window.

#include "tools/batch/bidsverb.h"
#include "tools/batch/stopsignal.h"
#include "tools/batch/studyrun.h"

#include <QCommandLineParser>
#include <QCoreApplication>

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
    // Warnings, critical and fatal messages arrive here. After a fatal one Qt ends the program
    // once the handler returns.
    std::fprintf(stderr, "weftmap-batch: %s\n", qPrintable(message));
}

// Goes to standard error in the local encoding, which leaves standard output to printName and
// printText.
void printLine(const QString &line)
{
    std::fprintf(stderr, "weftmap-batch: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// `list` writes names to standard output, for scripts.
void printName(const QString &name)
{
    // Written as UTF-8 whatever the locale, without the prefix of the other lines, so that each
    // line is exactly one name.
    std::printf("%s\n", name.toUtf8().constData());
}

void printText(const QString &text)
{
    // Adds neither prefix nor newline. The text is passed as an argument, so a percent sign in it
    // is not read as a format.
    std::printf("%s", text.toLocal8Bit().constData());
}

} // namespace

// Picks the command in steps: bids first, then list, then the checks shared by run and group. The
// exit status is that of the chosen command, or UsageError if the arguments do not fit.
int main(int argc, char *argv[])
{
#if defined(__GLIBC__)
    // Subjects load on the pool's threads, each allocating its run (tens of
    // megabytes) in the thread's own arena. With glibc's adaptive threshold
    // those blocks come to stay in every arena once freed; mapped blocks go
    // back to the system when freed, so the peak is the subjects in flight.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    // Created after the threshold of 1 << 20 bytes (1 MiB) is set, so that it already holds for
    // Qt's own allocations.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("weftmap-batch"));
    QCoreApplication::setApplicationVersion(batch::toolVersion());
    qInstallMessageHandler(messageHandler);
    // Installed before the command is chosen, so they are in place for every command.
    batch::installStopHandlers();
    // `bids` has options of its own.
    if (app.arguments().value(1) == QLatin1String("bids"))
        return batch::bidsCommand(app.arguments(), &printLine, &printText);

    // process() ends the program on an option it does not know, so the options of bids would fail
    // here; that is why bids branches off above.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Computes connectivity matrices, spanning trees, graph features and the group distance table "
        "for the subjects of a study file, exactly as the Weftmap dialog does."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("run, group, list or bids (bids --help)"));
    parser.addPositionalArgument(QStringLiteral("study"), QStringLiteral("the study file (JSON)"));
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("the output folder"));
    // The parser accepts these options with any command. The checks further down reject them for
    // list and group.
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
    parser.addOptions({subject, subjectIndex, failFast, skipExisting, jobs});
    // Handles --help, --version and unknown options by leaving the program, so the code below sees
    // only options declared above.
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    // With any other number of arguments list falls through to the usage message, since the next
    // check admits only run and group.
    if (command == QLatin1String("list") && arguments.size() == 2) {
        if (parser.isSet(subject) || parser.isSet(subjectIndex) || parser.isSet(failFast) || parser.isSet(jobs)
            || parser.isSet(skipExisting)) {
            printLine(QStringLiteral("list takes no options"));
            return batch::UsageError;
        }
        return batch::listStudy(arguments.at(1), &printName, &printLine);
    }
    if (arguments.size() != 3 || (command != QLatin1String("run") && command != QLatin1String("group"))) {
        printLine(QStringLiteral("usage: weftmap-batch run|group STUDY.json OUT/ [--subject NAME | --subject-index K] "
                                 "[--fail-fast] [--skip-existing] [--jobs N]; weftmap-batch list STUDY.json; "
                                 "weftmap-batch bids DIR --atlas FILE --labels FILE ... -o STUDY.json"));
        return batch::UsageError;
    }
    batch::RunOptions options;
    options.study = arguments.at(1);
    options.outDir = arguments.at(2);
    // Empty if the option was not given.
    options.subject = parser.value(subject);
    options.failFast = parser.isSet(failFast);
    options.skipExisting = parser.isSet(skipExisting);
    if (parser.isSet(subjectIndex)) {
        // toInt() gives 0 for text that is no number. Without ok, "x" would select the subject at
        // index 0.
        bool ok = false;
        options.subjectIndex = parser.value(subjectIndex).toInt(&ok);
        if (!ok || options.subjectIndex < 0) {
            printLine(QStringLiteral("--subject-index: expected a whole number from 0"));
            return batch::UsageError;
        }
        // Tested after the number, so an invalid index is reported first even when both options
        // are given.
        if (parser.isSet(subject)) {
            printLine(QStringLiteral("give --subject or --subject-index, not both"));
            return batch::UsageError;
        }
    }
    // Without the option the default of RunOptions stays. "4" is accepted, while "0" and "2.5" are
    // refused.
    if (parser.isSet(jobs)) {
        bool ok = false;
        options.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || options.jobs < 1) {
            printLine(QStringLiteral("--jobs: expected a whole number from 1"));
            return batch::UsageError;
        }
    }
    // Comes after the number checks, so `group --jobs 0` is told about the number and `group
    // --jobs 2` about the option.
    if (command == QLatin1String("group")) {
        if (parser.isSet(subject) || parser.isSet(subjectIndex) || parser.isSet(failFast) || parser.isSet(jobs)
            || parser.isSet(skipExisting)) {
            printLine(QStringLiteral("group takes none of the options of run"));
            return batch::UsageError;
        }
        return batch::groupStudy(options, &printLine);
    }

    // Asks about standard error because the progress line is drawn there; in a log file or a pipe
    // the output stays plain lines.
    if (!::isatty(STDERR_FILENO))
        return batch::runStudy(options, &printLine);
    // On a terminal: one progress line redrawn in place, other lines above it.
    batch::TerminalProgress bar(stderr);
    // Both settings must be made before runStudy is called. The callback holds a reference to bar,
    // which stays alive until main returns.
    options.subjectLines = false;
    options.progress = [&bar](const batch::ProgressCounts &counts) { bar.update(counts); };
    // Lines go through the bar instead of printLine, so that they do not run into the progress
    // line. The prefix is therefore added here.
    const int status = batch::runStudy(options, [&bar](const QString &line) {
        bar.print(QStringLiteral("weftmap-batch: ") + line);
    });
    // Called after the run has returned, when no more updates or lines come from it; the status is
    // kept for the exit code.
    bar.finish();
    return status;
}

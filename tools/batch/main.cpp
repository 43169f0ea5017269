// weftmap-batch: the main dialog's computation for whole studies, without a window.

#include "tools/batch/bidsverb.h"
#include "tools/batch/commandline.h"
#include "tools/batch/report.h"
#include "tools/batch/stopsignal.h"
#include "tools/batch/studyrun.h"
#include "tools/commandline/help.h"
#include "tools/commandline/reading.h"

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
    const commandline::Tool &tool = batch::commandLine();
    const commandline::Reading reading = commandline::read(tool, app.arguments().mid(1));
    if (!reading.ok()) {
        printLine(reading.error.reason);
        printLine(commandline::usage(tool, reading.line.verb));
        return batch::UsageError;
    }
    const commandline::CommandLine &line = reading.line;
    if (line.request == commandline::Request::Help) {
        printText(commandline::help(tool, line.verb));
        return batch::Success;
    }
    if (line.request == commandline::Request::Version) {
        printName(tool.name + QLatin1Char(' ') + tool.version);
        return batch::Success;
    }
    const QString &verb = line.verb->name;
    if (verb == QLatin1String("bids"))
        return batch::bidsCommand(line, &printLine);
    if (verb == QLatin1String("list"))
        return batch::listStudy(line.arguments.at(0), &printName, &printLine);

    batch::RunOptions options;
    options.study = line.arguments.at(0);
    options.outDir = line.arguments.at(1);
    options.report.write = !line.isSet(QStringLiteral("no-report"));
    for (const QString &item : line.value(QStringLiteral("formats")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString format = item.trimmed().toLower();
        options.report.formats.pdf = options.report.formats.pdf || format == QLatin1String("pdf");
        options.report.formats.png = options.report.formats.png || format == QLatin1String("png");
    }
    if (line.isSet(QStringLiteral("dpi")))
        options.report.formats.dpi = line.value(QStringLiteral("dpi")).toInt();
    if (line.isSet(QStringLiteral("strongest")))
        options.report.strongest = line.value(QStringLiteral("strongest")).toInt();
    if (line.isSet(QStringLiteral("threshold")))
        options.report.threshold = line.value(QStringLiteral("threshold")).toDouble();
    if (verb == QLatin1String("report"))
        return batch::reportStudy(options, &printLine);
    if (verb == QLatin1String("group"))
        return batch::groupStudy(options, &printLine);
    options.subject = line.value(QStringLiteral("subject"));
    if (line.isSet(QStringLiteral("subject-index")))
        options.subjectIndex = line.value(QStringLiteral("subject-index")).toInt();
    options.failFast = line.isSet(QStringLiteral("fail-fast"));
    options.skipExisting = line.isSet(QStringLiteral("skip-existing"));
    if (line.isSet(QStringLiteral("jobs")))
        options.jobs = line.value(QStringLiteral("jobs")).toInt();

    if (!::isatty(STDERR_FILENO))
        return batch::runStudy(options, &printLine);
    // On a terminal: one progress line redrawn in place, other lines above it.
    batch::TerminalProgress bar(stderr);
    options.subjectLines = false;
    options.progress = [&bar](const batch::ProgressCounts &counts) { bar.update(counts); };
    const int status = batch::runStudy(options, [&bar](const QString &text) {
        bar.print(QStringLiteral("weftmap-batch: ") + text);
    });
    bar.finish();
    return status;
}

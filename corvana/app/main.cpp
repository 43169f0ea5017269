// corvana: the substitute host. Opens VMR documents, loads the plug-ins of its
// plug-in folder and serves the host functions from the files it reads.

#include "commandline.h"
#include "mainwindow.h"
#include "niftiimport.h"

#include "corvana/host.h"
#include "corvana/pluginregistry.h"
#include "corvana/writers.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

// Writes in the local 8-bit encoding and flushes after each line, so that a program reading a pipe
// sees the line at once and not when the buffer fills.
void printLine(FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The result is the program's exit status, as it is for importFromNifti.
int writeDemo(const QString &dir)
{
    QString error;
    if (!corvana::writeDemoDataset(dir, &error)) {
        printLine(stderr, QStringLiteral("corvana: %1").arg(error));
        return 1;
    }
    printLine(stdout, QStringLiteral("corvana: wrote the demo dataset to %1").arg(QDir(dir).absolutePath()));
    return 0;
}

int importFromNifti(const QStringList &files, bool replace)
{
    // With five files the fourth is EVENTS; with four it is already OUT, hence files.last() for
    // the folder. The parser's declaration of the import's arguments ensures that there are at
    // least four.
    const bool withEvents = files.size() == 5;
    const NiftiImport request{files.at(0), files.at(1), files.at(2), withEvents ? files.at(3) : QString(), files.last(), replace};
    const core::Result<NiftiImportResult> imported = importNifti(request);
    if (!imported) {
        printLine(stderr, QStringLiteral("corvana: %1").arg(imported.error().toString()));
        return 1;
    }
    // Warnings go to standard error and leave the exit status at 0, since the files were written.
    for (const core::Error &warning : imported.value().warnings)
        printLine(stderr, QStringLiteral("corvana: warning: %1").arg(warning.toString()));
    for (const QString &file : imported.value().written)
        printLine(stdout, QStringLiteral("corvana: wrote %1").arg(QDir::toNativeSeparators(file)));
    return 0;
}

} // namespace

// Exits with 2 when the command line cannot be followed, with 1 when the work itself fails, and
// otherwise with the event loop's status. Help, demo and import finish before QApplication is
// created, so they need no display.
int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const core::Result<CommandLine> parsed = parseCommandLine(arguments, QStringLiteral(WEFTMAP_PLUGIN_DIR));
    if (!parsed) {
        printLine(stderr, QStringLiteral("corvana: %1 (corvana --help shows the usage)").arg(parsed.error().reason));
        return 2;
    }
    const CommandLine &options = parsed.value();
    QString error;
    if (options.help) {
        std::fputs(usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!options.demoDir.isEmpty())
        return writeDemo(options.demoDir);
    if (!options.importNifti.isEmpty())
        return importFromNifti(options.importNifti, options.importReplace);
    // Only a folder named with --plugins is checked here.
    if (options.pluginDirGiven && !QDir(options.pluginDir).exists()) {
        printLine(stderr, QStringLiteral("corvana: --plugins %1: no such folder").arg(options.pluginDir));
        return 2;
    }

    corvana::Host &host = corvana::Host::instance();
    host.setVersion(options.versionMajor, options.versionMinor, options.versionPatch);
    host.setModalMessages(options.modal);
    // Connected before the documents are opened, so that lines logged while opening them are
    // copied too.
    if (options.logToStdout)
        QObject::connect(&host, &corvana::Host::logAppended, [](const QString &line) { printLine(stdout, line); });
    // The documents need no window; the window shows what is open.
    for (const QString &file : options.files) {
        if (!host.openDocument(file, &error)) {
            printLine(stderr, QStringLiteral("corvana: %1").arg(error));
            return 1;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvana"));

    MainWindow window(host);
    // The presenter refers to the local window while the host is a singleton that outlasts it, so
    // it is taken back after the event loop.
    host.setMessagePresenter([&window](const QString &text) {
        QMessageBox::information(&window, QObject::tr("Corvana"), text);
    });

    // Destroyed before the window: the host deletes the plug-in objects it
    // owns; no menu action fires once the event loop has ended.
    corvana::PluginRegistry registry;
    registry.scan(options.pluginDir);
    window.setPlugins(&registry);
    // Can be answered only after the scan has filled the registry.
    if (!options.runPlugin.isEmpty() && !registry.contains(options.runPlugin)) {
        printLine(stderr, QStringLiteral("corvana: --run %1: no plug-in of that name in %2")
                              .arg(options.runPlugin, options.pluginDir));
        return 2;
    }

    window.show();

    // A delay of 0 runs the plug-in from the event loop once app.exec() has started, not here. The
    // captured registry and options live until main returns.
    if (!options.runPlugin.isEmpty())
        QTimer::singleShot(0, &app, [&registry, &options] { registry.run(options.runPlugin); });
    // 0 quits as soon as the loop runs; the default of -1 sets no timer.
    if (options.quitAfterMs >= 0)
        QTimer::singleShot(options.quitAfterMs, &app, &QApplication::quit);
    const int status = app.exec();
    // Must happen before window is destroyed at the end of main; a later message would otherwise
    // use a window that is gone.
    host.setMessagePresenter(nullptr);
    return status;
}

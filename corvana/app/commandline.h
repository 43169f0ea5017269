#pragma once

#include "core/base/error.h"

#include <QString>
#include <QStringList>

// The application's command line, declared once in commandline.cpp:
//   corvana [--plugins DIR] [--host-version X.Y.Z] [--log-stdout] [--no-modal]
//           [--run NAME] [--quit-after MS] [FILE.vmr ...]
//   corvana --make-demo DIR
//   corvana --import-nifti BOLD ATLAS LABELS [EVENTS] OUT [--force]
struct CommandLine
{
    QString pluginDir;
    bool pluginDirGiven = false;
    int versionMajor = 2, versionMinor = 8, versionPatch = 0;
    bool logToStdout = false;
    bool modal = true;
    QString runPlugin;
    int quitAfterMs = -1; // -1: never
    QStringList files;
    QString demoDir; // non-empty: write the demo dataset and exit
    QStringList importNifti; // BOLD ATLAS LABELS [EVENTS] OUT: write host files from NIfTI and exit
    bool importReplace = false; // --force: the import may replace host files in OUT
    bool help = false;
};

// The arguments after the program name, or the one line that says what is
// wrong with them.
core::Result<CommandLine> parseCommandLine(const QStringList &arguments, const QString &defaultPluginDir);

// The help: the usage, the options and what each does.
QString usage();

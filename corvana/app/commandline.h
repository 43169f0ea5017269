#pragma once

#include <QString>
#include <QStringList>

// The application's command line:
//   corvana [--plugins DIR] [--host-version X.Y.Z] [--log-stdout] [--no-modal]
//           [--run NAME] [--quit-after MS] [FILE.vmr ...]
//   corvana --make-demo DIR
//   corvana --import-nifti [--force] BOLD ATLAS LABELS [EVENTS] OUT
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

// Parses the arguments after the program name. On a bad argument returns
// false and sets *error to one line saying what is wrong.
bool parseCommandLine(const QStringList &arguments, const QString &defaultPluginDir,
                      CommandLine &out, QString *error);

QString usage();

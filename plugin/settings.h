#pragma once

#include <QString>

// Diagnostic switches read from the optional INI file in the user's documents
// folder. Process-wide; re-read each time a main dialog is constructed.
struct Settings
{
    bool verboseLogging = false;
    QString logDir;
    bool dumpAll = false;
    QString dumpOutputDir;
    QString dumpDir;
};

// The process-wide record, created on first use and never destroyed.
Settings &settings();

// Reads the INI file, sets up the dump folder and the log-file handler.
void loadSettings();

// Local date and time at library load, as "ddMMyyyy_hhmmss".
QString startStamp();

// Path of the log file, empty until verbose logging is set up.
QString logFilePath();

// Home folder + "/Documents/CVExtensions/Plugins_64/weftmap_plugin.ini".
QString settingsFilePath();

// True when verbose logging is on; the main dialog asks before each debug line.
inline bool verbose()
{
    return settings().verboseLogging;
}

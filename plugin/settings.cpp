#include "plugin/settings.h"

#include "core/files/inputfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

#include <atomic>
#include <cstdio>

namespace {

// Fixed when the library is loaded, so every dialog of the process shares it.
const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_hhmmss"));

QString &logPath()
{
    // Empty until loadSettings has accepted a log folder.
    static QString path;
    return path;
}

void logFileHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString text = QString::fromUtf8(message.toLocal8Bit());
    // Qt leaves the file and function null when a build carries no message context; fromUtf8 turns
    // null into an empty string.
    const QString file = QString::fromUtf8(context.file);
    const QString function = QString::fromUtf8(context.function);
    QString line;
    switch (type) {
    case QtDebugMsg:
        line = QStringLiteral("%1 \t\t\t (%2:%3, %4)").arg(text, file).arg(context.line).arg(function);
        break;
    case QtInfoMsg:
        line = QStringLiteral("Info: %1 (%2:%3, %4)").arg(text, file).arg(context.line).arg(function);
        break;
    default:
        break;
    }
    // The folder can vanish while the host runs. Say so once on the standard
    // error stream (a Qt message here would come straight back), and go on
    // appending once the file can be opened again.
    static std::atomic<bool> failing{false};
    // The file is opened and closed again for each message, so nothing is held back in a buffer
    // between messages and a folder that reappears is picked up by the next one.
    QFile out(logPath());
    if (!out.open(QIODevice::Append | QIODevice::Text)) {
        // exchange returns the old value, so only the first failure in a row prints, even when
        // several threads log at once. A successful open resets the flag, and a later failure is
        // reported again.
        if (!failing.exchange(true))
            std::fprintf(stderr,
                         "Weftmap: cannot write the log file %s (%s); debug lines are lost until "
                         "it can be written again.\n",
                         QFile::encodeName(logPath()).constData(),
                         out.errorString().toLocal8Bit().constData());
        return;
    }
    failing.store(false);
    QTextStream stream(&out);
    stream << line << '\n';
}

// QVariant takes any text but "", "0" and "false" as true, which would turn
// "no" or "off" into yes. Unknown texts leave the aid off.
bool readSwitch(const QSettings &ini, const QString &key)
{
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return false;
    // Spaces and case do not matter: " Yes " becomes "yes" and switches the aid on.
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")
        || text == QLatin1String("on"))
        return true;
    // The known words for off and an empty value pass silently; something like "2" also means off,
    // but with a warning that quotes it as written.
    if (!(text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")
          || text == QLatin1String("off") || text.isEmpty()))
        qWarning("Weftmap: %s = \"%s\" in %s is not true or false; taken as false.", qUtf8Printable(key),
                 qUtf8Printable(value.toString()), qUtf8Printable(ini.fileName()));
    return false;
}

bool isWritableFolder(const QString &path)
{
    // An empty path does not exist for QFileInfo, so an aid that is on without a folder setting is
    // refused here too.
    const QFileInfo info(path);
    return info.exists() && info.isDir() && info.isWritable();
}

} // namespace

Settings &settings()
{
    // Never destroyed: the log handler may still run while the process ends.
    static Settings *record = new Settings;
    return *record;
}

QString startStamp()
{
    return stamp;
}

QString logFilePath()
{
    return logPath();
}

QString settingsFilePath()
{
    return QDir::homePath() + QStringLiteral("/Documents/CVExtensions/Plugins_64/weftmap_plugin.ini");
}

void loadSettings()
{
    Settings &s = settings();
    s.verboseLogging = false;
    s.dumpAll = false;

    const QString path = settingsFilePath();
    const QFileInfo file(path);
    if (!file.exists() || !file.isReadable())
        return;
    // A pipe there would keep the host waiting while it loads the plug-in.
    if (const core::Error refused = core::inputs::check(path, core::inputs::SettingsFile); refused.isSet()) {
        qWarning("Weftmap: no settings: %s.", qPrintable(refused.toString()));
        return;
    }

    QSettings ini(path, QSettings::IniFormat);
    s.verboseLogging = readSwitch(ini, QStringLiteral("plugin/verbose_logging"));
    s.logDir = ini.value(QStringLiteral("plugin/log_dir"), QString()).toString();
    s.dumpAll = readSwitch(ini, QStringLiteral("tessela/dump_all"));
    s.dumpOutputDir = ini.value(QStringLiteral("tessela/dump_output_dir"), QString()).toString();

    if (s.dumpAll) {
        if (!isWritableFolder(s.dumpOutputDir)) {
            qWarning("Weftmap: no dumps: the dump folder \"%s\" is not a writable folder.",
                     qUtf8Printable(s.dumpOutputDir));
            s.dumpAll = false;
        } else {
            const QString dumpPath = s.dumpOutputDir + QStringLiteral("/dump_") + stamp;
            if (QFileInfo::exists(dumpPath)) {
                s.dumpAll = false;
            } else if (!QDir().mkdir(dumpPath)) {
                qWarning("Weftmap: no dumps: the folder \"%s\" cannot be created.", qUtf8Printable(dumpPath));
                s.dumpAll = false;
            } else {
                s.dumpDir = dumpPath;
            }
        }
    }

    if (s.verboseLogging) {
        if (!isWritableFolder(s.logDir)) {
            qWarning("Weftmap: no log file: the log folder \"%s\" is not a writable folder.",
                     qUtf8Printable(s.logDir));
            s.verboseLogging = false;
            return;
        }
        logPath() = s.logDir + QStringLiteral("/log_") + stamp + QStringLiteral(".txt");
        qInstallMessageHandler(logFileHandler);
    }
}

#include "plugin/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace {

// Fixed when the library is loaded, so every dialog of the process shares it.
const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_hhmmss"));

QString &logPath()
{
    static QString path;
    return path;
}

void logFileHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString text = QString::fromUtf8(message.toLocal8Bit());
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
    QFile out(logPath());
    if (!out.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream stream(&out);
    stream << line << '\n';
}

bool isWritableFolder(const QString &path)
{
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

    QSettings ini(path, QSettings::IniFormat);
    s.verboseLogging = ini.value(QStringLiteral("plugin/verbose_logging"), false).toBool();
    s.logDir = ini.value(QStringLiteral("plugin/log_dir"), QString()).toString();
    s.dumpAll = ini.value(QStringLiteral("tessela/dump_all"), false).toBool();
    s.dumpOutputDir = ini.value(QStringLiteral("tessela/dump_output_dir"), QString()).toString();

    if (s.dumpAll) {
        if (!isWritableFolder(s.dumpOutputDir)) {
            s.dumpAll = false;
        } else {
            const QString dumpPath = s.dumpOutputDir + QStringLiteral("/dump_") + stamp;
            if (QFileInfo::exists(dumpPath) || !QDir().mkdir(dumpPath))
                s.dumpAll = false;
            else
                s.dumpDir = dumpPath;
        }
    }

    if (s.verboseLogging) {
        if (!isWritableFolder(s.logDir)) {
            s.verboseLogging = false;
            return;
        }
        logPath() = s.logDir + QStringLiteral("/log_") + stamp + QStringLiteral(".txt");
        qInstallMessageHandler(logFileHandler);
    }
}

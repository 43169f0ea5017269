/*
 * Turns the argument list into a CommandLine or into one line of error text. The import form is
 * looked for first and has a branch of its own; other arguments go through a single loop from left
 * to right. Both paths fill a local CommandLine and copy it to the caller's only on success, so a
 * failed parse leaves that one untouched. Only the form of values is checked here; whether a
 * folder or plug-in exists is for the caller to find out.
 */
#include "commandline.h"

#include <QRegularExpression>

namespace {

// The limit of nine digits keeps toInt within an int: 999999999 still fits. A leading minus
// passes, so --quit-after tests the sign itself. On failure value keeps what it held.
bool parseNumber(const QString &text, int &value)
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,9}$"));
    if (!pattern.match(text).hasMatch())
        return false;
    value = text.toInt();
    return true;
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "usage: corvana [--plugins DIR] [--host-version X.Y.Z] [--log-stdout] [--no-modal]\n"
        "               [--run NAME] [--quit-after MS] [FILE.vmr ...]\n"
        "       corvana --make-demo DIR\n"
        "       corvana --import-nifti [--force] BOLD ATLAS LABELS [EVENTS] OUT\n");
}

bool parseCommandLine(const QStringList &arguments, const QString &defaultPluginDir,
                      CommandLine &out, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    CommandLine line;
    line.pluginDir = defaultPluginDir;
    // Searched for anywhere in the list, so that a misplaced --import-nifti gets this form's
    // message and not "unknown option".
    if (arguments.contains(QStringLiteral("--import-nifti"))) {
        QStringList files = arguments.mid(1);
        // --force may stand anywhere after the first argument. It has to go before the names are
        // counted: "--force B A L O" leaves 4, the form without events.
        line.importReplace = files.removeAll(QStringLiteral("--force")) > 0;
        if (arguments.first() != QLatin1String("--import-nifti") || files.size() < 4 || files.size() > 5)
            return fail(QStringLiteral("--import-nifti takes [--force] BOLD ATLAS LABELS [EVENTS] OUT and no other arguments"));
        line.importNifti = files;
        out = line;
        return true;
    }
    bool demoGiven = false;
    bool onlyFiles = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (onlyFiles || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            line.files.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        if (arg == QLatin1String("--log-stdout")) {
            line.logToStdout = true;
            continue;
        }
        if (arg == QLatin1String("--no-modal")) {
            line.modal = false;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.help = true;
            continue;
        }
        const bool takesValue = arg == QLatin1String("--plugins") || arg == QLatin1String("--host-version")
                                || arg == QLatin1String("--run") || arg == QLatin1String("--quit-after")
                                || arg == QLatin1String("--make-demo");
        if (!takesValue)
            return fail(QStringLiteral("unknown option %1").arg(arg));
        // What follows is taken as the value even when it starts with a dash: "--run --help" asks
        // for a plug-in called "--help".
        if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
            return fail(QStringLiteral("%1 needs a value").arg(arg));
        const QString value = arguments.at(++i);
        if (arg == QLatin1String("--plugins")) {
            line.pluginDir = value;
            line.pluginDirGiven = true;
        } else if (arg == QLatin1String("--host-version")) {
            const QStringList parts = value.split(QLatin1Char('.'));
            if (parts.size() != 3 || !parseNumber(parts[0], line.versionMajor)
                || !parseNumber(parts[1], line.versionMinor) || !parseNumber(parts[2], line.versionPatch))
                return fail(QStringLiteral("--host-version %1: expected X.Y.Z, three whole numbers").arg(value));
        } else if (arg == QLatin1String("--run")) {
            line.runPlugin = value;
        } else if (arg == QLatin1String("--quit-after")) {
            if (!parseNumber(value, line.quitAfterMs) || line.quitAfterMs < 0)
                return fail(QStringLiteral("--quit-after %1: expected milliseconds, a whole number of 0 or more").arg(value));
        } else {
            line.demoDir = value;
            demoGiven = true;
        }
    }
    // Can be judged only after the loop, when all arguments have been seen. The size of 2 also
    // refuses a second --make-demo.
    if (demoGiven && arguments.size() != 2)
        return fail(QStringLiteral("--make-demo DIR takes no other arguments"));
    out = line;
    return true;
}

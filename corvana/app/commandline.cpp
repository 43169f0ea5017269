/*
 * Declares the program's command line as one table of options and forms, and turns given arguments
 * into a CommandLine. Both the help text and the parser work from the table in tool(), so an
 * option added there reaches both, but parseCommandLine must also copy its value into a field.
 * Checking is left to commandline::read; after it, the selector of the form that was read decides
 * which fields are filled. Help, demo and import return early and leave the remaining fields at
 * their defaults.
 */
#include "commandline.h"

#include "tools/commandline/checks.h"
#include "tools/commandline/help.h"
#include "tools/commandline/reading.h"

#include <QRegularExpression>

#include <climits>

namespace {

using commandline::Argument;
using commandline::Option;
using commandline::Verb;

// Used both to check --host-version and to take it apart, so the two cannot disagree. Nine digits
// at most keep each number within an int (999999999 is below 2147483647). A minus sign is
// accepted: 2.-1.0 matches, 2.8 does not.
const QRegularExpression &versionPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(-?[0-9]{1,9})\\.(-?[0-9]{1,9})\\.(-?[0-9]{1,9})$"));
    return pattern;
}

// Built on the first call and kept until the program ends, so references into it stay valid.
const commandline::Tool &tool()
{
    static const commandline::Tool declared = [] {
        commandline::Tool t;
        t.name = QStringLiteral("corvana");
        t.description = QStringLiteral(
            "The substitute host: opens the VMR documents given, loads the plug-ins of its plug-in folder\n"
            "and serves the host's functions from the files it reads.");
        t.options = {
            Option({"plugins"}, "DIR", "the plug-in folder (default: the build's)"),
            Option({"host-version"}, "X.Y.Z", "the version the host tells its plug-ins (default 2.8.0)",
                   [](const QString &value) {
                       // A check answers with a null string for a good value and with the words of
                       // the complaint otherwise.
                       return versionPattern().match(value).hasMatch()
                                  ? QString()
                                  : QStringLiteral("expected X.Y.Z, three whole numbers");
                   }),
            Option({"log-stdout"}, {}, "copy the log pane to standard output"),
            Option({"no-modal"}, {}, "message boxes go to the log pane"),
            Option({"run"}, "NAME", "start this plug-in at once"),
            Option({"quit-after"}, "MS", "quit after MS milliseconds",
                   commandline::wholeNumber(0, INT_MAX, QStringLiteral("expected milliseconds, a whole number of 0 or more"))),
            Option({"make-demo"}, "DIR", "write the demo dataset into DIR and exit"),
            Option({"import-nifti"}, {}, "write the host's files of a NIfTI run with its atlas, labels and events\n"
                                         "into OUT and exit"),
            Option({"force"}, {}, "--import-nifti: replace the host's files in OUT"),
        };
        Verb host({}, QStringLiteral("opens the VMR documents"));
        host.arguments = {Argument("FILE.vmr", "an anatomical volume to open", Argument::Any)};
        // The names must match those declared in t.options above. --force is absent because it
        // belongs to the import form.
        host.options = QStringList{"plugins", "host-version", "log-stdout", "no-modal", "run", "quit-after"};
        Verb demo({}, QStringLiteral("writes the demo dataset"));
        // The selector is the option whose presence picks this form; parseCommandLine compares
        // against the same string. The host's form has none.
        demo.selector = QStringLiteral("make-demo");
        // EVENTS is optional but stands before OUT, so the import takes four or five arguments,
        // and a fourth argument is OUT unless a fifth follows it.
        Verb import({}, QStringLiteral("writes the host's files of a NIfTI run"));
        import.selector = QStringLiteral("import-nifti");
        import.arguments = {Argument("BOLD", "the run (NIfTI)"), Argument("ATLAS", "the label atlas, on the run's grid"),
                            Argument("LABELS", "the atlas's labels file"),
                            Argument("EVENTS", "the run's events (BIDS)", Argument::Optional),
                            Argument("OUT", "the folder of the host's files")};
        import.options = QStringList{"force"};
        import.takes = QStringLiteral("[--force] BOLD ATLAS LABELS [EVENTS] OUT");
        t.verbs = {host, demo, import};

        t.messages.badValue = [](const QString &option, const QString &value, const QString &expected) {
            return QStringLiteral("%1 %2: %3").arg(option, value, expected);
        };
        t.messages.wrongArguments = [](const QString &verb, const QString &takes) {
            return takes.isEmpty() ? QStringLiteral("%1 takes no other arguments").arg(verb)
                                   : QStringLiteral("%1 takes %2 and no other arguments").arg(verb, takes);
        };
        // Words the complaint about options that do not belong to the form in use. In the host's
        // form, an option that another form reads is answered with the first such form, which
        // tells the user what to add; in the other forms the options are simply listed as not
        // taken.
        t.messages.notRead = [](const QString &verb, const QStringList &given, const QStringList &,
                                const QStringList &readers) {
            // The host's own form is named after the tool.
            if (verb == QLatin1String("corvana") && !readers.isEmpty())
                return QStringLiteral("%1 goes with %2").arg(given.first(), readers.first());
            return QStringLiteral("%1 takes no %2").arg(verb, given.join(QStringLiteral(", ")));
        };
        return t;
    }();
    return declared;
}

} // namespace

QString usage()
{
    return commandline::help(tool(), nullptr);
}

// Returns the filled CommandLine, or the reader's error unchanged.
core::Result<CommandLine> parseCommandLine(const QStringList &arguments, const QString &defaultPluginDir)
{
    const commandline::Reading reading = commandline::read(tool(), arguments);
    if (!reading.ok())
        return reading.error;
    const commandline::CommandLine &line = reading.line;
    CommandLine options;
    options.pluginDir = defaultPluginDir;
    options.help = line.request == commandline::Request::Help;
    // Help is settled before line.verb is looked at, and the default plug-in folder is already set
    // by then.
    if (options.help)
        return options;
    const QString &mode = line.verb->selector;
    if (mode == QLatin1String("make-demo")) {
        options.demoDir = line.value(QStringLiteral("make-demo"));
        return options;
    }
    if (mode == QLatin1String("import-nifti")) {
        // Kept in the order typed; importFromNifti in main.cpp tells from their number whether
        // EVENTS is among them.
        options.importNifti = line.arguments;
        options.importReplace = line.isSet(QStringLiteral("force"));
        return options;
    }
    if (line.isSet(QStringLiteral("plugins"))) {
        options.pluginDir = line.value(QStringLiteral("plugins"));
        // Lets main refuse a missing folder that the user named, while a missing default folder is
        // not an error there.
        options.pluginDirGiven = true;
    }
    if (line.isSet(QStringLiteral("host-version"))) {
        // The value has already passed this pattern as the option's check, so the three groups are
        // filled: 2.8.0 gives 2, 8 and 0. Without the option the defaults of CommandLine stand.
        const QRegularExpressionMatch parts = versionPattern().match(line.value(QStringLiteral("host-version")));
        options.versionMajor = parts.captured(1).toInt();
        options.versionMinor = parts.captured(2).toInt();
        options.versionPatch = parts.captured(3).toInt();
    }
    options.logToStdout = line.isSet(QStringLiteral("log-stdout"));
    options.modal = !line.isSet(QStringLiteral("no-modal"));
    options.runPlugin = line.value(QStringLiteral("run"));
    // Without the option the field stays at -1, which means never; 0 is a valid value and must not
    // be confused with it.
    if (line.isSet(QStringLiteral("quit-after")))
        options.quitAfterMs = line.value(QStringLiteral("quit-after")).toInt();
    options.files = line.arguments;
    return options;
}

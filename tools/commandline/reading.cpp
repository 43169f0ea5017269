/*
 * Turns an argument list into a Reading: either a filled CommandLine or an error. A Reader lives
 * for one call; it declares the options to Qt's parser, lets it split the arguments, finds the
 * verb and then checks options, values and arguments, stopping at the first refusal. When the
 * split itself fails, the raw arguments are examined again to find out which fault it was. The
 * result points into the Tool, so the Tool must outlive it.
 */
#include "tools/commandline/reading.h"

#include <QCommandLineParser>

#include <climits>

namespace commandline {

namespace {

const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// The name an argument gives before any value: "--jobs=3" gives "jobs".
QString longName(const QString &argument)
{
    // Only the first equals sign separates: "--out=a=b" gives "out".
    return argument.mid(2).section(QLatin1Char('='), 0, 0);
}

bool isLongOption(const QString &argument)
{
    // The size test keeps the bare "--" from counting as an option.
    return argument.startsWith(QLatin1String("--")) && argument.size() > 2;
}

bool isShortOptions(const QString &argument)
{
    // A lone "-" is not an option here but an ordinary argument.
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--"));
}

// The arguments up to "--", after which none is an option.
QStringList optionPart(const QStringList &arguments)
{
    const int end = arguments.indexOf(QStringLiteral("--"));
    return end < 0 ? arguments : QStringList(arguments.mid(0, end));
}

} // namespace

bool CommandLine::isSet(const QString &option) const
{
    // Reader sets m_tool, so asking a CommandLine that was never read trips the assertion. In
    // release builds an undeclared name simply counts as not given.
    Q_ASSERT_X(m_tool && m_tool->option(option), "commandline::CommandLine", "an option the tool does not declare");
    return m_values.contains(option);
}

QString CommandLine::value(const QString &option) const
{
    const QStringList given = values(option);
    // For a repeatable option the last value given wins; values returns them all.
    return given.isEmpty() ? QString() : given.last();
}

QStringList CommandLine::values(const QString &option) const
{
    Q_ASSERT_X(m_tool && m_tool->option(option), "commandline::CommandLine", "an option the tool does not declare");
    return m_values.value(option);
}

// Holds the state of one reading. The arguments are a copy because declare may change them, and
// the options are added to the parser once, so a Reader is not meant to be used twice.
struct Reader
{
    const Tool &tool;
    QStringList arguments;
    QCommandLineParser parser;
    Reading reading;

    Reading refuse(const QString &reason)
    {
        // The line keeps what was filled in before the refusal, above all the verb, which a caller
        // can use to show the fitting usage.
        reading.error = core::Error::plain(reason);
        return reading;
    }

    bool isValueOption(const QString &name) const
    {
        const Option *option = tool.option(name);
        // A name the tool does not declare, help and version included, counts as taking no value.
        return option && !option->valueName.isEmpty();
    }

    // Has to run before the parser does: it registers the options and, for tools with attached
    // values, rewrites the arguments.
    void declare()
    {
        reading.line.m_tool = &tool;
        // Long options keep their two dashes; "-vh" is -v and -h, "-ofile" -o with the value "file".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        for (const Option &option : tool.options) {
            Q_ASSERT_X(!option.names.contains(kHelp) && !option.names.contains(kVersion), "commandline::read",
                       "help and version come with every tool");
            parser.addOption(QCommandLineOption(option.names, option.description, option.valueName));
        }
        parser.addOption(QCommandLineOption({QStringLiteral("h"), kHelp}, QString()));
        if (!tool.version.isEmpty())
            parser.addOption(QCommandLineOption({QStringLiteral("v"), kVersion}, QString()));
        if (tool.attachedValues) {
            // A bare --name of an option with a value gives it the empty value.
            const int options = optionPart(arguments).size();
            // Without the added "=", the parser would take the next argument as the value. With it
            // "--jobs 3" becomes "--jobs=" and "3", so jobs is empty and 3 stays an ordinary
            // argument. Arguments from "--" on are left as they are.
            for (int i = 0; i < options; ++i) {
                if (isLongOption(arguments[i]) && !arguments[i].contains(QLatin1Char('='))
                    && isValueOption(longName(arguments[i])))
                    arguments[i] += QLatin1Char('=');
            }
        }
    }

    // An unknown option as it was typed, without its value.
    QString typedUnknown(const QString &name) const
    {
        for (const QString &argument : optionPart(arguments)) {
            if (isLongOption(argument) && longName(argument) == name)
                return shownName(name);
            // The parser reports a single letter, but the user typed a cluster: for "-xz" with x
            // unknown the message shows "-xz".
            const QString letters = argument.section(QLatin1Char('='), 0, 0);
            if (isShortOptions(argument) && name.size() == 1 && letters.contains(name))
                return letters;
        }
        return shownName(name);
    }

    // Qt names the fault only in words; which it is follows from the arguments.
    Reading refuseSplit()
    {
        // Unknown options go first, because the later tests ask the tool about names and would
        // take an unknown one for a switch given a value.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return refuse(tool.messages.unknownOption(typedUnknown(unknown.first())));
        const QStringList options = optionPart(arguments);
        // Only the very last argument can lack its value, since otherwise the parser takes the one
        // that follows. Equal sizes mean there was no "--" after the options.
        if (!options.isEmpty() && options.size() == arguments.size()) {
            const QString &last = options.last();
            if (isLongOption(last) && !last.contains(QLatin1Char('=')) && isValueOption(longName(last)))
                return refuse(tool.messages.missingValue(shownName(tool.option(longName(last))->name())));
            if (isShortOptions(last)) {
                // Walks the cluster to the first letter that takes a value. In "-vo" with v a
                // switch, o is last and has no value; in "-ofile" the rest, "file", is the value
                // and the search ends.
                for (int i = 1; i < last.size(); ++i) {
                    if (isValueOption(last.mid(i, 1))) {
                        if (i == last.size() - 1)
                            return refuse(tool.messages.missingValue(shownName(tool.option(last.mid(i, 1))->name())));
                        break;
                    }
                }
            }
        }
        for (const QString &argument : options) {
            if (isLongOption(argument) && argument.contains(QLatin1Char('=')) && !isValueOption(longName(argument)))
                return refuse(tool.messages.unexpectedValue(QStringLiteral("--") + longName(argument)));
        }
        // Reached when none of the known cases fits; the parser's own words then serve as the
        // reason.
        return refuse(parser.errorText());
    }

    // The options given, in the order given, as the declared options (null:
    // help or version).
    QVector<const Option *> givenInOrder() const
    {
        // The parser lists a name once for each time it was given, so repeats stay visible here.
        // Looking each up in the tool makes a short and a long spelling the same pointer.
        QVector<const Option *> given;
        for (const QString &name : parser.optionNames())
            given.append(tool.option(name));
        return given;
    }

    const Verb *onlyForm() const
    {
        for (const Verb &verb : tool.verbs) {
            if (verb.name.isEmpty() && verb.selector.isEmpty())
                return &verb;
        }
        return nullptr;
    }

    // By its selector, by the first argument, or the tool's only form.
    void resolveVerb()
    {
        CommandLine &line = reading.line;
        const QStringList positional = parser.positionalArguments();
        bool named = false;
        // A selector outranks a name, and among several selectors given the first declared verb
        // wins. The loop runs on after a match because named has to cover all verbs.
        for (const Verb &verb : tool.verbs) {
            named = named || !verb.name.isEmpty();
            if (!line.verb && !verb.selector.isEmpty() && parser.isSet(verb.selector))
                line.verb = &verb;
        }
        line.arguments = positional;
        // The first argument is taken away only when it names a verb. With a verb chosen by
        // selector it stays an argument.
        if (!line.verb && named && !positional.isEmpty()) {
            line.verb = tool.verb(positional.first());
            if (line.verb)
                line.arguments = positional.mid(1);
        }
        // A tool with named verbs gets no such fallback, so a mistyped name is refused and not
        // read as an argument.
        if (!line.verb && !named)
            line.verb = onlyForm();
    }

    Reading read()
    {
        declare();
        // The parser skips the first entry as the program's name, so the tool's name is put there.
        // Unlike process(), parse() neither prints nor exits.
        if (!parser.parse(QStringList{tool.name} + arguments)) {
            // The verb, when it is plain, for the usage a tool shows with the refusal.
            resolveVerb();
            return refuseSplit();
        }
        CommandLine &line = reading.line;
        const bool help = parser.isSet(kHelp);
        // The version is tested first because Qt warns when asked about an option it was never
        // given.
        const bool version = !tool.version.isEmpty() && parser.isSet(kVersion);
        const QStringList positional = parser.positionalArguments();
        resolveVerb();
        // Comes before the other checks, so help can be had with an otherwise incomplete command
        // line. The verb is resolved already, which lets help be about it. With both given, help
        // wins over version.
        if (help || version) {
            line.request = help ? Request::Help : Request::Version;
            return reading;
        }
        if (!line.verb && positional.isEmpty())
            return refuse(tool.messages.noVerb());
        if (!line.verb)
            return refuse(tool.messages.unknownVerb(positional.first()));
        const Verb &verb = *line.verb;

        const QVector<const Option *> given = givenInOrder();
        const auto reads = [](const Verb &reader, const QString &name) {
            return reader.options.contains(name) || reader.selector == name;
        };
        QStringList notRead;
        QString firstNotRead;
        // Going by declaration lists an option once however often it was given. The comparison is
        // by address, so Tool::option must return pointers into tool.options.
        for (const Option &option : tool.options) {
            if (given.contains(&option) && !reads(verb, option.name())) {
                notRead.append(shownName(option.name()));
                if (firstNotRead.isEmpty())
                    firstNotRead = option.name();
            }
        }
        if (!notRead.isEmpty()) {
            QStringList read;
            for (const QString &name : verb.options)
                read.append(shownName(name));
            QStringList readers;
            // The verbs suggested are those that read the first refused option, not necessarily
            // the others.
            for (const Verb &other : tool.verbs) {
                if (reads(other, firstNotRead))
                    readers.append(shownVerb(tool, other));
            }
            return refuse(tool.messages.notRead(shownVerb(tool, verb), notRead, read, readers));
        }

        QHash<const Option *, int> seen;
        for (const Option *option : given) {
            // Counts by option, not by spelling: "-j 2 --jobs 3" is refused when both name one
            // option.
            if (option && !option->repeatable && ++seen[option] > 1)
                return refuse(tool.messages.repeated(shownName(option->name())));
        }

        // From here seen is the index of an option's next value. If it were not cleared, a single
        // "--jobs 3" would be looked up at index 1 and come out empty.
        seen.clear();
        for (const Option *option : given) {
            if (!option)
                continue;
            QString value;
            if (!option->valueName.isEmpty()) {
                value = parser.values(option->name()).value(seen[option]++);
                // Only with attached values may a value be empty; it then still goes through the
                // option's check.
                if (value.isEmpty() && !tool.attachedValues)
                    return refuse(tool.messages.missingValue(shownName(option->name())));
                // A check answers with what it expected, and an empty answer means the value is
                // accepted.
                const QString expected = option->check ? option->check(value) : QString();
                if (!expected.isEmpty())
                    return refuse(tool.messages.badValue(shownName(option->name()), value, expected));
            }
            // A switch stores an empty string, which is what makes isSet true for it. The key is
            // the declared name, whatever spelling was typed.
            line.m_values[option->name()].append(value);
        }

        for (const QStringList &group : verb.exclusive) {
            QStringList set;
            for (const QString &name : group) {
                if (line.m_values.contains(name))
                    set.append(shownName(name));
            }
            if (set.size() > 1)
                return refuse(tool.messages.exclusive(set));
        }
        // Collected in full, so one message names them all.
        QStringList missing;
        for (const QString &name : verb.required) {
            if (!line.m_values.contains(name))
                missing.append(shownName(name));
        }
        if (!missing.isEmpty())
            return refuse(tool.messages.missingOptions(shownVerb(tool, verb), missing));

        return checkArguments(verb);
    }

    Reading checkArguments(const Verb &verb)
    {
        const QVector<Argument> &declared = verb.arguments;
        int fewest = 0;
        int firstOptional = -1;
        for (int i = 0; i < declared.size(); ++i) {
            if (declared[i].count == Argument::One)
                ++fewest;
            else if (firstOptional < 0)
                firstOptional = i;
        }
        // Only a last argument of count Any lifts the limit. One followed by Any takes from 1 up
        // to INT_MAX arguments; two of count One take exactly 2.
        const int most = !declared.isEmpty() && declared.last().count == Argument::Any ? INT_MAX : int(declared.size());
        const QStringList &given = reading.line.arguments;
        if (given.size() < fewest || given.size() > most)
            return refuse(
                tool.messages.wrongArguments(shownVerb(tool, verb), verb.takes.isEmpty() ? argumentUsage(verb) : verb.takes));
        // Past an optional argument left out, the position no longer tells which one a value is.
        const bool allGiven = given.size() >= declared.size();
        // With counts One, optional, One and two values given, only the first is checked: the
        // second could belong to either place. Extra values are all held against the last declared
        // argument. With nothing declared the limit is 0, so the loop never reaches an index of
        // -1.
        for (int i = 0; i < given.size(); ++i) {
            const int at = qMin(i, int(declared.size()) - 1);
            if (!allGiven && firstOptional >= 0 && at >= firstOptional)
                break;
            const Argument &argument = declared[at];
            const QString expected = argument.check ? argument.check(given[i]) : QString();
            if (!expected.isEmpty())
                return refuse(tool.messages.badArgument(argument, given[i], expected));
        }
        return reading;
    }
};

// The Reading keeps pointers to the tool and its verb, so a temporary Tool must not be passed if
// the result is used afterwards.
Reading read(const Tool &tool, const QStringList &arguments)
{
    Reader reader{tool, arguments, {}, {}};
    return reader.read();
}

} // namespace commandline

/*
 * Builds usage and help as plain strings from a tool's declaration and prints nothing itself. Both
 * usage and help take a verb that may be null and rely on synopsis for a verb's line, so the two
 * cannot disagree about it. The small helpers append finished lines to a text passed by reference,
 * which makes the order of calls in help the order of the sections on screen.
 */
#include "tools/commandline/help.h"

#include <QStringList>

namespace commandline {

namespace {

// Names stand in a column of this width after two spaces; a longer one is
// followed by a single space.
constexpr int kNameWidth = 25;

// All names come first, then whatever optionUsage puts after the first one. With a usage of
// "--jobs N" and the names --jobs and -j, mid(6) leaves " N" and the result is "--jobs, -j N".
// This needs at least one name, and a usage that starts with the first name as shown.
QString optionHelpName(const Tool &tool, const Option &option)
{
    QStringList names;
    for (const QString &name : option.names)
        names.append(shownName(name));
    const QString usage = optionUsage(tool, option);
    return names.join(QStringLiteral(", ")) + usage.mid(shownName(option.names.first()).size());
}

// "  name                     first line", later lines under the first.
void addEntry(QString &text, const QString &name, const QString &description)
{
    const QStringList lines = description.split(QLatin1Char('\n'));
    text += QStringLiteral("  ") + name;
    // "-h, --help" has 10 characters and gets 15 spaces, so its description starts after 27
    // characters. A name of exactly 25 already counts as too long and gets the single space. An
    // empty description still splits into one empty line, so first() has something to return.
    text += QString(name.size() < kNameWidth ? kNameWidth - name.size() : 1, QLatin1Char(' ')) + lines.first()
            + QLatin1Char('\n');
    for (int i = 1; i < lines.size(); ++i)
        text += QString(kNameWidth + 2, QLatin1Char(' ')) + lines[i] + QLatin1Char('\n');
}

void addStandardOptions(QString &text, const Tool &tool)
{
    addEntry(text, QStringLiteral("-h, --help"), QStringLiteral("this help"));
    // The same condition decides in Reader::declare whether the parser knows -v, so the help lists
    // it just when it is accepted.
    if (!tool.version.isEmpty())
        addEntry(text, QStringLiteral("-v, --version"), QStringLiteral("the version of %1").arg(tool.name));
}

QStringList usageLines(const Tool &tool)
{
    // Declared usage lines replace the generated ones altogether; the two are not mixed.
    if (!tool.usage.isEmpty())
        return tool.usage;
    QStringList lines;
    for (const Verb &verb : tool.verbs)
        lines.append(synopsis(tool, verb));
    return lines;
}

void addUsage(QString &text, const QStringList &lines)
{
    // The seven spaces are as wide as "usage: ", so further lines align under the first.
    for (int i = 0; i < lines.size(); ++i)
        text += (i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       ")) + lines[i] + QLatin1Char('\n');
}

void addParagraph(QString &text, const QString &paragraph)
{
    if (!paragraph.isEmpty())
        text += QLatin1Char('\n') + paragraph + QLatin1Char('\n');
}

} // namespace

QString synopsis(const Tool &tool, const Verb &verb)
{
    QStringList parts{tool.name};
    // A form with neither name nor selector is written with the tool's name alone.
    if (!verb.name.isEmpty() || !verb.selector.isEmpty())
        parts.append(shownVerb(tool, verb));
    // One argument that must be given is enough to move the whole argument text before the
    // options. Without arguments this stays true, and the check for empty text further down keeps
    // a stray blank out of the line.
    bool allOptional = true;
    for (const Argument &argument : verb.arguments)
        allOptional = allOptional && argument.count != Argument::One;
    const QString arguments = argumentUsage(verb);
    if (!allOptional)
        parts.append(arguments);
    QStringList shown;
    for (const QString &name : verb.options) {
        // An exclusive group is written whole at its first member, and its other members are
        // entered in shown, so they are passed over when their turn comes.
        if (shown.contains(name))
            continue;
        const Option *option = tool.option(name);
        Q_ASSERT_X(option, "commandline::synopsis", "a verb reads an option the tool does not declare");
        // Release builds drop the assertion; there an undeclared name is left out of the line.
        if (!option)
            continue;
        QStringList group{name};
        for (const QStringList &exclusive : verb.exclusive) {
            if (exclusive.contains(name))
                group = exclusive;
        }
        QStringList alternatives;
        for (const QString &member : group) {
            if (const Option *alternative = tool.option(member))
                alternatives.append(optionUsage(tool, *alternative));
            shown.append(member);
        }
        QString part = alternatives.join(QStringLiteral(" | "));
        // A group gets brackets even when the verb requires this option; an option on its own
        // loses them only when required.
        if (group.size() > 1 || !verb.required.contains(name))
            part = QLatin1Char('[') + part + QLatin1Char(']');
        if (option->repeatable)
            part += QStringLiteral("...");
        parts.append(part);
    }
    if (allOptional && !arguments.isEmpty())
        parts.append(arguments);
    return parts.join(QLatin1Char(' '));
}

QString usage(const Tool &tool, const Verb *verb)
{
    return QStringLiteral("usage: ")
           + (verb ? synopsis(tool, *verb) : usageLines(tool).join(QStringLiteral("; ")));
}

QString help(const Tool &tool, const Verb *verb)
{
    QString text;
    if (verb) {
        addUsage(text, {synopsis(tool, *verb)});
        addParagraph(text, verb->summary);
        if (!verb->arguments.isEmpty()) {
            text += QStringLiteral("\nArguments:\n");
            for (const Argument &argument : verb->arguments)
                addEntry(text, argument.name, argument.description);
        }
        text += QLatin1Char('\n') + tool.optionsHeading + QLatin1Char('\n');
        // A copy, because the selector is put in front. It is listed here since the help of a verb
        // should also describe the option that chooses it.
        QStringList names = verb->options;
        if (!verb->selector.isEmpty())
            names.prepend(verb->selector);
        for (const QString &name : names) {
            if (const Option *option = tool.option(name))
                addEntry(text, optionHelpName(tool, *option), option->description);
        }
        addStandardOptions(text, tool);
        return text;
    }
    addUsage(text, usageLines(tool));
    addParagraph(text, tool.description);
    // A tool whose forms all lack a name gets no verbs section, not even the heading.
    bool named = false;
    for (const Verb &candidate : tool.verbs)
        named = named || !candidate.name.isEmpty();
    if (named) {
        text += QLatin1Char('\n') + tool.verbsHeading + QLatin1Char('\n');
        for (const Verb &candidate : tool.verbs) {
            if (!candidate.name.isEmpty())
                addEntry(text, candidate.name, candidate.summary);
        }
    }
    text += QLatin1Char('\n') + tool.optionsHeading + QLatin1Char('\n');
    for (const Option &option : tool.options)
        addEntry(text, optionHelpName(tool, option), option.description);
    addStandardOptions(text, tool);
    addParagraph(text, tool.epilogue);
    return text;
}

} // namespace commandline

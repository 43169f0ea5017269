/*
 * Looks up declared options and verbs by name and words them for usage lines and messages.
 */
#include "tools/commandline/declaration.h"

namespace commandline {

// Any of an option's names finds it. The pointer leads into `options` and holds only while that
// list is unchanged.
const Option *Tool::option(const QString &name) const
{
    for (const Option &candidate : options) {
        if (candidate.names.contains(name))
            return &candidate;
    }
    return nullptr;
}

const Verb *Tool::verb(const QString &name) const
{
    // Verbs chosen by a selector have an empty name, so an empty word would otherwise match the
    // first of them.
    if (name.isEmpty())
        return nullptr;
    for (const Verb &candidate : verbs) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

QString shownName(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString argumentUsage(const Verb &verb)
{
    QStringList parts;
    for (const Argument &argument : verb.arguments) {
        const QString shown = argument.count == Argument::Any ? argument.name + QStringLiteral(" ...") : argument.name;
        // Only a required argument stands without brackets: Optional gives "[EVENTS]", Any
        // "[FILE.vmr ...]".
        parts.append(argument.count == Argument::One ? shown : QLatin1Char('[') + shown + QLatin1Char(']'));
    }
    return parts.join(QLatin1Char(' '));
}

QString optionUsage(const Tool &tool, const Option &option)
{
    QString usage = shownName(option.names.first());
    if (!option.valueName.isEmpty())
        usage += (tool.attachedValues ? QLatin1Char('=') : QLatin1Char(' ')) + option.valueName;
    return usage;
}

QString shownVerb(const Tool &tool, const Verb &verb)
{
    if (!verb.name.isEmpty())
        return verb.name;
    // Without a selector that names a declared option, the tool's own name is shown.
    if (const Option *selector = tool.option(verb.selector))
        return optionUsage(tool, *selector);
    return tool.name;
}

} // namespace commandline

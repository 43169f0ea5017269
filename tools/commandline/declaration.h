#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <utility>

// A tool's command line as data: its options, its verbs and the words of its
// messages, declared once. reading.h reads a command line against it, help.h
// writes the help and the usage from it; the tools only declare and run.
namespace commandline {

// What a value must be: an empty text when it is one, otherwise what is
// expected, in the words the messages show after the option's name
// ("expected a whole number from 1"). checks.h has the common ones.
using Check = std::function<QString(const QString &value)>;

struct Option
{
    Option(QStringList names, QString valueName, QString description, Check check = {})
        : names(std::move(names)), valueName(std::move(valueName)), description(std::move(description)),
          check(std::move(check))
    {
    }

    QStringList names;        // one letter is a short option: {"o", "output"}; the long name last
    QString valueName;        // shown in the usage ("N"); empty: a switch, which takes no value
    QString description;      // for the help; a line break starts an indented line
    Check check;              // null: any value that is not empty
    bool repeatable = false;  // otherwise it may be given once

    QString name() const { return names.last(); }
    Option &&allowRepeats() &&
    {
        repeatable = true;
        return std::move(*this);
    }
};

struct Argument
{
    enum Count { One, Optional, Any }; // Any: the last argument only

    Argument(QString name, QString description = {}, Count count = One, Check check = {})
        : name(std::move(name)), description(std::move(description)), count(count), check(std::move(check))
    {
    }

    QString name;             // as the usage shows it: "STUDY.json"
    QString description;
    Count count = One;
    Check check;              // read by position: the arguments before an optional one
};

struct Verb
{
    explicit Verb(QString name = {}, QString summary = {}) : name(std::move(name)), summary(std::move(summary)) {}

    QString name;             // the first argument that is not an option names it; empty: see selector
    QString selector;         // an option that names this verb instead; both empty: the tool's only form
    QString summary;          // for the help; a line break starts an indented line
    QVector<Argument> arguments;
    QStringList options;      // the names of the tool's options it reads, in the order of its usage
    QStringList required;     // those of them it needs
    QVector<QStringList> exclusive; // each: options of which at most one may be given
    QString takes;            // what it takes, for a message ("one matrix file"); empty: its arguments
};

// The words of a tool's refusals, each one line. An option is shown with its
// dashes ("--jobs"), a verb by its name, its selector with the value
// ("--make-demo DIR") or the tool's name. The defaults are weftmap-batch's.
struct Messages
{
    using OptionWords = std::function<QString(const QString &option)>;
    using VerbWords = std::function<QString(const QString &verb, const QStringList &options)>;

    OptionWords unknownOption = [](const QString &option) { return QStringLiteral("unknown option %1").arg(option); };
    OptionWords missingValue = [](const QString &option) { return QStringLiteral("%1 needs a value").arg(option); };
    OptionWords unexpectedValue = [](const QString &option) { return QStringLiteral("%1 takes no value").arg(option); };
    std::function<QString(const QString &option, const QString &value, const QString &expected)> badValue =
        [](const QString &option, const QString &, const QString &expected) {
            return QStringLiteral("%1: %2").arg(option, expected);
        };
    OptionWords repeated = [](const QString &option) {
        return QStringLiteral("%1 is given more than once; give it once").arg(option);
    };
    std::function<QString(const QStringList &options)> exclusive = [](const QStringList &options) {
        if (options.size() == 2)
            return QStringLiteral("give %1 or %2, not both").arg(options.first(), options.last());
        return QStringLiteral("give only one of %1").arg(options.join(QStringLiteral(", ")));
    };
    VerbWords missingOptions = [](const QString &verb, const QStringList &options) {
        return QStringLiteral("%1 needs %2").arg(verb, options.join(QStringLiteral(", ")));
    };
    // `given`: the options the verb does not read; `reads`: those it does;
    // `readers`: the verbs that read the first of `given`.
    std::function<QString(const QString &verb, const QStringList &given, const QStringList &reads,
                          const QStringList &readers)>
        notRead = [](const QString &verb, const QStringList &given, const QStringList &reads, const QStringList &) {
            if (reads.isEmpty())
                return QStringLiteral("%1 takes no options").arg(verb);
            return QStringLiteral("%1 takes no %2 (it takes %3)")
                .arg(verb, given.join(QStringLiteral(", ")), reads.join(QStringLiteral(", ")));
        };
    std::function<QString()> noVerb = [] { return QStringLiteral("no command given"); };
    std::function<QString(const QString &word)> unknownVerb = [](const QString &word) {
        return QStringLiteral("unknown command '%1'").arg(word);
    };
    // `takes`: the verb's `takes`, or its arguments as the usage shows them.
    std::function<QString(const QString &verb, const QString &takes)> wrongArguments =
        [](const QString &verb, const QString &takes) {
            return QStringLiteral("%1 takes %2").arg(verb, takes.isEmpty() ? QStringLiteral("no arguments") : takes);
        };
    std::function<QString(const Argument &argument, const QString &value, const QString &expected)> badArgument =
        [](const Argument &argument, const QString &value, const QString &expected) {
            return QStringLiteral("%1 %2: %3").arg(argument.name, value, expected);
        };
};

struct Tool
{
    QString name;             // "weftmap-batch", as usage lines and messages show it
    QString version;          // non-empty: -v and --version print it
    QString description;      // the help's paragraph after the usage
    QVector<Option> options;  // -h and --help come with every tool
    QVector<Verb> verbs;
    QStringList usage;        // the help's usage lines; empty: one per verb
    QString verbsHeading = QStringLiteral("Commands:");
    QString optionsHeading = QStringLiteral("Options:");
    QString epilogue;         // the help's last paragraph
    // Values only as --name=VALUE (a bare --name is the empty value, which
    // the option's check judges); otherwise also --name VALUE and -n VALUE.
    bool attachedValues = false;
    Messages messages;

    const Option *option(const QString &name) const;
    const Verb *verb(const QString &name) const;
};

// "--jobs", "-o": an option's name as messages and the usage show it.
QString shownName(const QString &name);

// "STUDY.json OUT/", "BOLD ATLAS LABELS [EVENTS] OUT", "[FILE.vmr ...]".
QString argumentUsage(const Verb &verb);

// "-o STUDY.json", "--seed=S": an option and its value as the usage shows them.
QString optionUsage(const Tool &tool, const Option &option);

// "run", "--make-demo DIR", or the tool's name for its only form.
QString shownVerb(const Tool &tool, const Verb &verb);

} // namespace commandline

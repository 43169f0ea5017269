#pragma once

#include "core/base/error.h"
#include "tools/commandline/declaration.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Reads a command line against a tool's declaration: Qt's parser splits the
// arguments into options and the rest; every check and every message then
// follows from the declaration.
namespace commandline {

enum class Request { Run, Help, Version };

class CommandLine
{
public:
    Request request = Request::Run;
    const Verb *verb = nullptr;   // also for a help request about it, and on a refusal once it is named
    QStringList arguments;        // those after the verb's name

    // By the option's long name, which the tool must have declared.
    bool isSet(const QString &option) const;
    QString value(const QString &option) const; // empty when not given
    QStringList values(const QString &option) const; // in the order given

private:
    friend struct Reader;
    const Tool *m_tool = nullptr;
    QHash<QString, QStringList> m_values;
};

struct Reading
{
    CommandLine line;
    core::Error error;  // set when the command line is refused; its reason is one line

    bool ok() const { return !error.isSet(); }
};

// `arguments`: those after the program's name. Checks in this order, the
// first fault refused: options the tool does not know, a value missing or
// given to a switch, the verb, options the verb does not read, an option
// given twice, each value in the order given, exclusive and required
// options, the number of arguments and each argument.
Reading read(const Tool &tool, const QStringList &arguments);

} // namespace commandline

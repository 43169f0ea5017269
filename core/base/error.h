#pragma once

#include <QString>
#include <QtGlobal>

#include <utility>

// Failures as values, shared by the file readers, the pipeline and every front
// end: each turns an Error into its own kind of line (a "Host> " or "Plugin> "
// log line, a message box, a line on standard error) without parsing text.
namespace core {

struct Error
{
    QString file;        // the file concerned; empty when the fault is not in a file
    qint64 offset = -1;  // byte offset in the file, -1 when not known or not a binary file
    int line = 0;        // line in a text file (from 1), 0 when not known
    QString reason;      // why, one sentence for a person, without the file name

    bool isSet() const { return !reason.isEmpty(); }

    // "file: byte N: reason", "file: line N: reason", "file: reason" or "reason".
    QString toString() const
    {
        QString where;
        if (!file.isEmpty())
            where = file + QStringLiteral(": ");
        if (offset >= 0)
            where += QStringLiteral("byte %1: ").arg(offset);
        else if (line > 0)
            where += QStringLiteral("line %1: ").arg(line);
        return where + reason;
    }

    static Error inFile(const QString &file, const QString &reason) { return {file, -1, 0, reason}; }
    static Error atByte(const QString &file, qint64 offset, const QString &reason)
    {
        return {file, offset, 0, reason};
    }
    static Error atLine(const QString &file, int line, const QString &reason)
    {
        return {file, -1, line, reason};
    }
    static Error plain(const QString &reason) { return {QString(), -1, 0, reason}; }
};

// A value or the error that kept it from being made. Asking a failed result
// for its value is a programming error: debug builds stop there.
template <typename T>
class Result
{
public:
    Result(T value) : m_value(std::move(value)), m_ok(true) {}
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const T &value() const &
    {
        checkValue();
        return m_value;
    }
    T &value() &
    {
        checkValue();
        return m_value;
    }
    T &&value() &&
    {
        checkValue();
        return std::move(m_value);
    }
    const Error &error() const { return m_error; }

private:
    void checkValue() const { Q_ASSERT_X(m_ok, "core::Result::value", "the result failed; check ok() first"); }

    T m_value{};
    Error m_error;
    bool m_ok = false;
};

} // namespace core

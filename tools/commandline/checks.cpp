/*
 * Builds the checks as closures that return an empty text for an accepted value and the words of
 * the refusal otherwise. Limits and choices are captured by value, so a check can outlive the
 * arguments it was made from.
 */
#include "tools/commandline/checks.h"

#include <QRegularExpression>

#include <cmath>

namespace commandline {

Check wholeNumber(qint64 least, qint64 most, const QString &expected)
{
    QString words = expected;
    // The upper limit is named only when there is one: 1 and 64 give "expected a whole number from
    // 1 to 64".
    if (words.isEmpty()) {
        words = QStringLiteral("expected a whole number from %1").arg(least);
        if (most != std::numeric_limits<qint64>::max())
            words += QStringLiteral(" to %1").arg(most);
    }
    return [least, most, words](const QString &value) {
        // Stricter than toLongLong, which would also accept blanks around the digits.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = digits.match(value).hasMatch();
        // A number too large for 64 bits clears ok and is refused like any other bad value.
        const qint64 number = ok ? value.toLongLong(&ok) : 0;
        return ok && number >= least && number <= most ? QString() : words;
    };
}

Check number(double least)
{
    const QString words = QStringLiteral("expected a number from %1").arg(least);
    return [least, words](const QString &value) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok && std::isfinite(number) && number >= least ? QString() : words;
    };
}

namespace {

// "a, b or c"
QString alternatives(const QStringList &choices)
{
    // Needs at least one choice, which the callers assert. Three choices become "pdf, png or svg",
    // two "pdf or png".
    if (choices.size() == 1)
        return choices.first();
    return QStringLiteral("%1 or %2").arg(QStringList(choices.mid(0, choices.size() - 1)).join(QStringLiteral(", ")),
                                           choices.last());
}

} // namespace

Check oneOf(const QStringList &choices)
{
    Q_ASSERT(!choices.isEmpty());
    const QString words = (choices.size() == 1 ? QStringLiteral("expected ") : QStringLiteral("expected one of "))
                          + alternatives(choices);
    return [choices, words](const QString &value) { return choices.contains(value) ? QString() : words; };
}

Check listOf(const QStringList &choices)
{
    Q_ASSERT(!choices.isEmpty());
    return [choices](const QString &value) {
        // An empty value yields no items and passes. The first item that does not match ends the
        // check and is the one named.
        for (const QString &item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!choices.contains(item.trimmed(), Qt::CaseInsensitive))
                return QStringLiteral("\"%1\" is not %2").arg(item, alternatives(choices));
        }
        return QString();
    };
}

} // namespace commandline

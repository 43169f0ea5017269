#include "tools/commandline/checks.h"

#include <QRegularExpression>

namespace commandline {

Check wholeNumber(qint64 least, qint64 most, const QString &expected)
{
    QString words = expected;
    if (words.isEmpty()) {
        words = QStringLiteral("expected a whole number from %1").arg(least);
        if (most != std::numeric_limits<qint64>::max())
            words += QStringLiteral(" to %1").arg(most);
    }
    return [least, most, words](const QString &value) {
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = digits.match(value).hasMatch();
        const qint64 number = ok ? value.toLongLong(&ok) : 0;
        return ok && number >= least && number <= most ? QString() : words;
    };
}

Check oneOf(const QStringList &choices)
{
    Q_ASSERT(!choices.isEmpty());
    const QString words =
        choices.size() == 1
            ? QStringLiteral("expected %1").arg(choices.first())
            : QStringLiteral("expected one of %1 or %2")
                  .arg(QStringList(choices.mid(0, choices.size() - 1)).join(QStringLiteral(", ")), choices.last());
    return [choices, words](const QString &value) { return choices.contains(value) ? QString() : words; };
}

} // namespace commandline

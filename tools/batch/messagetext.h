#pragma once

#include <QDir>
#include <QString>

// How the tool's messages show the names and paths they speak of.
namespace batch {

// A name or key in double quotes, as the study file writes it.
inline QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The text with line breaks, tabs and other control characters written as
// \n, \t, \r or \u0007, so that a line naming it stays one line.
inline QString printable(const QString &text)
{
    QString shownText;
    shownText.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            shownText += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            shownText += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            shownText += QLatin1String("\\r");
        else if (c.category() == QChar::Other_Control)
            shownText += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shownText += c;
    }
    return shownText;
}

// The first control character of `text` as a message names it ("a line
// break (\n)", "U+0007"); empty when it has none.
inline QString firstControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            continue;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return QStringLiteral("a line break (%1)").arg(printable(QString(c)));
        if (c == QLatin1Char('\t'))
            return QStringLiteral("a tab (\\t)");
        return QStringLiteral("U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    }
    return QString();
}

// A path with the platform's separators.
inline QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace batch

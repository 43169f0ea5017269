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

// A path with the platform's separators.
inline QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace batch

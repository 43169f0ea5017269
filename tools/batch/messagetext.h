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

// A path with the platform's separators.
inline QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace batch

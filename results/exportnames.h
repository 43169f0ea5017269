#pragma once

#include <QString>

// File names of the CSV exports. Condition and region names come from the
// user's own files, so they are made safe before they become part of a path.
namespace exportnames {

// Replaces path separators, characters that file systems refuse (: * ? " < > |)
// and control characters by "_", so the name cannot leave the chosen folder.
// The part is always joined after a prefix, so dots alone cannot climb up.
QString safePart(const QString &name);

// The chosen file with every occurrence of ".csv" removed (case-sensitive).
QString baseName(const QString &chosenFile);

// base + "_" + region + ".csv"
QString timeSeriesFile(const QString &base, const QString &region);

// base + "_" + interval + "_" + condition + ".csv"
QString intervalMatrixFile(const QString &base, int interval, const QString &condition);

// base + ".csv"
QString matrixFile(const QString &base);

} // namespace exportnames

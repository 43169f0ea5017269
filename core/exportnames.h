#pragma once

#include <QString>
#include <QStringList>

// File names of the CSV exports. Condition and region names come from the
// user's own files, so they are made safe before they become part of a path.
namespace exportnames {

// Replaces path separators, characters that file systems refuse (: * ? " < > |)
// and control characters by "_", so the name cannot leave the chosen folder.
// The part is always joined after a prefix, so dots alone cannot climb up.
QString safePart(const QString &name);

// The chosen file without its final ".csv" (case-sensitive); a ".csv" in a
// folder name or earlier in the file name stays, so the files land where chosen.
QString baseName(const QString &chosenFile);

// The longest file name (without folder) the exports make, in UTF-8 bytes:
// file systems allow 255, and every write goes through a temporary sibling
// whose name is a few bytes longer than the file's (core/files/savefile.h).
constexpr int MaxFileNameBytes = 255 - 32;

// The longest start of text that takes at most maxBytes in UTF-8, never
// ending inside a character.
QString cutToUtf8(const QString &text, int maxBytes);

// base + "_" + region + ".csv", the region cut so that the file name stays
// within MaxFileNameBytes.
QString timeSeriesFile(const QString &base, const QString &region);

// The time-series files of one export, one per region, as timeSeriesFile
// names them. A region whose file name was taken by an earlier one (equal
// names, names equal once made safe or cut, or differing only in case) gets
// "_<region index>" after its name, so no region overwrites another.
QStringList timeSeriesFiles(const QString &base, const QStringList &regions);

// base + "_" + interval + "_" + condition + ".csv"
QString intervalMatrixFile(const QString &base, int interval, const QString &condition);

// "<interval>_<safe condition>": the name of a segment as the files of its
// matrices carry it (weftmap-batch's group statistics read it from there).
QString segmentName(int interval, const QString &condition);

// base + ".csv"
QString matrixFile(const QString &base);

// base + "_region_means.csv": the labelled table of a run's region means.
QString regionMeansFile(const QString &base);

} // namespace exportnames

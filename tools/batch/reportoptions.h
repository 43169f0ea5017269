#pragma once

#include <QStringList>

#include <cmath>

// What the study report is written with (report.h writes it).
namespace batch {

struct FigureFormats
{
    bool pdf = false;
    bool png = false;
    int dpi = 300;
};

struct ReportOptions
{
    bool write = true;         // `run` and `group` write the report unless --no-report
    FigureFormats formats;     // PDF and PNG beside every SVG, when asked
    int strongest = 40;        // circular figures: the strongest N edges (0: no limit)
    double threshold = NAN;    // circular figures: only edges with |value| at or above it
    QStringList runMessages;   // the errors of the run that writes the report
};

} // namespace batch

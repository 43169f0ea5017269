#pragma once

#include "tools/batch/studyfile.h"

#include <Eigen/Dense>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// What the study report reads from OUT: the subjects' records and files as
// the tool wrote them, study-results.json, the group statistics and, when a
// step wrote them, the quality-control tables. Nothing here is computed anew.
namespace batch {

struct CsvTable
{
    QString path;
    QStringList header;
    QVector<QStringList> rows;

    int column(const QString &name) const { return header.indexOf(name); }
};

// A CSV file with a header line (fields quoted with " where needed, as the
// tool writes them). False with a message naming the file and line.
bool readCsv(const QString &path, CsvTable *table, QString *error);

// A cell as a number: NaN for "nan", empty and anything that is not one.
double cellNumber(const QString &cell);

struct ReportSegment
{
    QString label;      // "run", or "<index>_<condition>" as the matrix files are named
    QString condition;  // the interval's condition; "run" for a whole run
    int first = 0, last = 0; // volumes from 1; 0 for a whole run
    QString matrixFile; // relative to the subject folder
};

struct ReportSubject
{
    QString name, folder;
    bool present = false;      // a subject folder of the tool's with its subject.json
    QString absent;            // why not, when not present
    QJsonObject record;        // subject.json
    QStringList labels;        // the seeds' labels, in seed order
    QStringList networks;      // per seed from the labels file's "network" column, or empty
    QVector<ReportSegment> segments;
    int volumes = 0;
    QString group;             // the group of the group statistics, or empty
};

struct ReportStudy
{
    const Study *study = nullptr;
    QString outDir;
    bool summaryPresent = false; // study-results.json
    QJsonObject summary;
    QVector<ReportSubject> subjects; // study order
    QStringList problems;            // inputs the report could not use (a labels file's network column)
};

ReportStudy readReportStudy(const Study &study, const QString &outDir);

// The labels file's "network" column by region name (a TSV with the columns
// "name" and "network"); empty when it has none. `why` names what went wrong
// with a file that has the column but cannot be read.
QHash<QString, QString> networksOfLabels(const QString &labelsPath, QString *why);

// The file in OUT where a subject's (or the study's) quality-control table
// would stand; the report shows its section when it exists.
QString subjectFile(const ReportStudy &study, const ReportSubject &subject, const QString &relative);
QString studyFile(const ReportStudy &study, const QString &relative);

} // namespace batch

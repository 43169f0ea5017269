#pragma once

#include "tools/batch/reportoptions.h"
#include "tools/batch/studyrun.h"

#include "core/base/error.h"

#include <QString>
#include <QStringList>

// The study report: OUT/report/index.html for the study and one page per
// subject (OUT/report/subjects/<folder>.html), with every figure beside its
// page as SVG and its data as CSV, drawn from the files in OUT alone. It is
// built in a staging folder and put in place whole.
namespace batch {

struct Study;

// The report's folder in OUT.
QString reportFolder();

// Removes OUT/report of an earlier run when it is the tool's (its marker,
// and only HTML, SVG, CSV, PDF and PNG files in folders of its own); a link,
// a file or a foreign folder stands in the way and is left as it is.
core::Error removeReport(const QString &outDir);

// Writes OUT/report for the study from what OUT holds; `where` gets the
// path of index.html. False with one line per problem.
bool writeReport(const Study &study, const QString &outDir, const ReportOptions &options, QString *where,
                 QStringList *errors);

// `report`: the study's report from OUT, under the output folder's lock.
int reportStudy(const RunOptions &run, const LineSink &sink);

} // namespace batch

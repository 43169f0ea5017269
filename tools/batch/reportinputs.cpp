/*
 * Loads a study's results from OUT into plain structures that the report pages draw on.
 * readReportStudy walks the planned subjects in study order, reads the record in each folder the
 * tool owns, pairs matrix files with intervals and looks up networks in the labels file. A subject
 * without usable results stays in the list with a reason, so positions here match positions in the
 * study. The CSV reader is separate and serves the page builders. Failures come back as false, an
 * empty value or a message, and one bad subject does not stop the others.
 */
#include "tools/batch/reportinputs.h"

#include "tools/batch/groupstatistics.h"
#include "tools/batch/outputfolder.h"
#include "tools/batch/subjectjob.h"

#include "core/bids/tsvtable.h"
#include "core/files/inputfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace batch {
namespace {

// Splits CSV text into records of fields; quoted fields may hold commas,
// quotes (doubled) and line breaks.
bool parseCsv(const QString &text, QVector<QStringList> *records, int *badLine)
{
    QStringList fields;
    QString field;
    bool quoted = false, wasQuoted = false;
    int line = 1;
    // Closes the current field and record together, so a record has at least one field; a blank
    // line gives one empty field.
    const auto endRecord = [&] {
        fields.append(field);
        records->append(fields);
        fields.clear();
        field.clear();
        wasQuoted = false;
    };
    for (int k = 0; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one, so "a ""b""" is read as a "b"; the
                // second of the pair is skipped, or it would end the field.
                if (k + 1 < text.size() && text.at(k + 1) == QLatin1Char('"')) {
                    field += c;
                    ++k;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes belong to the field but still count, which keeps the
                // line number in the error message true to the file.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n')) {
            // Drops the carriage return of a CRLF line end, which would otherwise stick to the
            // last field and break comparisons such as with "true".
            if (!field.isEmpty() && field.endsWith(QLatin1Char('\r')))
                field.chop(1);
            endRecord();
            ++line;
        } else {
            field += c;
        }
    }
    if (quoted) {
        *badLine = line;
        return false;
    }
    // Takes in a last record without a line break. After a final line break both are empty, so no
    // extra record appears.
    if (!field.isEmpty() || !fields.isEmpty())
        endRecord();
    return true;
}

QString segmentOfFile(const QString &file)
{
    // "connectivity_01_rest.csv" gives "01_rest"; "connectivity.csv" lacks the prefix with its
    // underscore and gives "run".
    const QString base = QFileInfo(file).completeBaseName();
    const QString prefix = QStringLiteral("connectivity_");
    return base.startsWith(prefix) ? base.mid(prefix.size()) : QStringLiteral("run");
}

QString emptyMarker()
{
    return QStringLiteral(" (empty)");
}

// The tables the report reads from OUT: the tool's own and those of steps that add to it.
constexpr core::inputs::Kind OutputTable{"a table of the output folder", 1000 * core::inputs::MB};

// A JSON object the tool wrote; empty when it cannot be read or is none.
QJsonObject readRecord(const QString &path, bool *ok)
{
    // A failed read and text that is not JSON both end as a null document, so they share the path
    // of a JSON value that is no object: ok is false and the result empty.
    const core::Result<QByteArray> bytes = core::inputs::readWhole(path, core::inputs::SubjectRecord);
    const QJsonDocument document = bytes ? QJsonDocument::fromJson(bytes.value()) : QJsonDocument();
    *ok = document.isObject();
    return document.object();
}

} // namespace

bool readCsv(const QString &path, CsvTable *table, QString *error)
{
    const core::Result<QByteArray> bytes = core::inputs::readWhole(path, OutputTable);
    if (!bytes) {
        *error = bytes.error().toString();
        return false;
    }
    QVector<QStringList> records;
    int line = 0;
    if (!parseCsv(QString::fromUtf8(bytes.value()), &records, &line)) {
        *error = QStringLiteral("%1: line %2: a quoted field does not end").arg(QDir::toNativeSeparators(path)).arg(line);
        return false;
    }
    if (records.isEmpty()) {
        *error = QStringLiteral("%1: empty; expected a header line").arg(QDir::toNativeSeparators(path));
        return false;
    }
    table->path = path;
    table->header = records.takeFirst();
    // Rows of another width than the header are refused, so callers may use at() with any column
    // index that column() found. The message counts records from 1 with the header as the first,
    // hence r + 2; this can differ from the line number when quoted fields span lines.
    for (int r = 0; r < records.size(); ++r) {
        if (records.at(r).size() != table->header.size()) {
            *error = QStringLiteral("%1: record %2 has %3 fields, the header %4")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(r + 2)
                         .arg(records.at(r).size())
                         .arg(table->header.size());
            return false;
        }
    }
    table->rows = records;
    return true;
}

double cellNumber(const QString &cell)
{
    // Infinity parses as a number and passes through, so callers that need finite values test for
    // that themselves.
    bool ok = false;
    const double value = cell.trimmed().toDouble(&ok);
    return ok ? value : NAN;
}

QHash<QString, QString> networksOfLabels(const QString &labelsPath, QString *why)
{
    QHash<QString, QString> networks;
    const core::Result<QByteArray> bytes = core::inputs::readWhole(labelsPath, core::inputs::LabelsFile);
    // Leaves `why` empty: without the header line it is unknown whether the file has a network
    // column at all, so there is nothing to report.
    if (!bytes)
        return networks;
    // Only a TSV whose header names the columns can have a network column.
    const QString first = QString::fromUtf8(bytes.value().left(bytes.value().indexOf('\n'))).trimmed().toLower();
    QStringList columns = first.split(QLatin1Char('\t'));
    for (QString &column : columns)
        column = column.trimmed();
    if (!columns.contains(QStringLiteral("network")))
        return networks;
    core::Result<core::bids::TsvTable> table = core::bids::readTsv(labelsPath, core::inputs::LabelsFile);
    if (!table) {
        *why = table.error().toString();
        return networks;
    }
    int name = -1, network = -1;
    for (int c = 0; c < table.value().columns.size(); ++c) {
        const QString column = table.value().columns.at(c).trimmed().toLower();
        if (column == QLatin1String("name"))
            name = c;
        else if (column == QLatin1String("network"))
            network = c;
    }
    if (name < 0 || network < 0)
        return networks;
    // Names are keys, so when a name occurs twice the later row's network replaces the earlier
    // one.
    for (const QStringList &row : table.value().rows)
        networks.insert(row.at(name).trimmed(), row.at(network).trimmed());
    return networks;
}

QString subjectFile(const ReportStudy &study, const ReportSubject &subject, const QString &relative)
{
    return QDir(study.outDir).filePath(subject.folder + QLatin1Char('/') + relative);
}

QString studyFile(const ReportStudy &study, const QString &relative)
{
    return QDir(study.outDir).filePath(relative);
}

ReportStudy readReportStudy(const Study &study, const QString &outDir)
{
    // The result keeps a pointer to the study, not a copy, so the study must outlive it.
    ReportStudy out;
    out.study = &study;
    out.outDir = outDir;
    const QString summary = QDir(outDir).filePath(QStringLiteral("study-results.json"));
    // summaryPresent turns true only when the file also parses as a JSON object; an existing but
    // unreadable one counts as absent.
    if (QFileInfo::exists(summary))
        out.summary = readRecord(summary, &out.summaryPresent);
    // Networks by labels file path. Subjects often share one file, so it is read once and its
    // problem is listed once, not per subject.
    QHash<QString, QHash<QString, QString>> networksByFile;
    for (int s = 0; s < study.subjects.size(); ++s) {
        const StudySubject &plan = study.subjects.at(s);
        ReportSubject subject;
        subject.name = plan.name;
        subject.folder = plan.folder;
        // Membership is looked up by the subject's position in the study; -1 stands for no group,
        // and the group name then stays empty.
        const int member = study.statistics.membership.value(s, -1);
        if (study.statistics.requested && member >= 0)
            subject.group = study.statistics.groups.value(member);
        const QString folder = QDir(outDir).filePath(plan.folder);
        // The record is opened only in a folder recognised as the tool's own; the two messages
        // tell a foreign folder from a missing one.
        if (!isOwnSubjectFolder(folder)) {
            subject.absent = QFileInfo::exists(folder) ? QStringLiteral("its folder in OUT is not one the tool wrote")
                                                       : QStringLiteral("no results in OUT: it was not computed, or it failed");
        } else {
            bool ok = false;
            subject.record = readRecord(QDir(folder).filePath(subjectRecordFile()), &ok);
            subject.present = ok;
            if (!ok)
                subject.absent = QStringLiteral("its subject.json cannot be read as a subject record");
        }
        if (subject.present) {
            const QJsonObject &record = subject.record;
            for (const QJsonValue &seed : record.value(QLatin1String("seeds")).toArray())
                subject.labels.append(seed.toObject().value(QLatin1String("label")).toString());
            subject.volumes = record.value(QLatin1String("volumes")).toInt();
            const QJsonArray intervals = record.value(QLatin1String("intervals")).toArray();
            // File k belongs to interval k. A whole run has no intervals, so at(k) is undefined
            // there and turns into an empty object, leaving first and last at 0.
            const QJsonArray files =
                record.value(QLatin1String("outputs")).toObject().value(QLatin1String("connectivity")).toArray();
            for (int k = 0; k < files.size(); ++k) {
                ReportSegment segment;
                segment.matrixFile = files.at(k).toString();
                segment.label = segmentOfFile(segment.matrixFile);
                const QJsonObject interval = intervals.at(k).toObject();
                segment.condition = interval.value(QLatin1String("condition")).toString();
                segment.first = interval.value(QLatin1String("first")).toInt();
                segment.last = interval.value(QLatin1String("last")).toInt();
                // An interval without a condition name takes its own label as condition, which
                // keeps such windows apart instead of merging them into one mean.
                if (segment.condition.isEmpty())
                    segment.condition = intervals.isEmpty() ? QStringLiteral("run") : segment.label;
                subject.segments.append(segment);
            }
            // Networks from the labels file's "network" column, matched by name.
            if (plan.kind == InputKind::Nifti && !plan.labels.isEmpty()) {
                if (!networksByFile.contains(plan.labels)) {
                    QString why;
                    networksByFile.insert(plan.labels, networksOfLabels(plan.labels, &why));
                    if (!why.isEmpty())
                        out.problems.append(QStringLiteral("the network column is not used: ") + why);
                }
                const QHash<QString, QString> &networks = networksByFile[plan.labels];
                if (!networks.isEmpty()) {
                    // Works on a copy of the label, because the subject's own labels keep the
                    // marker. "V1 (empty)" is looked up as "V1" unless the file names it with the
                    // marker. An unknown region adds an empty string, so networks stay parallel to
                    // labels.
                    for (QString label : qAsConst(subject.labels)) {
                        if (label.endsWith(emptyMarker()) && !networks.contains(label))
                            label.chop(emptyMarker().size());
                        subject.networks.append(networks.value(label));
                    }
                }
            }
        }
        // Absent subjects are added too; code that uses the same index for the study and for this
        // list depends on it.
        out.subjects.append(subject);
    }
    return out;
}

} // namespace batch

/*
 * Turns one subject's record and result files into a finished HTML page with its figures.
 * subjectPage() drives it: it makes one SubjectPage, asks it for each section in page order and
 * joins the returned HTML with navigation and a footer. The section methods read the JSON record
 * or load matrices and CSV tables, fill a content struct for the drawing code, and hand the drawn
 * figure to the shared FigureFolder. Matrices loaded for the matrix section are reused by the
 * circular figures, so matrices() has to run before circular(). Problems surface in two ways: as a
 * warning paragraph inside the page, or in an error list that is returned with it.
 */
#include "tools/batch/reportpages.h"

#include "tools/batch/outputs.h"
#include "tools/batch/qualitynames.h"
#include "tools/batch/reporthtml.h"

#include "core/figure/chartfigure.h"
#include "core/figure/circularfigure.h"
#include "core/figure/heatmapfigure.h"
#include "core/graphfeatures.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace batch {
namespace {

// From a subject page (subjects/NAME.html) to a file in OUT.
QString toOutput(const ReportSubject &subject, const QString &relative)
{
    // The first ".." leaves subjects/ and the second leaves the report folder, so folder "s01"
    // with "subject.json" gives "../../s01/subject.json". The links break if pages move to another
    // depth.
    return QStringLiteral("../../%1/%2").arg(subject.folder, relative);
}

// Returns plain text, so callers must escape it before it goes into HTML. Null and undefined
// values fall through every test and become an empty string, while arrays and objects become
// compact JSON on one line.
QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return html::number(value.toDouble(), 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QString();
}

// Escaping happens before the code tags are added, as the table cells carry markup of their own.
// QJsonObject iterates its keys in sorted order, so the rows are alphabetical and not in the order
// of the study file.
QString keyValueTable(const QJsonObject &object)
{
    QVector<QStringList> rows;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
    {
        // Lists and objects (a strategy's columns) are long words: they break anywhere, the keys never.
        const QString value = html::escaped(jsonText(it.value()));
        rows.append({QStringLiteral("<code class=\"key\">%1</code>").arg(html::escaped(it.key())),
                     it.value().isArray() || it.value().isObject() ? QStringLiteral("<code>%1</code>").arg(value) : value});
    }
    return html::table({QStringLiteral("key"), QStringLiteral("value")}, rows);
}

// Feeds the colour scale that all segments share. The diagonal is left out so that a node's value
// with itself can't stretch the range; NaN cells are passed on as they are.
std::vector<double> offDiagonal(const QVector<Eigen::MatrixXf> &matrices)
{
    std::vector<double> values;
    for (const Eigen::MatrixXf &m : matrices)
        for (Eigen::Index c = 0; c < m.cols(); ++c)
            for (Eigen::Index r = 0; r < m.rows(); ++r)
                if (r != c)
                    values.push_back(double(m(r, c)));
    return values;
}

// Eigen stores this matrix type by columns, but the heatmap wants its values row by row, so
// copying the raw buffer would transpose the picture. In a 2 by 3 matrix, cell (1, 0) lands at
// index 1 * 3 + 0 = 3.
std::vector<double> flat(const Eigen::MatrixXf &m)
{
    std::vector<double> values(size_t(m.rows() * m.cols()));
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c)
            values[size_t(r * m.cols() + c)] = double(m(r, c));
    return values;
}

// Storage order doesn't matter here, so the raw buffer is scanned and the first real number ends
// the search. A matrix with no cells also counts as all NaN.
bool allNan(const Eigen::MatrixXf &m)
{
    for (Eigen::Index k = 0; k < m.size(); ++k)
        if (!std::isnan(m.data()[k]))
            return false;
    return true;
}

QString figures(const QStringList &items)
{
    return QStringLiteral("<div class=\"figures\">\n%1</div>\n").arg(items.join(QString()));
}

// Five files with the default limit give "a, b, c, and 2 more". The result isn't escaped;
// circular() does that when it builds the caption.
QString sourcesNote(const QStringList &files, int most = 3)
{
    QStringList shown = files.mid(0, most);
    if (files.size() > most)
        shown.append(QStringLiteral("and %1 more").arg(files.size() - most));
    return shown.join(QStringLiteral(", "));
}

// Holds what the sections of one page share. The context and the subject are kept as references,
// so both must outlive the builder. Methods that draw are not const because they add to the figure
// folder or to the error list.
struct SubjectPage
{
    const ReportContext &context;
    const ReportSubject &subject;
    // Each figure of the page goes through this one folder, which also gathers the write errors
    // and the byte count that subjectPage() reads at the end.
    FigureFolder folder;
    // Looked up once from the seed labels. Its networks may be empty or differ in number from the
    // rows of a matrix or table, so each figure compares the sizes before using them.
    NodeGrouping grouping;
    // Read failures that the caller of subjectPage() should hear about. Problems that are only
    // shown in the page as a warning paragraph don't go in here.
    QStringList errors;

    SubjectPage(const ReportContext &context, const ReportSubject &subject)
        : context(context)
        , subject(subject)
        , folder(QDir(context.root).filePath(QStringLiteral("subjects/") + subject.folder), subject.folder,
                 context.options.formats)
        , grouping(context.grouping(subject.labels))
    {
    }

    QString inputs() const
    {
        // Each entry of the record's inputs is an object with path, size and sha256. The size is
        // read as a double, the only number type in JSON, and printed with a precision of 15 so
        // that large byte counts aren't rounded to a few digits.
        QVector<QStringList> rows;
        const QJsonObject inputs = subject.record.value(QLatin1String("inputs")).toObject();
        for (auto it = inputs.constBegin(); it != inputs.constEnd(); ++it) {
            const QJsonObject file = it.value().toObject();
            rows.append({html::escaped(it.key()), QStringLiteral("<code>%1</code>").arg(html::escaped(file.value(QLatin1String("path")).toString())),
                         html::number(file.value(QLatin1String("size")).toDouble(), 15),
                         QStringLiteral("<span class=\"hash\">%1</span>").arg(html::escaped(file.value(QLatin1String("sha256")).toString()))});
        }
        return html::table({QStringLiteral("input"), QStringLiteral("path (from the study file's folder)"),
                            QStringLiteral("bytes"), QStringLiteral("SHA-256")},
                           rows)
               + QStringLiteral("<p class=\"note\">From %1.</p>\n").arg(html::link(toOutput(subject, QStringLiteral("subject.json")), QStringLiteral("subject.json")));
    }

    QString settings() const
    {
        QString body = keyValueTable(subject.record.value(QLatin1String("settings")).toObject());
        const QJsonObject denoising = subject.record.value(QLatin1String("denoising")).toObject();
        // Studies without denoising have no such object or an empty one, and then the heading is
        // left out along with the table.
        if (!denoising.isEmpty())
            body += QStringLiteral("<h3>Denoising</h3>\n") + keyValueTable(denoising);
        QVector<QStringList> rows;
        // The index shown starts at 0, as in the matrix files' rows and columns. value(k) gives an
        // empty cell when there is no group for a seed, so the same table serves subjects without
        // groups.
        for (int k = 0; k < subject.labels.size(); ++k)
            rows.append({QString::number(k), html::escaped(subject.labels.at(k)),
                         html::escaped(grouping.networks.value(k))});
        body += QStringLiteral("<details><summary>The %1 seeds (rows and columns of every matrix, in this order)%2</summary>\n%3</details>\n")
                    .arg(subject.labels.size())
                    .arg(grouping.networks.isEmpty() ? QString() : QStringLiteral(" and their groups: ") + html::escaped(grouping.source))
                    .arg(html::table({QStringLiteral("index"), QStringLiteral("label"), QStringLiteral("network")}, rows));
        return body;
    }

    QString warnings() const
    {
        QString body;
        const QJsonArray warnings = subject.record.value(QLatin1String("warnings")).toArray();
        if (warnings.isEmpty()) {
            body += QStringLiteral("<p class=\"ok\">No warnings.</p>\n");
        } else {
            body += QStringLiteral("<ul>\n");
            for (const QJsonValue &w : warnings)
                body += QStringLiteral("<li class=\"warn\">%1</li>\n").arg(html::escaped(w.toString()));
            body += QStringLiteral("</ul>\n");
        }
        // The record lists only regions that lost voxels, so the extra table appears just when
        // this array has entries. The closing note names both keys in either case.
        const QJsonArray leftOut = subject.record.value(QLatin1String("voxels_left_out")).toArray();
        if (!leftOut.isEmpty()) {
            QVector<QStringList> rows;
            for (const QJsonValue &v : leftOut) {
                const QJsonObject region = v.toObject();
                rows.append({html::escaped(region.value(QLatin1String("region")).toString()),
                             QString::number(region.value(QLatin1String("index")).toInt()),
                             QString::number(region.value(QLatin1String("voxels")).toInt()),
                             QString::number(region.value(QLatin1String("outside")).toInt())});
            }
            body += QStringLiteral("<h3>Seed regions with voxels outside the run's box</h3>\n")
                    + html::table({QStringLiteral("region"), QStringLiteral("index"), QStringLiteral("voxels"),
                                   QStringLiteral("outside")},
                                  rows);
        }
        return body + QStringLiteral("<p class=\"note\">From %1 (<code>warnings</code>, <code>voxels_left_out</code>).</p>\n")
                          .arg(html::link(toOutput(subject, QStringLiteral("subject.json")), QStringLiteral("subject.json")));
    }

    // The conditions per volume, from the segments' first and last volumes.
    QStringList volumeConditions() const
    {
        // Tells "no segment has a volume range" apart from "some volumes have no condition". In
        // the first case the filled list is dropped and an empty one returned, which carpet()
        // takes as no band at all.
        bool any = false;
        QStringList conditions;
        for (int v = 0; v < subject.volumes; ++v)
            conditions.append(QStringLiteral("(none)"));
        for (const ReportSegment &segment : subject.segments) {
            // Segments that cover the whole run carry no first volume and say nothing about single
            // volumes.
            if (segment.first <= 0)
                continue;
            any = true;
            // Volumes count from 1 and the list from 0: a segment from 3 to 5 fills entries 2, 3
            // and 4. The second bound keeps a segment that ends past the run from writing beyond
            // the list. Where segments overlap, the later one wins.
            for (int v = segment.first; v <= segment.last && v <= subject.volumes; ++v)
                conditions[v - 1] = segment.condition;
        }
        return any ? conditions : QStringList();
    }

    QString carpet()
    {
        // The record names the time series file relative to the subject's folder. A missing name
        // or an unreadable file yields a warning paragraph in place of the figure, and the rest of
        // the page is still built.
        const QString file = subject.record.value(QLatin1String("outputs")).toObject().value(QLatin1String("timeseries")).toString();
        if (file.isEmpty())
            return QStringLiteral("<p class=\"warn\">No time series in subject.json.</p>\n");
        core::Result<Eigen::MatrixXf> read = readMatrixFile(QDir(context.results->outDir).filePath(subject.folder + QLatin1Char('/') + file));
        if (!read)
            return QStringLiteral("<p class=\"warn\">No time series: %1</p>\n").arg(html::escaped(read.error().toString()));
        const Eigen::MatrixXf series = std::move(read).value();
        const int n = int(series.rows()), volumes = int(series.cols());
        figure::HeatmapContent content;
        content.title = QStringLiteral("%1: region time series").arg(subject.name);
        content.rows = n;
        content.columns = volumes;
        content.values.resize(size_t(n) * size_t(volumes));
        // Each row as z-scores over the run, so that every region shows its own course.
        for (int r = 0; r < n; ++r) {
            // Two passes in double precision: first the mean, then the squared distances from it.
            // A row of 1, 2, 3 has mean 2, squares 2 and SD sqrt(2 / 2) = 1, so it becomes -1, 0,
            // 1.
            double sum = 0, squares = 0;
            for (int t = 0; t < volumes; ++t)
                sum += series(r, t);
            const double mean = volumes > 0 ? sum / volumes : 0;
            for (int t = 0; t < volumes; ++t)
                squares += (series(r, t) - mean) * (series(r, t) - mean);
            // The sample SD divides by volumes - 1 and so needs at least two volumes. With fewer,
            // or with a constant signal, it is 0 and the row is filled with zeros instead of
            // dividing by it.
            const double sd = volumes > 1 ? std::sqrt(squares / (volumes - 1)) : 0;
            for (int t = 0; t < volumes; ++t)
                content.values[size_t(r) * size_t(volumes) + size_t(t)] = sd > 0 ? (series(r, t) - mean) / sd : 0.0;
        }
        content.rowLabels = subject.labels.mid(0, n);
        // A series with more rows than the record has labels gets row numbers for the rest: with
        // two labels and four rows the last two are called "2" and "3". The figure thus has a
        // label for every row.
        while (content.rowLabels.size() < n)
            content.rowLabels.append(QString::number(content.rowLabels.size()));
        // Groups are used only when there is exactly one per row; otherwise they would be attached
        // to the wrong regions.
        content.rowGroups = grouping.networks.size() == n ? grouping.networks : QStringList();
        content.columnBands = volumeConditions();
        // The band must have one entry per column, so an empty list or a run of another length
        // removes it. Too many distinct conditions would make it unreadable; the + 1 leaves room
        // for "(none)" beside the real conditions.
        if (content.columnBands.size() != volumes || QSet<QString>(content.columnBands.begin(), content.columnBands.end()).size() > MostConditions + 1)
            content.columnBands.clear();
        content.scale.kind = figure::ColourScale::Kind::Grey;
        content.scale.low = -2.5;
        content.scale.high = 2.5;
        content.scale.label = QStringLiteral("signal, z-scored per region (clipped at ±2.5)");
        // Cells shrink as the run grows, within limits: 300 volumes give 900 / 300 = 3, 100
        // volumes would give 9 and are held at 4, and very long runs stop at 0.5. max(1, ...)
        // keeps an empty series from dividing by zero.
        content.cellWidth = std::clamp(900.0 / std::max(1, volumes), 0.5, 4.0);
        content.cellHeight = std::clamp(360.0 / std::max(1, n), 1.0, 10.0);
        content.xLabel = QStringLiteral("volume (1 to %1)").arg(volumes);
        // Starts with the series file alone. The quality file is added further down only if its
        // trace really ends up in the figure, so the links name just what was drawn.
        QVector<SourceLink> sources{{file, toOutput(subject, file)}};
        const QString qcFile = qualityfiles::volumes();
        CsvTable qc;
        QString qcError;
        // The quality table is optional: without the file the carpet is drawn with no trace and no
        // message. A file that exists but can't be used leaves its reason in qcError, which is
        // shown below the figure.
        if (QFileInfo(subjectFile(*context.results, subject, qcFile)).isFile()) {
            if (readCsv(subjectFile(*context.results, subject, qcFile), &qc, &qcError)) {
                const int fd = qc.column(QStringLiteral("framewise_displacement"));
                const int censored = qc.column(QStringLiteral("censored"));
                // The trace shares its horizontal axis with the carpet, so row k of the table must
                // belong to column k. Any other number of rows would shift the displacement
                // against the signal, and the trace is refused.
                if (fd >= 0 && qc.rows.size() == volumes) {
                    figure::Trace trace;
                    trace.name = QStringLiteral("framewise displacement, mm");
                    trace.markName = QStringLiteral("censored");
                    bool anyFd = false;
                    for (const QStringList &row : qAsConst(qc.rows)) {
                        trace.values.push_back(cellNumber(row.at(fd)));
                        anyFd = anyFd || std::isfinite(trace.values.back());
                        // The censored column may be absent, and then no marks are set. When it is
                        // there, each volume gets one mark entry, so marks and values stay in
                        // step.
                        if (censored >= 0)
                            trace.marked.push_back(cellNumber(row.at(censored)) == 1);
                    }
                    // Without a confounds table there is no FD (and no volume is censored).
                    if (anyFd) {
                        content.traces.push_back(trace);
                        sources.append({qcFile, toOutput(subject, qcFile)});
                    }
                } else {
                    // The table was read without trouble but doesn't fit the run. The same string
                    // as for read errors is used, so both cases reach the one warning after the
                    // figure.
                    qcError = QStringLiteral("%1: expected a framewise_displacement column and one row per volume (%2)")
                                  .arg(qcFile).arg(volumes);
                }
            }
        }
        const figure::HeatmapFigure drawn = figure::heatmapFigure(content);
        QString out = figures({folder.add(QStringLiteral("timeseries"), drawn.figure, QByteArray(),
                                          QStringLiteral("Carpet plot: one row per seed (grouped as the matrices), one "
                                                         "column per volume; the band above marks the conditions."),
                                          sources)});
        if (!qcError.isEmpty())
            out += QStringLiteral("<p class=\"warn\">%1</p>\n").arg(html::escaped(qcError));
        return out;
    }

    QString matrices(QVector<Eigen::MatrixXf> *read)
    {
        // All matrices are read before any is drawn, because the shared colour scale needs the
        // values of every segment. The first failure ends the method with an empty section and
        // leaves the list shorter than the segments; subjectPage() relies on that length to decide
        // whether circular() may run.
        for (const ReportSegment &segment : subject.segments) {
            core::Result<Eigen::MatrixXf> m = readMatrixFile(subjectFile(*context.results, subject, segment.matrixFile));
            if (!m) {
                errors.append(QStringLiteral("report: ") + m.error().toString());
                return QString();
            }
            read->append(std::move(m).value());
        }
        const figure::ColourScale scale = figure::ColourScale::forValues(offDiagonal(*read), valueName(subject.record.value(QLatin1String("settings")).toObject()));
        QStringList items;
        // Matrix k belongs to segment k, which holds because the loop above appends in segment
        // order and gives up instead of skipping one.
        for (int k = 0; k < read->size(); ++k) {
            const ReportSegment &segment = subject.segments.at(k);
            const Eigen::MatrixXf &m = read->at(k);
            figure::HeatmapContent content;
            content.title = segment.label == QLatin1String("run") ? QStringLiteral("whole run") : segment.label;
            content.rows = content.columns = int(m.rows());
            content.values = flat(m);
            content.rowLabels = content.columnLabels = subject.labels;
            content.rowGroups = grouping.networks.size() == content.rows ? grouping.networks : QStringList();
            content.square = true;
            content.scale = scale;
            // Aims at a picture of about 220 units a side: 100 regions give cells of 2.2, while 5
            // regions would give 44 and are held at 22. From 220 regions on, cells stay at 1 and
            // the picture grows.
            content.cellWidth = content.cellHeight = std::clamp(220.0 / std::max<Eigen::Index>(1, m.rows()), 1.0, 22.0);
            content.groupLegend = false;
            // An all-NaN matrix would otherwise be a plain grey square that looks like a drawing
            // error, so the figure says that it was left empty.
            if (allNan(m))
                content.notes.append(QStringLiteral("left empty (NaN)"));
            const figure::HeatmapFigure drawn = figure::heatmapFigure(content);
            // The segment's label goes into the figure's name, which keeps the figures of one
            // subject apart. A first volume of 0 or less marks a whole-run matrix, for which a
            // volume range in the caption would make no sense.
            items.append(folder.add(QStringLiteral("matrix_") + segment.label, drawn.figure, QByteArray(),
                                    segment.first > 0 ? QStringLiteral("%1, volumes %2 to %3").arg(html::escaped(segment.condition)).arg(segment.first).arg(segment.last)
                                                      : QStringLiteral("the whole run"),
                                    {{segment.matrixFile, toOutput(subject, segment.matrixFile)}}));
        }
        QString note = QStringLiteral("<p class=\"note\">One colour scale for every segment (the off-diagonal "
                                      "values); rows and columns in network order%1; grey cells are NaN.</p>\n")
                           .arg(grouping.networks.isEmpty() ? QStringLiteral(" (seed order: no groups)")
                                                           : QStringLiteral(" (%1)").arg(html::escaped(grouping.source)));
        return note + figures(items);
    }

    QString circular(const QVector<Eigen::MatrixXf> &read)
    {
        // One figure per condition: the strongest edges of the mean of its segments.
        QStringList conditions;
        // Parallel to conditions: members[c] lists the segments of conditions[c]. Segments "rest",
        // "task", "rest" give the conditions "rest", "task" and the members {0, 2} and {1}, in
        // order of first appearance.
        QVector<QVector<int>> members;
        for (int k = 0; k < subject.segments.size(); ++k) {
            int c = conditions.indexOf(subject.segments.at(k).condition);
            if (c < 0) {
                c = int(conditions.size());
                conditions.append(subject.segments.at(k).condition);
                members.append(QVector<int>());
            }
            members[c].append(k);
        }
        // Many distinct conditions (sliding windows without a protocol): one figure of them all.
        if (conditions.size() > MostConditions) {
            conditions = QStringList{QStringLiteral("all segments")};
            QVector<int> all;
            for (int k = 0; k < subject.segments.size(); ++k)
                all.append(k);
            // Both lists are replaced together, so they stay parallel and the loop below needs no
            // special case.
            members = {all};
        }
        const QString values = valueName(subject.record.value(QLatin1String("settings")).toObject());
        QStringList items;
        for (int c = 0; c < conditions.size(); ++c) {
            QVector<Eigen::MatrixXf> chosen;
            QStringList files;
            // Needs one loaded matrix per segment, in the same order, since the segment index is
            // used directly on both lists.
            for (const int k : members.at(c)) {
                chosen.append(read.at(k));
                files.append(subject.segments.at(k).matrixFile);
            }
            const Eigen::MatrixXf mean = finiteMean(chosen);
            figure::CircularContent content;
            content.labels = subject.labels;
            content.networks = grouping.networks.size() == subject.labels.size() ? grouping.networks : QStringList();
            // Takes only the cells above the diagonal, so each pair of nodes gives one edge and no
            // node is joined to itself. Four nodes give 6 edges.
            for (int j = 1; j < mean.cols(); ++j)
                for (int i = 0; i < j; ++i)
                    content.edges.push_back({i, j, double(mean(i, j))});
            // All edges are handed over with these two limits, and the choice of what to draw is
            // left to circularFigure(). The title below spells out the same limits and must be
            // kept in line with them.
            content.strongest = context.options.strongest;
            content.threshold = context.options.threshold;
            content.valueName = chosen.size() > 1 ? QStringLiteral("mean %1").arg(values) : values;
            // Gives each label about 18 units of the circumference: 100 labels need 1800 / (2 *
            // pi), about 286. With 50 labels that would be 143, which is raised to 150, and from
            // 105 labels on the radius stays at 300.
            content.radius = std::clamp(18.0 * content.labels.size() / (2 * M_PI), 150.0, 300.0);
            const QString limit = content.strongest > 0 ? QStringLiteral("strongest %1 edges").arg(content.strongest)
                                                     : QStringLiteral("every edge");
            content.title = QStringLiteral("%1, %2: %3").arg(subject.name, conditions.at(c), limit);
            // A threshold that isn't finite stands for none and is kept out of the title.
            if (std::isfinite(content.threshold))
                content.title += QStringLiteral(" with |value| ≥ %1").arg(content.threshold);
            const figure::CircularFigure drawn = figure::circularFigure(content);
            const QString caption = chosen.size() > 1
                                        ? QStringLiteral("Mean of %1 segments (%2).").arg(chosen.size()).arg(html::escaped(sourcesNote(files)))
                                        : QStringLiteral("From %1.").arg(html::escaped(files.value(0)));
            QVector<SourceLink> sources;
            // Links the same first three files that sourcesNote() names by default, so the caption
            // and the links agree.
            for (const QString &file : files.mid(0, 3))
                sources.append({file, toOutput(subject, file)});
            // The condition is free text and may hold spaces or slashes, so it passes through
            // figureName() before becoming part of a file name. The table of edges is stored with
            // the figure.
            items.append(folder.add(QStringLiteral("edges_") + figureName(conditions.at(c)), drawn.figure,
                                    figure::circularEdgesCsv(content, drawn), caption, sources));
        }
        return figures(items);
    }

    // Replaces all but letters, digits, "-" and "_" by "_": "n-back 2/3" becomes "n-back_2_3". An
    // empty text gives "_", so the name never ends up blank.
    static QString figureName(const QString &text)
    {
        QString out;
        for (const QChar c : text)
            out += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) ? c : QLatin1Char('_');
        return out.isEmpty() ? QStringLiteral("_") : out;
    }

    QString features()
    {
        const QJsonObject files = subject.record.value(QLatin1String("outputs")).toObject().value(QLatin1String("features")).toObject();
        if (files.isEmpty())
            return QStringLiteral("<p class=\"note\">The study asks for no graph features.</p>\n");
        QStringList items;
        // Features appear in the order the study's settings list them. Keys that only the outputs
        // know are added after them in sorted order, so no recorded file is dropped from the page.
        QStringList order;
        for (const QJsonValue &key : subject.record.value(QLatin1String("settings")).toObject().value(QLatin1String("features")).toArray())
            order.append(key.toString());
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            if (!order.contains(it.key()))
                order.append(it.key());
        for (const QString &key : qAsConst(order)) {
            // A feature may be in the settings without having a file in the outputs; it is passed
            // over without a message.
            const QString file = files.value(key).toString();
            if (file.isEmpty())
                continue;
            CsvTable table;
            QString error;
            // One unreadable table is reported and skipped, and the other features are still
            // drawn. This differs from matrices(), where one failure ends the section.
            if (!readCsv(subjectFile(*context.results, subject, file), &table, &error)) {
                errors.append(QStringLiteral("report: ") + error);
                continue;
            }
            const QVector<SourceLink> sources{{file, toOutput(subject, file)}};
            // The first header cell tells the form of the table and so the kind of figure:
            // "interval" has one row per segment, "node" one per region and "level" one per degree
            // level. value(0) is empty for a table without a header, which matches none of them
            // and draws nothing.
            const QString first = table.header.value(0);
            if (first == QLatin1String("interval")) {
                // Of the graph: one value (or several named ones) per segment.
                figure::ChartContent chart;
                chart.title = QStringLiteral("%1: %2").arg(subject.name, key);
                chart.yLabel = key;
                for (const QStringList &row : qAsConst(table.rows))
                    chart.categories.append(row.at(0));
                QStringList columns = table.header.mid(1);
                // Only these four columns of the small-world table are plotted. Any of them that
                // the file lacks is skipped in the loop.
                if (key == QLatin1String("small_world"))
                    columns = QStringList{QStringLiteral("gamma"), QStringLiteral("lambda"), QStringLiteral("sigma"), QStringLiteral("omega")};
                for (int c = 0; c < columns.size(); ++c) {
                    const int column = table.column(columns.at(c));
                    if (column < 0)
                        continue;
                    figure::Series series;
                    series.name = columns.size() > 1 ? columns.at(c) : QString();
                    // A line needs at least two points, so a single segment is shown as bars.
                    series.kind = table.rows.size() > 1 ? figure::Series::Kind::Line : figure::Series::Kind::Bars;
                    // The colour follows the place in the column list, so a skipped column doesn't
                    // change the colours of the others.
                    series.colour = c;
                    for (int r = 0; r < table.rows.size(); ++r) {
                        series.x.push_back(r);
                        series.y.push_back(cellNumber(table.rows.at(r).at(column)));
                    }
                    chart.series.push_back(series);
                }
                chart.plotWidth = std::clamp(28.0 * chart.categories.size(), 200.0, 640.0);
                items.append(folder.add(QStringLiteral("feature_") + key, figure::chartFigure(chart), QByteArray(),
                                        QStringLiteral("%1 per segment.").arg(html::escaped(key)), sources));
            } else if (first == QLatin1String("node")) {
                // The first column holds the node names; each further one is a segment. A single
                // segment is drawn as bars, several as a heatmap.
                const int segments = int(table.header.size()) - 1;
                if (segments == 1) {
                    figure::ChartContent chart;
                    chart.title = QStringLiteral("%1: %2").arg(subject.name, key);
                    chart.yLabel = key;
                    figure::Series series;
                    series.kind = figure::Series::Kind::Bars;
                    // groupNodes() supplies the order in which the rows are shown. The label and
                    // the value at position p both come from row order[p], so they stay together
                    // however the nodes are sorted.
                    const figure::NodeGroups groups = figure::groupNodes(int(table.rows.size()), grouping.networks.size() == table.rows.size() ? grouping.networks : QStringList());
                    for (size_t p = 0; p < groups.order.size(); ++p) {
                        chart.categories.append(table.rows.at(groups.order[p]).at(0));
                        series.x.push_back(double(p));
                        series.y.push_back(cellNumber(table.rows.at(groups.order[p]).at(1)));
                    }
                    chart.series.push_back(series);
                    chart.plotWidth = std::clamp(9.0 * chart.categories.size(), 200.0, 900.0);
                    items.append(folder.add(QStringLiteral("feature_") + key, figure::chartFigure(chart), QByteArray(),
                                            QStringLiteral("%1 per node (nodes in network order).").arg(html::escaped(key)), sources));
                } else {
                    figure::HeatmapContent content;
                    content.title = QStringLiteral("%1: %2").arg(subject.name, key);
                    content.rows = int(table.rows.size());
                    content.columns = segments;
                    for (const QStringList &row : qAsConst(table.rows)) {
                        content.rowLabels.append(row.at(0));
                        // Appending row after row gives the same row-major layout as flat(). It
                        // relies on each row being as long as the header.
                        for (int c = 1; c <= segments; ++c)
                            content.values.push_back(cellNumber(row.at(c)));
                    }
                    content.columnLabels = table.header.mid(1);
                    content.rowGroups = grouping.networks.size() == content.rows ? grouping.networks : QStringList();
                    // The scale comes from this feature's own values, since different features
                    // have different ranges.
                    content.scale = figure::ColourScale::forValues(content.values, key);
                    content.cellWidth = std::clamp(360.0 / segments, 6.0, 24.0);
                    content.cellHeight = std::clamp(300.0 / std::max(1, content.rows), 1.5, 12.0);
                    content.groupLegend = false;
                    items.append(folder.add(QStringLiteral("feature_") + key, figure::heatmapFigure(content).figure, QByteArray(),
                                            QStringLiteral("%1: one row per node (network order), one column per segment.").arg(html::escaped(key)),
                                            sources));
                }
            } else if (first == QLatin1String("level")) {
                figure::ChartContent chart;
                chart.title = QStringLiteral("%1: %2").arg(subject.name, key);
                chart.xLabel = QStringLiteral("degree level k");
                chart.yLabel = key;
                for (const QStringList &row : qAsConst(table.rows))
                    chart.categories.append(row.at(0));
                // At most ten segments are drawn, because each is a curve of its own. With 25
                // segments the chart carries the note "The first 10 of 25 segments."
                const int most = std::min<int>(int(table.header.size()) - 1, 10);
                for (int c = 1; c <= most; ++c) {
                    figure::Series series;
                    series.name = table.header.at(c);
                    series.colour = c - 1;
                    for (int r = 0; r < table.rows.size(); ++r) {
                        series.x.push_back(r);
                        series.y.push_back(cellNumber(table.rows.at(r).at(c)));
                    }
                    chart.series.push_back(series);
                }
                if (table.header.size() - 1 > most)
                    chart.notes.append(QStringLiteral("The first %1 of %2 segments.").arg(most).arg(table.header.size() - 1));
                items.append(folder.add(QStringLiteral("feature_") + key, figure::chartFigure(chart), QByteArray(),
                                        QStringLiteral("%1 per degree level.").arg(html::escaped(key)), sources));
            }
        }
        return figures(items);
    }

    // Unlike the other section methods it returns the section with its heading, so that a subject
    // without the quality file gets no empty "Temporal SNR" heading. An unreadable table or one
    // without the needed columns gives a warning paragraph.
    QString regionQuality()
    {
        const QString file = qualityfiles::regions();
        if (!QFileInfo(subjectFile(*context.results, subject, file)).isFile())
            return QString();
        CsvTable table;
        QString error;
        if (!readCsv(subjectFile(*context.results, subject, file), &table, &error))
            return QStringLiteral("<p class=\"warn\">%1</p>\n").arg(html::escaped(error));
        const int node = table.column(QStringLiteral("region")), tsnr = table.column(QStringLiteral("tsnr"));
        if (node < 0 || tsnr < 0)
            return QStringLiteral("<p class=\"warn\">%1: expected the columns region and tsnr</p>\n").arg(file);
        figure::ChartContent chart;
        chart.title = QStringLiteral("%1: temporal SNR per region").arg(subject.name);
        chart.yLabel = QStringLiteral("tSNR (mean / SD over the run)");
        figure::Series series;
        series.kind = figure::Series::Kind::Bars;
        // Bars keep the order of the table's rows; this chart isn't sorted by network as the node
        // features are.
        for (int r = 0; r < table.rows.size(); ++r) {
            chart.categories.append(table.rows.at(r).at(node));
            series.x.push_back(r);
            series.y.push_back(cellNumber(table.rows.at(r).at(tsnr)));
        }
        chart.series.push_back(series);
        // Wide enough for the title, which names the subject.
        chart.plotWidth = std::clamp(9.0 * chart.categories.size(), 360.0, 900.0);
        return html::section(QStringLiteral("tsnr"), QStringLiteral("Temporal SNR"),
                             figures({folder.add(QStringLiteral("tsnr"), figure::chartFigure(chart), QByteArray(),
                                                 QStringLiteral("Before denoising."), {{file, toOutput(subject, file)}})}));
    }
};

} // namespace

Page subjectPage(const ReportContext &context, int index)
{
    Page page;
    const ReportSubject &subject = context.results->subjects.at(index);
    // An absent subject yields a default Page, with no figures drawn and nothing read.
    if (!subject.present)
        return page;
    SubjectPage builder(context, subject);
    QString body;
    body += html::section(QStringLiteral("inputs"), QStringLiteral("Inputs"), builder.inputs());
    body += html::section(QStringLiteral("settings"), QStringLiteral("Settings"), builder.settings());
    body += html::section(QStringLiteral("warnings"), QStringLiteral("Warnings"), builder.warnings());
    body += html::section(QStringLiteral("timeseries"), QStringLiteral("Region time series"), builder.carpet());
    body += builder.regionQuality();
    // Carries the matrices from matrices() to circular(), so that the files are read once.
    QVector<Eigen::MatrixXf> read;
    body += html::section(QStringLiteral("matrices"), QStringLiteral("Connectivity matrices"), builder.matrices(&read));
    // The lengths match only if every matrix was read. After a failure the edges section is left
    // out, as a mean over some of the segments would mislead.
    if (read.size() == subject.segments.size())
        body += html::section(QStringLiteral("edges"), QStringLiteral("Strongest edges"), builder.circular(read));
    body += html::section(QStringLiteral("features"), QStringLiteral("Graph features"), builder.features());

    const auto &subjects = context.results->subjects;
    QString navigation = html::link(QStringLiteral("../index.html"), QStringLiteral("Study"));
    // Looks backwards and then forwards for the nearest subject that is present, since absent ones
    // have no page to link to. From index 3 with subject 2 absent, the back link leads to subject
    // 1; at either end of the list that link is missing.
    for (int step : {-1, 1}) {
        for (int k = index + step; k >= 0 && k < subjects.size(); k += step) {
            if (subjects.at(k).present) {
                navigation += QStringLiteral(" ") + html::link(subjects.at(k).folder + QStringLiteral(".html"),
                                                              (step < 0 ? QStringLiteral("← ") : QStringLiteral("→ ")) + subjects.at(k).name);
                break;
            }
        }
    }
    // These names must equal the ids given to html::section() above, or the links lead nowhere.
    for (const char *anchor : {"inputs", "settings", "warnings", "timeseries", "matrices", "edges", "features"})
        navigation += QStringLiteral(" <a href=\"#%1\">%1</a>").arg(QLatin1String(anchor));
    QString title = QStringLiteral("Subject %1").arg(subject.name);
    if (!subject.group.isEmpty())
        title += QStringLiteral(" (group %1)").arg(subject.group);
    page.html = html::page(title, navigation, body, pageFooter(context));
    // Collected after the last section has run, because both the builder and its folder keep
    // adding errors while figures are drawn.
    page.errors = builder.errors + builder.folder.errors();
    page.bytes = builder.folder.bytesWritten();
    return page;
}

} // namespace batch

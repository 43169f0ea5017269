/*
 * Builds the index page of the study report from the loaded results and the subjects' condition
 * means. studyPage creates one StudyPage, asks it for the sections in page order and derives the
 * navigation from the sections that came out. The section methods return HTML and, on the way,
 * write figures and CSV tables through a shared figure folder, which collects errors and bytes
 * written; these are read once the sections are done. Optional inputs such as quality tables or
 * group statistics drop out quietly when their file does not exist, while a study-level table that
 * exists but cannot be read leaves a warning on the page.
 */
#include "tools/batch/reportpages.h"

#include "tools/batch/outputs.h"
#include "tools/batch/qualitynames.h"
#include "tools/batch/reporthtml.h"

#include "core/exportnames.h"
#include "core/figure/chartfigure.h"
#include "core/figure/circularfigure.h"
#include "core/figure/csvtext.h"
#include "core/figure/heatmapfigure.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <map>

namespace batch {
namespace {

// From index.html to a file in OUT.
QString toOutput(const QString &relative)
{
    // The report folder stands directly in OUT, so one step up from index.html reaches it:
    // "group-distances.csv" becomes "../group-distances.csv".
    return QStringLiteral("../") + relative;
}

QString figures(const QStringList &items)
{
    // The items are finished HTML from the figure folder and are joined as they are.
    return QStringLiteral("<div class=\"figures\">\n%1</div>\n").arg(items.join(QString()));
}

QString note(const QString &text)
{
    // The text goes in as HTML so that notes can hold links; callers escape names and messages
    // before they pass them.
    return QStringLiteral("<p class=\"note\">%1</p>\n").arg(text);
}

std::vector<double> flat(const Eigen::MatrixXf &m)
{
    // Writes the matrix row by row, the layout the heatmap's values use, whatever the order Eigen
    // stores it in. With 3 columns, cell (1, 2) lands at 1 * 3 + 2 = 5.
    std::vector<double> values(size_t(m.rows() * m.cols()));
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c)
            values[size_t(r * m.cols() + c)] = double(m(r, c));
    return values;
}

QString safeName(const QString &text)
{
    // Makes one part of a file name: letters and digits of any script, hyphen and underscore stay,
    // the rest becomes an underscore, so "group A" gives "group_A". Empty text gives "_", so a
    // name part is never missing.
    QString out;
    for (const QChar c : text)
        out += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) ? c : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// A contrast's weights as the study file writes them: [0, 1, 0] or [[...], [...]].
QString weightsText(const QJsonValue &weights)
{
    const auto rowText = [](const QJsonArray &row) {
        QStringList cells;
        for (const QJsonValue &cell : row)
            cells.append(QString::number(cell.toDouble(), 'g', 6));
        return QLatin1Char('[') + cells.join(QStringLiteral(", ")) + QLatin1Char(']');
    };
    // The first element decides the form: a number means a single row of weights, an array means
    // several rows. An empty or missing value prints as [].
    const QJsonArray array = weights.toArray();
    if (array.isEmpty() || !array.first().isArray())
        return rowText(array);
    QStringList rows;
    for (const QJsonValue &row : array)
        rows.append(rowText(row.toArray()));
    return QLatin1Char('[') + rows.join(QStringLiteral(", ")) + QLatin1Char(']');
}

double median(std::vector<double> values)
{
    // Non-finite values go first, since NaN has no place in an ordering and would make the sort
    // undefined. The vector is taken by value because it is both shortened and reordered here.
    // Example: 3, NaN, 1, 10, 2 leaves 1, 2, 3, 10 and gives (2 + 3) / 2 = 2.5.
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }), values.end());
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double pearson(const std::vector<double> &x, const std::vector<double> &y)
{
    // Uses only the pairs in which both values are finite, and the second loop must skip the same
    // pairs as the first or the means would not fit the sums. y must be at least as long as x.
    double sx = 0, sy = 0, n = 0;
    for (size_t k = 0; k < x.size(); ++k)
        if (std::isfinite(x[k]) && std::isfinite(y[k]))
            sx += x[k], sy += y[k], ++n;
    // Two points always lie on a line and would give r = 1 or -1 whatever the data, so at least
    // three pairs are asked for.
    if (n < 3)
        return NAN;
    const double mx = sx / n, my = sy / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        if (!std::isfinite(x[k]) || !std::isfinite(y[k]))
            continue;
        sxy += (x[k] - mx) * (y[k] - my);
        sxx += (x[k] - mx) * (x[k] - mx);
        syy += (y[k] - my) * (y[k] - my);
    }
    // When one side is constant its sum of squares is 0 and the correlation undefined; NaN is
    // returned in place of a division by zero.
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : NAN;
}

// Holds what the sections of one page share: the inputs, the folder that figures go to and the
// common region set. The constructor picks the region set, so the section methods can be called
// straight after it. Methods that return an empty string have nothing to show.
struct StudyPage
{
    // The inputs are held by reference and must outlive the builder. means is indexed like
    // results.subjects, one entry per subject in study order.
    const ReportContext &context;
    const ReportStudy &results;
    const QVector<ConditionMeans> &means;
    // Writes figures and tables under "study" in the report folder and returns the HTML or link
    // for each. It also gathers its own errors and byte count, which studyPage picks up at the
    // end.
    FigureFolder folder;
    // Problems met by the section methods themselves, such as a component's matrix that cannot be
    // read; the folder's errors are kept apart from these.
    QStringList errors;
    QStringList mainLabels; // the regions most subjects share

    StudyPage(const ReportContext &context, const QVector<ConditionMeans> &means)
        : context(context)
        , results(*context.results)
        , means(means)
        , folder(QDir(context.root).filePath(QStringLiteral("study")), QStringLiteral("study"), context.options.formats)
    {
        // Counts the present subjects per label list, where order matters too. The strict
        // comparison lets the list that first reaches the highest count win a tie: for subjects
        // with lists A, B, B, A the result is B, which reaches 2 before A does.
        QHash<QString, int> counts;
        int best = 0;
        for (const ReportSubject &subject : results.subjects) {
            if (!subject.present)
                continue;
            const int count = ++counts[ReportContext::key(subject.labels)];
            if (count > best) {
                best = count;
                mainLabels = subject.labels;
            }
        }
    }

    QString studyFile() const
    {
        // Inside this struct the method hides the function of the same name in the namespace,
        // which is why other methods write batch::studyFile to get a path in OUT.
        QJsonObject record = results.summary.value(QLatin1String("study")).toObject();
        QString from = QStringLiteral("From %1.").arg(html::link(toOutput(QStringLiteral("study-results.json")), QStringLiteral("study-results.json")));
        if (record.isEmpty()) {
            // Without a recorded description the study file is described as it is on disk now, and
            // the note under the table says so. If that fails too, the cells stay blank or zero.
            const core::Result<QJsonObject> described = describeFile(QFileInfo(results.study->path).fileName(), results.study->path);
            if (described)
                record = described.value();
            from = QStringLiteral("Read now: OUT holds no study-results.json.");
        }
        // The size is printed with 15 digits, because the default of 6 significant digits would
        // round a byte count such as 1234567.
        QString body = html::table({QStringLiteral("study file"), QStringLiteral("bytes"), QStringLiteral("SHA-256")},
                                   {{QStringLiteral("<code>%1</code>").arg(html::escaped(record.value(QLatin1String("path")).toString())),
                                     html::number(record.value(QLatin1String("size")).toDouble(), 15),
                                     QStringLiteral("<span class=\"hash\">%1</span>").arg(html::escaped(record.value(QLatin1String("sha256")).toString()))}});
        body += note(from);
        if (results.summaryPresent) {
            body += QStringLiteral("<p class=\"ok\">Every subject of the study has results (study-results.json, "
                                   "written by weftmap-batch %1).</p>\n")
                        .arg(html::escaped(results.summary.value(QLatin1String("version")).toString()));
        } else {
            body += QStringLiteral("<p class=\"bad\">OUT holds no study-results.json: not every subject has results, "
                                   "or the group step did not finish. The pages show what OUT holds.</p>\n");
        }
        // Messages of the current run are shown beside the stored results. Those that start with
        // "error" get the class for errors, the others the one for warnings.
        if (!context.options.runMessages.isEmpty()) {
            body += QStringLiteral("<h3>Errors of the run that wrote this report</h3>\n<ul>\n");
            for (const QString &line : context.options.runMessages)
                body += QStringLiteral("<li class=\"%1\">%2</li>\n")
                            .arg(line.startsWith(QLatin1String("error")) ? QStringLiteral("bad") : QStringLiteral("warn"),
                                 html::escaped(line));
            body += QStringLiteral("</ul>\n");
        }
        return body;
    }

    QString subjects() const
    {
        QVector<QStringList> rows;
        int present = 0;
        // Subjects without results get a row as well, with the reason in the status and the counts
        // left blank, so the table accounts for the whole study.
        for (const ReportSubject &subject : results.subjects) {
            QString status, statistics;
            if (!subject.present) {
                status = QStringLiteral("<span class=\"bad\">excluded: %1</span>").arg(html::escaped(subject.absent));
            } else {
                ++present;
                status = QStringLiteral("<span class=\"ok\">computed</span>");
            }
            // The cell stays empty when no group statistics were requested. The group is tested
            // before the results: a subject outside the groups takes no part whether or not it was
            // computed, so its missing results are no problem here.
            if (results.study->statistics.requested) {
                if (subject.group.isEmpty())
                    statistics = QStringLiteral("not in a group: takes no part");
                else if (!subject.present)
                    statistics = QStringLiteral("<span class=\"bad\">no results</span>");
                else
                    statistics = QStringLiteral("group %1").arg(html::escaped(subject.group));
            }
            const QJsonObject settings = subject.record.value(QLatin1String("settings")).toObject();
            const QJsonArray warnings = subject.record.value(QLatin1String("warnings")).toArray();
            // Shows the number of warnings and the start of the first one. The text is cut to 140
            // characters before it is escaped, so the cut cannot fall inside an HTML entity.
            QString warningCell = warnings.isEmpty() ? QString()
                                                     : QStringLiteral("<span class=\"warn\">%1: %2</span>")
                                                           .arg(warnings.size())
                                                           .arg(html::escaped(warnings.first().toString().left(140)));
            rows.append({subject.present ? html::link(QStringLiteral("subjects/%1.html").arg(subject.folder), subject.name)
                                         : html::escaped(subject.name),
                         status, statistics, html::escaped(settings.value(QLatin1String("measure")).toString()),
                         subject.present ? QString::number(subject.segments.size()) : QString(),
                         subject.present ? QString::number(subject.volumes) : QString(),
                         subject.present ? QString::number(subject.labels.size()) : QString(), warningCell});
        }
        QString body = QStringLiteral("<p>%1 of %2 subjects have results in OUT.</p>\n").arg(present).arg(results.subjects.size());
        body += html::table({QStringLiteral("subject"), QStringLiteral("status"), QStringLiteral("group statistics"),
                             QStringLiteral("measure"), QStringLiteral("segments"), QStringLiteral("volumes"),
                             QStringLiteral("seeds"), QStringLiteral("warnings")},
                            rows);
        body += note(QStringLiteral("From each subject's subject.json (settings, intervals, seeds, warnings); a subject "
                                    "without a folder of the tool's in OUT has no results."));
        return body;
    }

    QString regions()
    {
        // The constructor finds no labels when no subject is present, and then there is no order
        // to draw or table to write.
        if (mainLabels.isEmpty())
            return note(QStringLiteral("No subject has results."));
        const NodeGrouping grouping = context.grouping(mainLabels);
        // Turns the networks into a drawing order: order[p] is the seed index drawn at position p.
        // The list written here lets a reader trace a place in a figure back to a seed.
        const figure::NodeGroups groups = figure::groupNodes(int(mainLabels.size()), grouping.networks);
        QByteArray csv = figure::csvRow({QStringLiteral("position"), QStringLiteral("index"), QStringLiteral("label"), QStringLiteral("network")});
        QVector<QStringList> rows;
        for (size_t p = 0; p < groups.order.size(); ++p) {
            const int k = groups.order[p];
            // The CSV takes the plain label and the page the escaped one. value(k) gives an empty
            // string when the nodes are not grouped, so the network column is then present but
            // blank.
            csv += figure::csvRow({QString::number(p), QString::number(k), mainLabels.at(k), grouping.networks.value(k)});
            rows.append({QString::number(p), QString::number(k), html::escaped(mainLabels.at(k)), html::escaped(grouping.networks.value(k))});
        }
        const QString table = folder.addTable(QStringLiteral("nodes"), csv);
        QString body;
        // Labels files whose network column could not be used are reported here, next to the
        // grouping they would have affected.
        for (const QString &problem : results.problems)
            body += QStringLiteral("<p class=\"warn\">%1</p>\n").arg(html::escaped(problem));
        body += QStringLiteral("<p>%1 regions%2. Figures draw them in this order.</p>\n")
                           .arg(mainLabels.size())
                           .arg(grouping.networks.isEmpty() ? QStringLiteral(", not grouped")
                                                           : QStringLiteral(" in %1 groups, from %2").arg(groups.count()).arg(html::escaped(grouping.source)));
        body += QStringLiteral("<details><summary>The regions in drawing order (%1)</summary>\n%2</details>\n")
                    .arg(html::link(table, QStringLiteral("nodes.csv")),
                         html::table({QStringLiteral("position"), QStringLiteral("seed index"), QStringLiteral("label"), QStringLiteral("network")}, rows));
        return body;
    }

    QString meanMatrices()
    {
        if (mainLabels.isEmpty())
            return QString();
        // The sets of subjects: each group, or all subjects.
        QStringList setNames;
        // Subject indices per set, parallel to setNames. The sets are created before the subjects
        // are sorted into them, so a group's position in the study settings is also its index
        // here.
        QVector<QVector<int>> sets;
        if (results.study->statistics.requested) {
            for (const QString &group : results.study->statistics.groups) {
                setNames.append(QStringLiteral("group %1").arg(group));
                sets.append(QVector<int>());
            }
        } else {
            setNames.append(QStringLiteral("all subjects"));
            sets.append(QVector<int>());
        }
        QStringList leftOut;
        for (int s = 0; s < results.subjects.size(); ++s) {
            const ReportSubject &subject = results.subjects.at(s);
            if (!subject.present)
                continue;
            // A cell-by-cell mean makes sense only if cell (i, j) means the same pair of regions
            // in each matrix, so the labels must be equal and in the same order. Subjects that
            // differ are named in a note below.
            if (subject.labels != mainLabels) {
                leftOut.append(subject.name);
                continue;
            }
            // A subject outside the groups gives -1 and is passed over without being listed as
            // left out, since its regions are not the reason.
            const int set = results.study->statistics.requested ? results.study->statistics.groups.indexOf(subject.group) : 0;
            if (set >= 0)
                sets[set].append(s);
        }
        // The union of the conditions across the sets, in the order they first turn up. It is
        // shared by the sets so that their figures come in the same sequence; a set without a
        // condition gets no figure for it.
        QStringList conditions;
        for (const QVector<int> &set : qAsConst(sets))
            for (const int s : set)
                for (const QString &c : means.at(s).conditions)
                    if (!conditions.contains(c))
                        conditions.append(c);
        // One figure to come: a set, a condition, the mean matrix and the subjects behind it. The
        // cells are collected first and drawn later because the colour scale depends on their
        // values together.
        struct Cell
        {
            QString set, condition;
            Eigen::MatrixXf mean;
            QStringList subjects;
        };
        QVector<Cell> cells;
        std::vector<double> all;
        for (int g = 0; g < sets.size(); ++g) {
            for (const QString &condition : qAsConst(conditions)) {
                QVector<Eigen::MatrixXf> chosen;
                QStringList names;
                for (const int s : sets.at(g)) {
                    // Looked up by name, as subjects may have different conditions or have them in
                    // another order. Those without this condition are left out of the mean and of
                    // the caption.
                    const int k = means.at(s).conditions.indexOf(condition);
                    if (k >= 0) {
                        chosen.append(means.at(s).means.at(k));
                        names.append(results.subjects.at(s).name);
                    }
                }
                if (chosen.isEmpty())
                    continue;
                // Averages the subjects' means, so a subject weighs the same however many segments
                // it has. For one cell, a subject with a single segment at 0.2 and one with three
                // segments averaging 0.6 give 0.4; pooling the four segments would give 0.5.
                Cell cell{setNames.at(g), condition, finiteMean(chosen), names};
                for (Eigen::Index c = 0; c < cell.mean.cols(); ++c)
                    for (Eigen::Index r = 0; r < cell.mean.rows(); ++r)
                        if (r != c)
                            all.push_back(double(cell.mean(r, c)));
                cells.append(cell);
            }
        }
        const NodeGrouping grouping = context.grouping(mainLabels);
        // The name comes from the first present subject whose settings yield one and is used for
        // the shared scale.
        QString measure;
        for (const ReportSubject &subject : results.subjects)
            if (subject.present && measure.isEmpty())
                measure = valueName(subject.record.value(QLatin1String("settings")).toObject());
        // Made after the loop over sets, from their off-diagonal values together, so equal colours
        // mean equal values in every mean figure. The diagonal, a region with itself, has no say
        // in the range.
        const figure::ColourScale scale = figure::ColourScale::forValues(all, QStringLiteral("mean %1").arg(measure));
        QStringList items;
        for (const Cell &cell : qAsConst(cells)) {
            figure::HeatmapContent content;
            content.title = QStringLiteral("%1, %2 (%3 subjects)").arg(cell.set, cell.condition).arg(cell.subjects.size());
            content.rows = content.columns = int(cell.mean.rows());
            content.values = flat(cell.mean);
            content.rowLabels = content.columnLabels = mainLabels;
            content.rowGroups = grouping.networks;
            content.square = true;
            content.scale = scale;
            // Aims at a matrix 320 wide with cells kept between 1.5 and 30: 100 regions give 3.2,
            // 400 would give 0.8 and are raised to 1.5, 10 would give 32 and are held at 30. The
            // inner maximum avoids a division by zero.
            content.cellWidth = content.cellHeight = std::clamp(320.0 / std::max(1, content.rows), 1.5, 30.0);
            const figure::HeatmapFigure drawn = figure::heatmapFigure(content);
            // Set and condition together make the file name, for example "mean_group_A_rest". The
            // caption's subject list is cut to 300 characters before escaping, so entities stay
            // whole.
            items.append(folder.add(QStringLiteral("mean_%1_%2").arg(safeName(cell.set), safeName(cell.condition)), drawn.figure,
                                    figure::heatmapCsv(content, drawn),
                                    QStringLiteral("Mean over %1 of each one's mean %2 matrix (%3).")
                                        .arg(html::escaped(cell.subjects.join(QStringLiteral(", ")).left(300)), html::escaped(cell.condition),
                                             cell.condition == QLatin1String("run") ? QStringLiteral("connectivity.csv")
                                                                                    : QStringLiteral("connectivity_*_%1.csv").arg(html::escaped(cell.condition))),
                                    {}));
        }
        QString body = note(QStringLiteral("Each subject's matrices of one condition are averaged first (cell by cell, "
                                           "finite values only), then the subjects; one colour scale for every figure."));
        if (!leftOut.isEmpty())
            body += note(QStringLiteral("Left out, for other regions than the others: %1.").arg(html::escaped(leftOut.join(QStringLiteral(", ")))));
        return body + figures(items);
    }

    QString distances() const
    {
        const QString file = QStringLiteral("group-distances.csv");
        CsvTable table;
        QString error;
        // A missing file means the distances were not asked for or not written, so the section is
        // dropped; a file that is there but fails to parse gives a section with the message. The
        // method returns a whole section, unlike regions(), which studyPage wraps.
        if (!QFileInfo(batch::studyFile(results, file)).isFile())
            return QString();
        if (!readCsv(batch::studyFile(results, file), &table, &error))
            return html::section(QStringLiteral("distances"), QStringLiteral("Group distances"),
                                 QStringLiteral("<p class=\"warn\">%1</p>").arg(html::escaped(error)));
        QVector<QStringList> rows;
        for (int r = 0; r < table.rows.size(); ++r) {
            // The file has no column of row names. Its header lists the subjects, and row r
            // belongs to the subject of column r, so the header supplies the first cell of the
            // row.
            QStringList cells{html::escaped(table.header.value(r))};
            for (const QString &cell : table.rows.at(r))
                cells.append(html::escaped(cell));
            rows.append(cells);
        }
        // Starts with an empty heading for the column of row names added above, which keeps the
        // header as wide as the rows.
        QStringList header{QString()};
        for (const QString &name : table.header)
            header.append(html::escaped(name));
        QString body;
        // With more than 40 subjects the table is left off the page, and the link in the note
        // below remains.
        if (table.header.size() <= 40)
            body += html::table(header, rows);
        body += note(QStringLiteral("Spectral Euclidean distance of the subjects' first matrices (above the diagonal), from %1.")
                         .arg(html::link(toOutput(file), file)));
        return html::section(QStringLiteral("distances"), QStringLiteral("Group distances"), body);
    }

    QString groupStatistics()
    {
        // The section draws on two sources: the parameters from the study summary and the results
        // from three CSV files. It is dropped only when the summary has no record of the
        // statistics and components.csv is missing; with one of them it goes on with what it has.
        const QJsonObject record = results.summary.value(QLatin1String("group_statistics")).toObject();
        const QString base = QStringLiteral("group-statistics/");
        if (record.isEmpty() && !QFileInfo(batch::studyFile(results, base + QStringLiteral("components.csv"))).isFile())
            return QString();
        QString body;
        if (!record.isEmpty()) {
            QVector<QStringList> rows;
            // A fixed list of keys keeps the order of the rows stable, and keys the record lacks
            // are skipped. Numbers get 15 digits so that a long value such as the seed is shown in
            // full rather than rounded to 6.
            for (const char *key : {"threshold", "permutations", "seed", "alpha", "fdr_q", "tail", "component_size"})
                if (record.contains(QLatin1String(key)))
                    rows.append({QStringLiteral("<code>%1</code>").arg(QLatin1String(key)),
                                 html::escaped(record.value(QLatin1String(key)).isString() ? record.value(QLatin1String(key)).toString()
                                                                                           : html::number(record.value(QLatin1String(key)).toDouble(), 15))});
            if (record.contains(QLatin1String("groups"))) {
                QStringList groups;
                const QJsonObject members = record.value(QLatin1String("groups")).toObject();
                // A JSON object is iterated in key order, so the groups appear sorted by name here
                // and not necessarily in the order of the study file.
                for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
                    QStringList names;
                    for (const QJsonValue &n : it.value().toArray())
                        names.append(n.toString());
                    groups.append(QStringLiteral("%1 (%2): %3").arg(it.key()).arg(names.size()).arg(names.join(QStringLiteral(", "))));
                }
                rows.append({QStringLiteral("<code>groups</code>"), html::escaped(groups.join(QStringLiteral("; ")))});
            }
            QStringList columns;
            for (const QJsonValue &c : record.value(QLatin1String("columns")).toArray())
                columns.append(c.toString());
            if (!columns.isEmpty())
                rows.append({QStringLiteral("<code>columns</code>"), html::escaped(columns.join(QStringLiteral(", ")))});
            // Each contrast gets its own row with its test, its weights and its exchange setting;
            // a record without contrasts adds no rows.
            for (const QJsonValue &value : record.value(QLatin1String("contrasts")).toArray()) {
                const QJsonObject contrast = value.toObject();
                rows.append({QStringLiteral("contrast <code>%1</code>").arg(html::escaped(contrast.value(QLatin1String("name")).toString())),
                             html::escaped(QStringLiteral("%1 test of %2, %3")
                                               .arg(contrast.value(QLatin1String("test")).toString(),
                                                    weightsText(contrast.value(QLatin1String("weights"))),
                                                    contrast.value(QLatin1String("exchange")).toString()))});
            }
            body += html::table({QStringLiteral("parameter"), QStringLiteral("value")}, rows);
            body += note(QStringLiteral("From %1 (group_statistics).").arg(html::link(toOutput(QStringLiteral("study-results.json")), QStringLiteral("study-results.json"))));
        }

        CsvTable components, edges, features;
        QString error;
        const QString componentsFile = base + QStringLiteral("components.csv");
        const QString edgesFile = base + QStringLiteral("edges.csv");
        const QString featuresFile = base + QStringLiteral("features.csv");
        // Reading stops at the first file that fails, so the message is about that file. The
        // parameters already in body are kept and shown above it.
        if (!readCsv(batch::studyFile(results, componentsFile), &components, &error)
            || !readCsv(batch::studyFile(results, edgesFile), &edges, &error)
            || !readCsv(batch::studyFile(results, featuresFile), &features, &error))
            return html::section(QStringLiteral("statistics"), QStringLiteral("Group statistics"),
                                 body + QStringLiteral("<p class=\"warn\">%1</p>").arg(html::escaped(error)));
        // A model with contrasts names one in every row; segments are then shown per contrast.
        const auto keyOf = [](const CsvTable &table, const QStringList &row) {
            // The key joins the rows of the three tables, which therefore must all be keyed
            // through this function. Contrast "age" and segment "01_rest" give "age / 01_rest";
            // without a contrast column the key is just "01_rest".
            const int contrast = table.column(QStringLiteral("contrast"));
            const QString segment = row.value(table.column(QStringLiteral("segment")));
            return contrast >= 0 ? row.value(contrast) + QStringLiteral(" / ") + segment : segment;
        };
        QStringList segments;
        // Counts by key. Indexing a key that was never counted yields 0, so a segment without
        // components or significant results needs no special case in the summary.
        std::map<QString, int> supra, componentCount, significantComponents, significantFeatures;
        // The statistic of each contrast (t or F), and the key's contrast for file names.
        QHash<QString, bool> isF;
        // A contrast that is not listed here is treated as a t test, which is also how a plain
        // group comparison without contrasts comes out, its contrast name being empty.
        for (const QJsonValue &value : record.value(QLatin1String("contrasts")).toArray())
            isF.insert(value.toObject().value(QLatin1String("name")).toString(),
                       value.toObject().value(QLatin1String("test")).toString() == QLatin1String("F"));
        const auto contrastOf = [](const QString &key) {
            // Takes everything before the last separator, so a contrast whose own name holds " / "
            // stays whole: "a / b / run" gives "a / b", and segmentOfKey gives "run".
            return key.contains(QLatin1String(" / ")) ? key.section(QStringLiteral(" / "), 0, -2) : QString();
        };
        const auto segmentOfKey = [](const QString &key) { return key.section(QStringLiteral(" / "), -1); };
        // The column is called "statistic" in some tables and "t" in others. A column that is
        // missing altogether has index -1, for which value() returns an empty string.
        const int eT = edges.column(QStringLiteral("statistic")) >= 0 ? edges.column(QStringLiteral("statistic"))
                                                                       : edges.column(QStringLiteral("t"));
        const int eP = edges.column(QStringLiteral("p")), eQ = edges.column(QStringLiteral("q"));
        const int eI = edges.column(QStringLiteral("i")), eJ = edges.column(QStringLiteral("j"));
        // Falls back to 3.0 when the summary does not record a threshold; the counts and the
        // colour scales below both use this value.
        const double threshold = record.value(QLatin1String("threshold")).toDouble(3.0);
        // Lets the component figures find an edge's statistic, p and q without searching the table
        // again. The lookup later builds the key from integers with i below j, so it matches rows
        // that write their indices in that way.
        QHash<QString, QStringList> edgeRow; // "segment|i|j" -> the row
        for (const QStringList &row : qAsConst(edges.rows)) {
            const QString key = keyOf(edges, row);
            // The segments come from edges.csv in the order they first appear there, and this
            // order is that of the summary rows. contains() guards against adding one again for
            // each of its edges.
            if (!segments.contains(key))
                segments.append(key);
            // The size counts, not the sign. A cell that is not a number becomes NaN, which is not
            // greater than anything, so it is not counted.
            if (std::abs(cellNumber(row.value(eT))) > threshold)
                ++supra[key];
            edgeRow.insert(key + QLatin1Char('|') + row.value(eI) + QLatin1Char('|') + row.value(eJ), row);
        }
        const int cSig = components.column(QStringLiteral("significant")), cMatrix = components.column(QStringLiteral("matrix"));
        for (const QStringList &row : qAsConst(components.rows)) {
            const QString key = keyOf(components, row);
            ++componentCount[key];
            if (row.value(cSig) == QLatin1String("true"))
                ++significantComponents[key];
        }
        const int fSig = features.column(QStringLiteral("significant")), fQ = features.column(QStringLiteral("q"));
        QVector<QStringList> significantRows;
        // Significant feature tests are counted per segment for the summary and also kept as whole
        // rows for the table at the end of the section.
        for (const QStringList &row : qAsConst(features.rows)) {
            if (row.value(fSig) == QLatin1String("true")) {
                ++significantFeatures[keyOf(features, row)];
                significantRows.append(row);
            }
        }

        QVector<QStringList> summary;
        for (const QString &segment : qAsConst(segments)) {
            const QString contrast = contrastOf(segment);
            // Has to follow the naming of the tool's own figures: without a contrast the segment
            // is used as it stands, as in "components_01_rest.svg"; with one, contrast and segment
            // each go through safePart and are joined by an underscore. The link appears only if
            // that file exists.
            const QString tool = base + QStringLiteral("components_%1.svg")
                                            .arg(contrast.isEmpty() ? segmentOfKey(segment)
                                                                    : exportnames::safePart(contrast) + QLatin1Char('_')
                                                                          + exportnames::safePart(segmentOfKey(segment)));
            summary.append({html::escaped(segment), QString::number(supra[segment]), QString::number(componentCount[segment]),
                            QString::number(significantComponents[segment]), QString::number(significantFeatures[segment]),
                            QFileInfo(batch::studyFile(results, tool)).isFile() ? html::link(toOutput(tool), QStringLiteral("SVG")) : QString()});
        }
        body += QStringLiteral("<h3>Segments</h3>\n")
                + html::table({QStringLiteral("segment"), QStringLiteral("edges with |t| (or F) &gt; threshold"), QStringLiteral("components"),
                               QStringLiteral("significant components"), QStringLiteral("significant feature tests"),
                               QStringLiteral("the tool's figure")},
                              summary)
                + note(QStringLiteral("Counted from %1, %2 and %3.")
                           .arg(html::link(toOutput(edgesFile), QStringLiteral("edges.csv")), html::link(toOutput(componentsFile), QStringLiteral("components.csv")),
                                html::link(toOutput(featuresFile), QStringLiteral("features.csv"))));

        // Every significant component: its circular figure and its edges.
        const QStringList groupNames = results.study->statistics.groups;
        const NodeGrouping grouping = context.grouping(mainLabels);
        QStringList items;
        QString tables;
        for (const QStringList &row : qAsConst(components.rows)) {
            if (row.value(cSig) != QLatin1String("true"))
                continue;
            const QString key = keyOf(components, row);
            const QString matrixFile = base + row.value(cMatrix);
            // A row without a matrix name is turned into an error here, because joining an empty
            // name to the base would point at the folder itself.
            core::Result<Eigen::MatrixXf> read = row.value(cMatrix).isEmpty()
                                                     ? core::Result<Eigen::MatrixXf>(core::Error::inFile(componentsFile, QStringLiteral("a significant component without its matrix file")))
                                                     : readMatrixFile(batch::studyFile(results, matrixFile));
            if (!read) {
                // One unreadable matrix costs its own figure only: the error is passed on with the
                // page and the loop continues with the next component.
                errors.append(QStringLiteral("report: ") + read.error().toString());
                continue;
            }
            const Eigen::MatrixXf matrix = std::move(read).value();
            figure::CircularContent content;
            // The common labels are used only when their number equals the matrix size. Otherwise
            // the list starts empty and the loop below fills it with plain indices, so each node
            // has a label in any case.
            content.labels = matrix.rows() == mainLabels.size() ? mainLabels : QStringList();
            for (int k = int(content.labels.size()); k < matrix.rows(); ++k)
                content.labels.append(QString::number(k));
            // The networks must be one per node. If the numbers differ the figure is drawn
            // ungrouped rather than with groups on the wrong nodes.
            content.networks = grouping.networks.size() == content.labels.size() ? grouping.networks : QStringList();
            // Walks the cells above the diagonal, so each edge is taken once with i below j. Zero
            // marks a pair that is not in the component.
            for (int j = 1; j < matrix.cols(); ++j)
                for (int i = 0; i < j; ++i)
                    if (matrix(i, j) != 0)
                        content.edges.push_back({i, j, double(matrix(i, j))});
            const QString contrast = contrastOf(key);
            const bool f = isF.value(contrast);
            content.valueName = f ? QStringLiteral("F") : QStringLiteral("t");
            // Starting at the threshold keeps the scale from shrinking below it, and also gives a
            // usable range when the component has no edges. With threshold 3 and values -4.2 and
            // 3.5 the result is 4.2.
            double largest = threshold;
            for (const figure::Edge &e : content.edges)
                largest = std::max(largest, std::abs(e.value));
            // The scale is set here instead of being left to the figure. For t it is symmetric,
            // for example -4.2 to 4.2, so that zero sits in the middle of the diverging colours; F
            // has no sign and runs from 0.
            content.hasScale = true;
            content.scale = {f ? figure::ColourScale::Kind::Sequential : figure::ColourScale::Kind::Diverging, f ? 0.0 : -largest,
                          largest,
                          contrast.isEmpty() ? QStringLiteral("t (%1 minus %2)").arg(groupNames.value(0), groupNames.value(1))
                                             : QStringLiteral("%1 of the contrast %2").arg(content.valueName, contrast)};
            // Gives each node 18 units of the circumference, within limits: 100 nodes need 1800 /
            // 6.28, about 286; 40 nodes would get 115 and are raised to 150; 200 would get 573 and
            // are held at 300.
            content.radius = std::clamp(18.0 * content.labels.size() / (2 * M_PI), 150.0, 300.0);
            const QString number = row.value(components.column(QStringLiteral("component")));
            content.title = QStringLiteral("%1: component %2, %3 edges, p = %4")
                             .arg(key, number, row.value(components.column(QStringLiteral("edges"))),
                                  row.value(components.column(QStringLiteral("p"))));
            const figure::CircularFigure drawn = figure::circularFigure(content);
            QByteArray csv = figure::csvRow({QStringLiteral("i"), QStringLiteral("j"), QStringLiteral("node_i"), QStringLiteral("node_j"),
                                             QStringLiteral("network_i"), QStringLiteral("network_j"), content.valueName, QStringLiteral("p"), QStringLiteral("q")});
            QVector<QStringList> edgeRows;
            // Asks for the edges kept under the same content settings as the figure, so the CSV
            // lists what is drawn.
            const std::vector<figure::Edge> kept = figure::keptEdges(content);
            for (const figure::Edge &e : kept) {
                // An edge without a row in edges.csv gives an empty list, and value() then leaves
                // its statistic, p and q blank.
                const QStringList found = edgeRow.value(key + QLatin1Char('|') + QString::number(e.i) + QLatin1Char('|') + QString::number(e.j));
                csv += figure::csvRow({QString::number(e.i), QString::number(e.j), content.labels.at(e.i), content.labels.at(e.j),
                                       content.networks.value(e.i), content.networks.value(e.j), found.value(eT), found.value(eP), found.value(eQ)});
                // The page table stops after 25 edges to stay readable, while the CSV beside the
                // figure receives every kept edge.
                if (edgeRows.size() < 25)
                    edgeRows.append({html::escaped(content.labels.at(e.i)), html::escaped(content.labels.at(e.j)), found.value(eT),
                                     found.value(eP), found.value(eQ)});
            }
            // The component number is part of the name because one segment can have several
            // significant components, each with files of its own.
            const QString name = QStringLiteral("component_%1_%2")
                                     .arg(contrast.isEmpty() ? safeName(key)
                                                             : safeName(contrast) + QLatin1Char('_') + safeName(segmentOfKey(key)),
                                          number);
            items.append(folder.add(name, drawn.figure, csv,
                                    QStringLiteral("Direction %1; the edges of %2 with their statistic, p and q from edges.csv.")
                                        .arg(html::escaped(row.value(components.column(QStringLiteral("direction")))), html::escaped(row.value(cMatrix))),
                                    {{row.value(cMatrix), toOutput(matrixFile)}}));
            tables += QStringLiteral("<h3>%1, component %2: the %3 strongest edges</h3>\n").arg(html::escaped(key), number).arg(edgeRows.size())
                      + html::table({QStringLiteral("node i"), QStringLiteral("node j"), content.valueName, QStringLiteral("p"), QStringLiteral("q")}, edgeRows);
        }
        if (items.isEmpty())
            body += note(QStringLiteral("No component is significant in any segment."));
        else
            body += QStringLiteral("<h3>Significant components</h3>\n") + figures(items) + tables;

        // Compares numbers, not text: as text "1e-05" would come after "0.04". Sorting before the
        // cut below is what makes the 200 rows shown those with the smallest q.
        std::sort(significantRows.begin(), significantRows.end(), [&](const QStringList &a, const QStringList &b) {
            return cellNumber(a.value(fQ)) < cellNumber(b.value(fQ));
        });
        body += QStringLiteral("<h3>Feature tests with q below %1</h3>\n").arg(html::number(record.value(QLatin1String("fdr_q")).toDouble(0.05)));
        if (significantRows.isEmpty()) {
            body += note(QStringLiteral("None of the %1 tests.").arg(features.rows.size()));
        } else {
            QVector<QStringList> rows;
            // mid() returns at most 200 rows and fewer when there are fewer; a note gives the full
            // number when some were cut.
            for (const QStringList &row : significantRows.mid(0, 200)) {
                QStringList cells;
                for (const QString &cell : row)
                    cells.append(html::escaped(cell));
                rows.append(cells);
            }
            QStringList header;
            for (const QString &h : features.header)
                header.append(html::escaped(h));
            body += html::table(header, rows);
            if (significantRows.size() > 200)
                body += note(QStringLiteral("The 200 of %1 with the smallest q.").arg(significantRows.size()));
        }
        body += note(QStringLiteral("From %1: %2 tests, q after Benjamini and Hochberg.").arg(html::link(toOutput(featuresFile), QStringLiteral("features.csv"))).arg(features.rows.size()));
        return html::section(QStringLiteral("statistics"), QStringLiteral("Group statistics"), body);
    }

    QString qualityControl()
    {
        // Collects up to three independent parts: motion per subject, temporal SNR and QC-FC. Each
        // adds to body only if its tables exist, and the section is made only if something was
        // added.
        QString body;
        // Per subject: mean FD and censoring.
        const QString subjectsFile = qualityfiles::studySubjects();
        CsvTable table;
        QString error;
        if (QFileInfo(batch::studyFile(results, subjectsFile)).isFile()) {
            if (!readCsv(batch::studyFile(results, subjectsFile), &table, &error)) {
                body += QStringLiteral("<p class=\"warn\">%1</p>\n").arg(html::escaped(error));
            } else {
                QStringList items;
                // Each pair is a column of the table and the title of its chart. A column the
                // table lacks is skipped, so an older or shorter table still shows the other chart
                // and the full table.
                for (const auto &[column, label] : {std::pair{"mean_fd", "mean framewise displacement, mm"},
                                                    std::pair{"censored_share", "share of volumes censored"}}) {
                    const int c = table.column(QLatin1String(column)), s = table.column(QStringLiteral("subject"));
                    if (c < 0 || s < 0)
                        continue;
                    figure::ChartContent chart;
                    chart.title = QLatin1String(label);
                    chart.yLabel = QLatin1String(label);
                    figure::Series series;
                    series.kind = figure::Series::Kind::Bars;
                    // Row r becomes bar r, with the subject's name as its category, so x, y and
                    // the categories stay in step. at() is in range here because readCsv has
                    // checked the row widths.
                    for (int r = 0; r < table.rows.size(); ++r) {
                        chart.categories.append(table.rows.at(r).at(s));
                        series.x.push_back(r);
                        series.y.push_back(cellNumber(table.rows.at(r).at(c)));
                    }
                    chart.series.push_back(series);
                    // Gives 16 units to a bar within 240 to 900: 30 subjects get 480, 10 would get
                    // 160 and are raised to 240.
                    chart.plotWidth = std::clamp(16.0 * chart.categories.size(), 240.0, 900.0);
                    // No CSV is written for the chart, since it shows a column of an existing
                    // file; the caption links to that file instead.
                    items.append(folder.add(QStringLiteral("qc_%1").arg(QLatin1String(column)), figure::chartFigure(chart), QByteArray(),
                                            QStringLiteral("Per subject."), {{subjectsFile, toOutput(subjectsFile)}}));
                }
                QVector<QStringList> rows;
                for (const QStringList &row : qAsConst(table.rows)) {
                    QStringList cells;
                    for (const QString &cell : row)
                        cells.append(html::escaped(cell));
                    rows.append(cells);
                }
                QStringList header;
                for (const QString &h : table.header)
                    header.append(html::escaped(h));
                body += QStringLiteral("<h3>Motion and censoring per subject</h3>\n") + figures(items)
                        + QStringLiteral("<details><summary>The table (%1)</summary>\n%2</details>\n")
                              .arg(html::link(toOutput(subjectsFile), subjectsFile), html::table(header, rows));
            }
        }

        // Temporal SNR per region across subjects, from each subject's table.
        {
            // Filled subject after subject, each adding one value per region in the same order;
            // the loop that fills the heatmap relies on this layout.
            std::vector<double> values;
            QStringList names, regions;
            for (const ReportSubject &subject : results.subjects) {
                const QString file = subjectFile(results, subject, qualityfiles::regions());
                CsvTable regionTable;
                // The checks run from left to right, so a table is opened only for a present
                // subject whose file exists. One that cannot be read leaves its subject out of the
                // figure.
                if (!subject.present || !QFileInfo(file).isFile() || !readCsv(file, &regionTable, &error))
                    continue;
                const int node = regionTable.column(QStringLiteral("region")), tsnr = regionTable.column(QStringLiteral("tsnr"));
                if (node < 0 || tsnr < 0)
                    continue;
                QStringList these;
                for (const QStringList &row : qAsConst(regionTable.rows))
                    these.append(row.at(node));
                // The first usable table fixes the regions and their order. Tables with other
                // regions are passed over, because a row of the heatmap must mean one region for
                // all the columns.
                if (regions.isEmpty())
                    regions = these;
                if (these != regions)
                    continue;
                names.append(subject.name);
                for (const QStringList &row : qAsConst(regionTable.rows))
                    values.push_back(cellNumber(row.at(tsnr)));
            }
            if (!names.isEmpty()) {
                figure::HeatmapContent content;
                content.title = QStringLiteral("Temporal SNR per region and subject");
                content.rows = int(regions.size());
                content.columns = int(names.size());
                // Turns the values from subject by subject into row by row. With 3 regions and 2
                // subjects, region 1 of subject 1 moves from 1 * 3 + 1 = 4 to 1 * 2 + 1 = 3.
                content.values.resize(size_t(content.rows) * size_t(content.columns));
                for (int s = 0; s < content.columns; ++s)
                    for (int r = 0; r < content.rows; ++r)
                        content.values[size_t(r) * size_t(content.columns) + size_t(s)] = values[size_t(s) * size_t(content.rows) + size_t(r)];
                content.rowLabels = regions;
                content.columnLabels = names;
                // Asks for the grouping of these very regions, which need not be the page's common
                // set, since they are taken from the quality tables.
                const NodeGrouping grouping = context.grouping(regions);
                content.rowGroups = grouping.networks;
                content.scale = figure::ColourScale::forValues(content.values, QStringLiteral("tSNR"));
                // There is at least one column here, as names is not empty. 60 subjects give cells
                // 8 wide; 10 would give 48 and are held at 24.
                content.cellWidth = std::clamp(480.0 / content.columns, 4.0, 24.0);
                content.cellHeight = std::clamp(360.0 / content.rows, 1.5, 12.0);
                const figure::HeatmapFigure drawn = figure::heatmapFigure(content);
                body += QStringLiteral("<h3>Temporal SNR</h3>\n")
                        + figures({folder.add(QStringLiteral("qc_tsnr"), drawn.figure, figure::heatmapCsv(content, drawn),
                                              QStringLiteral("Before denoising, from each subject's %1.").arg(qualityfiles::regions()), {})});
            }
        }

        // QC-FC: each edge's correlation across subjects with mean FD.
        const QString qcfcFile = qualityfiles::studyQcFc();
        if (QFileInfo(batch::studyFile(results, qcfcFile)).isFile()) {
            CsvTable qcfc;
            if (!readCsv(batch::studyFile(results, qcfcFile), &qcfc, &error)) {
                body += QStringLiteral("<p class=\"warn\">%1</p>\n").arg(html::escaped(error));
            } else {
                QStringList items;
                QVector<QStringList> summary;
                // The same figures as the summary table on the page, which prints at most 4
                // significant digits; the CSV uses the figure library's own number format.
                QByteArray summaryCsv = figure::csvRow({QStringLiteral("stage"), QStringLiteral("median_qcfc"), QStringLiteral("median_abs_qcfc"),
                                                        QStringLiteral("share_p_below_0.05"), QStringLiteral("r_with_distance"), QStringLiteral("edges")});
                figure::ChartContent histogram;
                histogram.title = QStringLiteral("QC-FC: edges by their correlation with mean FD");
                histogram.xLabel = QStringLiteral("QC-FC (Pearson r across subjects)");
                histogram.yLabel = QStringLiteral("edges");
                figure::ChartContent distance;
                distance.title = QStringLiteral("QC-FC against the distance between regions");
                distance.xLabel = QStringLiteral("distance between region centroids, mm");
                distance.yLabel = QStringLiteral("QC-FC");
                distance.zeroLine = true;
                // The distance column is optional. Without it the distances below are NaN, the
                // correlation with distance is NaN too, and the distance figure is not written.
                const int d = qcfc.column(QStringLiteral("distance_mm"));
                int colour = 0;
                // Each entry names a stage and its r and p columns. A stage without its r column
                // is skipped; a missing p column only leaves the share undefined.
                for (const auto &[stage, rColumn, pColumn] :
                     {std::tuple{"before denoising", "qcfc_before", "p_before"}, std::tuple{"after denoising", "qcfc_after", "p_after"}}) {
                    const int rc = qcfc.column(QLatin1String(rColumn)), pc = qcfc.column(QLatin1String(pColumn));
                    if (rc < 0)
                        continue;
                    // r and dist get one entry per row, NaN included, so they stay aligned for the
                    // correlation and the scatter plot. The edge count in the summary is therefore
                    // the number of rows, not of finite values.
                    std::vector<double> r, absolute, dist;
                    int below = 0, tested = 0;
                    for (const QStringList &row : qAsConst(qcfc.rows)) {
                        r.push_back(cellNumber(row.at(rc)));
                        // Kept beside r because the two medians answer different questions: for
                        // -0.3, -0.2, 0.2 and 0.3 the median is 0, while that of the absolute
                        // values is 0.25.
                        absolute.push_back(std::abs(r.back()));
                        dist.push_back(d >= 0 ? cellNumber(row.at(d)) : NAN);
                        // Only edges with a finite p enter the share, above and below the line: 3
                        // of 60 tested edges under 0.05 give 0.05 however many rows have no p.
                        // With none tested the share is NaN.
                        if (pc >= 0 && std::isfinite(cellNumber(row.at(pc)))) {
                            ++tested;
                            below += cellNumber(row.at(pc)) < 0.05;
                        }
                    }
                    const double share = tested > 0 ? double(below) / tested : NAN;
                    const double withDistance = pearson(dist, r);
                    summary.append({QLatin1String(stage), html::number(median(r), 4), html::number(median(absolute), 4), html::number(share, 4),
                                    html::number(withDistance, 4), QString::number(r.size())});
                    summaryCsv += figure::csvRow({QLatin1String(stage), figure::csvNumber(median(r)), figure::csvNumber(median(absolute)),
                                                  figure::csvNumber(share), figure::csvNumber(withDistance), QString::number(r.size())});
                    constexpr int Bins = 40;
                    figure::Series bars;
                    bars.name = QLatin1String(stage);
                    bars.kind = figure::Series::Kind::Bars;
                    bars.colour = colour;
                    std::vector<int> counts(Bins, 0);
                    // Maps r from -1..1 to bins 0..39: 0.12 gives 1.12 / 2 * 40 = 22.4, so bin 22.
                    // r = 1 would give 40 and is clamped into the last bin; NaN is skipped because
                    // its conversion to an integer is undefined.
                    for (const double v : r)
                        if (std::isfinite(v))
                            ++counts[size_t(std::clamp(int((v + 1) / 2 * Bins), 0, Bins - 1))];
                    for (int b = 0; b < Bins; ++b) {
                        bars.x.push_back(b);
                        bars.y.push_back(counts[size_t(b)]);
                    }
                    histogram.series.push_back(bars);
                    figure::Series points;
                    points.name = QLatin1String(stage);
                    points.kind = figure::Series::Kind::Points;
                    // The colour advances only after both series of the stage have taken it, so a
                    // stage has the same colour in the histogram and in the scatter plot.
                    points.colour = colour++;
                    points.x = dist;
                    points.y = r;
                    distance.series.push_back(points);
                }
                // Labels the bars with the centres of their bins: the first is -1 + 0.5 * 0.05 =
                // -0.975, the last 0.975. The 40 here must equal Bins, which is local to the loop
                // above; otherwise bars and labels would not match.
                for (int b = 0; b < 40; ++b)
                    histogram.categories.append(figure::formatNumber(-1 + (b + 0.5) * 2.0 / 40, 2));
                items.append(folder.add(QStringLiteral("qcfc_histogram"), figure::chartFigure(histogram), figure::chartCsv(histogram),
                                        QStringLiteral("40 bins of width 0.05 from -1 to 1."), {{qcfcFile, toOutput(qcfcFile)}}));
                if (d >= 0)
                    items.append(folder.add(QStringLiteral("qcfc_distance"), figure::chartFigure(distance), QByteArray(),
                                            QStringLiteral("One point per edge and stage."), {{qcfcFile, toOutput(qcfcFile)}}));
                // Written after the loop over the stages, when the CSV holds the row of each stage
                // found; the returned link goes into the note below.
                const QString summaryTable = folder.addTable(QStringLiteral("qcfc_summary"), summaryCsv);
                body += QStringLiteral("<h3>QC-FC</h3>\n")
                        + html::table({QStringLiteral("stage"), QStringLiteral("median QC-FC"), QStringLiteral("median |QC-FC|"),
                                       QStringLiteral("share of edges with p &lt; 0.05"), QStringLiteral("r with distance"), QStringLiteral("edges")},
                                      summary)
                        + note(QStringLiteral("Computed from %1 (%2).").arg(html::link(toOutput(qcfcFile), qcfcFile), html::link(summaryTable, QStringLiteral("qcfc_summary.csv"))))
                        + figures(items);
            }
        }
        return body.isEmpty() ? QString() : html::section(QStringLiteral("quality"), QStringLiteral("Quality control"), body);
    }
};

} // namespace

Page studyPage(const ReportContext &context, const QVector<ConditionMeans> &means)
{
    // One builder serves all the sections, because they share its figure folder and error list.
    // studyFile, subjects, regions and meanMatrices return bare content that is wrapped here; the
    // other three return a whole section or an empty string.
    StudyPage builder(context, means);
    QString body;
    body += html::section(QStringLiteral("study"), QStringLiteral("Study"), builder.studyFile());
    body += html::section(QStringLiteral("subjects"), QStringLiteral("Subjects"), builder.subjects());
    body += builder.qualityControl();
    body += html::section(QStringLiteral("regions"), QStringLiteral("Regions and networks"), builder.regions());
    body += html::section(QStringLiteral("means"), QStringLiteral("Mean connectivity"), builder.meanMatrices());
    body += builder.distances();
    body += builder.groupStatistics();
    QString navigation;
    // Looks for the opening tag of each section in the finished body, so the navigation links only
    // to sections that exist. The list must hold the ids used above, in page order, and the search
    // text must match the tag that html::section writes.
    for (const char *anchor : {"study", "subjects", "quality", "regions", "means", "distances", "statistics"})
        if (body.contains(QStringLiteral("<section id=\"%1\">").arg(QLatin1String(anchor))))
            navigation += QStringLiteral("<a href=\"#%1\">%1</a> ").arg(QLatin1String(anchor));
    Page page;
    page.html = html::page(QStringLiteral("Study report: %1").arg(QFileInfo(context.results->study->path).fileName()), navigation, body,
                           pageFooter(context));
    // Read after the section methods have run, since they are what fills both the error lists and
    // the byte count.
    page.errors = builder.errors + builder.folder.errors();
    page.bytes = builder.folder.bytesWritten();
    return page;
}

} // namespace batch

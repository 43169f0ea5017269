// The study report through the batch tool: its pages and figures, that every
// link of a page leads to a file and every derived number to its data, the
// sections that appear with their files, the formats asked for, and what
// stands in its way.

#include "batchfixture.h"

#include "tools/batch/reportinputs.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <numeric>

using namespace batchfixture;

namespace {

// Every href and src of a page that is not an anchor.
QStringList pageLinks(const QString &page)
{
    QStringList links;
    // The first character of the value may be neither a quote nor #, so empty values and links
    // such as #study are left out. The capture holds the value as the page spells it.
    static const QRegularExpression attribute(QStringLiteral("(?:href|src)=\"([^\"#][^\"]*)\""));
    auto it = attribute.globalMatch(QString::fromUtf8(readBytes(page)));
    // Percent escapes are decoded first and &amp; second, so that the result reads as a file path
    // the tests can look up: a%20b.svg becomes "a b.svg". Other HTML entities stay as they are.
    while (it.hasNext())
        links.append(QUrl::fromPercentEncoding(it.next().captured(1).toUtf8()).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    return links;
}

// A whole table with its header put back as row 0, so data row k stands at index k and a table of
// n data rows has size n + 1. A table that cannot be read comes back empty, which differs from a
// table with a header alone, of size 1.
QVector<QStringList> csvTable(const QString &path)
{
    batch::CsvTable table;
    QString error;
    if (!batch::readCsv(path, &table, &error))
        return {};
    QVector<QStringList> rows{table.header};
    rows += table.rows;
    return rows;
}

// Pearson's correlation from the sums of centred products; the factor 1/n cancels between
// numerator and denominator. Both vectors must be of the same length and not empty. If either is
// constant the result is 0/0, a NaN, and a caller's check of the form |a - b| < eps then fails.
double pearson(const std::vector<double> &x, const std::vector<double> &y)
{
    const double n = double(x.size());
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n, my = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        sxy += (x[k] - mx) * (y[k] - my);
        sxx += (x[k] - mx) * (x[k] - mx);
        syy += (y[k] - my) * (y[k] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

} // namespace

// The tests share one temporary folder: Qt Test calls initTestCase first, which writes subjects s1
// to s4, study.json and a finished run in out(). Later tests read these but put their own results,
// and their variants of the study, under other names, because a change to study.json or out()
// would reach the tests after it. The folder goes with the object.
class TestBatchReport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString studyPath() const { return dir.filePath("study.json"); }
    QString out() const { return dir.filePath("out"); }

    // Writes the study the tests start from, over the subject files that initTestCase puts in the
    // same folder. A key in extra replaces the whole default value of that name, not parts of it:
    // a "group_statistics" object there would drop the default permutations and threshold unless
    // it repeats them.
    void writeStudy(const QJsonObject &extra = {})
    {
        QJsonArray subjects;
        for (int s = 0; s < 4; ++s) {
            QJsonObject entry = subjectEntry(QStringLiteral("s%1").arg(s + 1));
            // Two subjects a group: s1 and s2 are patients, s3 and s4 controls. The expected mean
            // of the patients in derivedDataAgreeWithTheOutputs relies on this split.
            entry.insert("group", s < 2 ? "patients" : "controls");
            subjects.append(entry);
        }
        // With the protocol in use the intervals are named after its conditions, Rest, Task, Rest,
        // which is where file names such as connectivity_1_Task.csv in the later tests come from.
        QJsonObject study{{"subjects", subjects},
                          {"use_protocol", true},
                          {"features", QJsonArray{"degree", "global_efficiency"}},
                          {"group", QJsonObject{{"distance", "spectral_euclidean"}}},
                          {"group_statistics", QJsonObject{{"permutations", 50}, {"threshold", 1.0}}}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            study.insert(it.key(), it.value());
        QVERIFY(writeJson(studyPath(), study));
    }

private slots:
    // Qt Test skips the test functions if this one fails, so they may take the four subjects, the
    // study and the complete run for granted.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        for (int s = 0; s < 4; ++s) {
            SubjectFiles files;
            files.phase = s;
            QVERIFY(writeSubject(dir.path(), QStringLiteral("s%1").arg(s + 1), files));
        }
        writeStudy();
        const ToolRun run = runTool({"run", studyPath(), out()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
        // A plain run writes the report too and says so on a single line; everyLinkLeadsToAFile
        // reads that report without asking for one itself.
        QVERIFY2(run.lines.filter(QStringLiteral("report: ")).size() == 1, qPrintable(run.all()));
    }

    // Every link of every page leads to a file: the figures, their data and the output files they name.
    void everyLinkLeadsToAFile()
    {
        const QString report = out() + "/report/";
        QStringList pages{report + "index.html"};
        for (int s = 1; s <= 4; ++s)
            pages.append(report + QStringLiteral("subjects/s%1.html").arg(s));
        // These count links, not distinct files: a figure linked twice counts twice.
        int images = 0, data = 0, outputs = 0;
        for (const QString &page : pages) {
            QVERIFY2(QFileInfo(page).isFile(), qPrintable(page));
            const QString html = QString::fromUtf8(readBytes(page));
            QVERIFY(!html.contains(QStringLiteral("<script")));
            for (const QString &link : pageLinks(page)) {
                // An absolute URL would tie the page to a network; with relative links the output
                // folder can be opened from disk or moved as a whole.
                QVERIFY2(!link.contains(QStringLiteral("://")), qPrintable(link));
                // A link counts from the folder of its own page, not from the report's root. From
                // report/subjects/s1.html, ../../s1/subject.json would resolve to
                // out/s1/subject.json; cleanPath folds the ".." parts so that the prefix tests
                // below can tell the report's own files from the run's outputs.
                const QString target = QDir::cleanPath(QFileInfo(page).absolutePath() + QLatin1Char('/') + link);
                QVERIFY2(QFileInfo(target).isFile(), qPrintable(page + ": " + link));
                images += link.endsWith(QStringLiteral(".svg"));
                // A CSV inside the report is the data of a figure; a target outside the report is
                // an output file of the run. cleanPath also drops the trailing slash of report,
                // giving both sides the same form.
                data += target.startsWith(QDir::cleanPath(report)) && link.endsWith(QStringLiteral(".csv"));
                outputs += !target.startsWith(QDir::cleanPath(report));
            }
        }
        // Lower bounds, since the loop above would also pass on pages without a single link.
        QVERIFY(images > 20 && data > 5 && outputs > 20);
        // Each subject page shows its inputs with the hashes of subject.json.
        const QJsonObject record = readJson(out() + "/s1/subject.json");
        const QString page = QString::fromUtf8(readBytes(report + "subjects/s1.html"));
        for (const QJsonValue &input : record.value("inputs").toObject())
            QVERIFY(page.contains(input.toObject().value("sha256").toString()));
        // The sections of both pages, each once.
        for (const char *id : {"inputs", "settings", "warnings", "timeseries", "matrices", "edges", "features"})
            QCOMPARE(page.count(QStringLiteral("<section id=\"%1\">").arg(QLatin1String(id))), 1);
        const QString index = QString::fromUtf8(readBytes(report + "index.html"));
        for (const char *id : {"study", "subjects", "regions", "means", "distances", "statistics"})
            QCOMPARE(index.count(QStringLiteral("<section id=\"%1\">").arg(QLatin1String(id))), 1);
        // The plain study has no quality-control files, so its index has no such section;
        // qualitySectionsFollowTheirFiles tests the opposite case.
        QVERIFY(!index.contains(QStringLiteral("<section id=\"quality\">")));
    }

    // The derived figures' data agree with the output files they come from.
    void derivedDataAgreeWithTheOutputs()
    {
        // The mean Rest matrix of the patients: each subject's mean over its Rest intervals, then the subjects.
        const QVector<QStringList> mean = csvTable(out() + "/report/study/mean_group_patients_Rest.csv");
        // A header and one row for each of the four regions.
        QVERIFY(mean.size() == 5);
        // The first header cell stands above the row names, so the column names start at 1. The
        // report may list the regions in another order than the output matrices, whose order is
        // that of labels below.
        const QStringList order = mean.first().mid(1);
        const QStringList labels{"A", "B", "C", "D"};
        Eigen::MatrixXf expected = Eigen::MatrixXf::Zero(4, 4);
        // Two patients with two Rest intervals each, 0 and 2, make four matrices of weight 1/2 *
        // 1/2 = 0.25. The mean of the subjects' means equals the plain mean here because both have
        // the same number of Rest intervals.
        for (const char *subject : {"s1", "s2"})
            expected += 0.25f * (readMatrix(out() + QStringLiteral("/%1/connectivity_0_Rest.csv").arg(QLatin1String(subject)))
                                 + readMatrix(out() + QStringLiteral("/%1/connectivity_2_Rest.csv").arg(QLatin1String(subject))));
        for (int r = 1; r < mean.size(); ++r)
            for (int c = 1; c < mean.at(r).size(); ++c) {
                // Both indices are looked up by name, so the comparison holds for any order of
                // rows and columns. Column c of a row belongs to order.at(c - 1), as order has
                // lost the corner cell.
                const float want = expected(labels.indexOf(mean.at(r).at(0)), labels.indexOf(order.at(c - 1)));
                QVERIFY2(std::abs(mean.at(r).at(c).toFloat() - want) < 1e-6f, qPrintable(mean.at(r).join(',')));
            }

        // The subject's strongest edges of Task: the edges of its one Task matrix, strongest first.
        const Eigen::MatrixXf task = readMatrix(out() + "/s3/connectivity_1_Task.csv");
        const QVector<QStringList> edges = csvTable(out() + "/report/subjects/s3/edges_Task.csv");
        QCOMPARE(edges.first(), QStringList({"i", "j", "node_i", "node_j", "network_i", "network_j", "|r|"}));
        QCOMPARE(edges.size() - 1, 6); // every edge of 4 nodes is among the strongest 40
        // Infinity lets the first edge pass, whatever its strength.
        double previous = INFINITY;
        for (const QStringList &row : edges.mid(1)) {
            const double value = row.at(6).toDouble();
            // Columns 0 and 1 are indices from 0 into the output matrix, in the matrix's own
            // order. The value is narrowed to float because the matrix is read as float, and
            // QCOMPARE allows floats a small relative difference.
            QCOMPARE(float(value), task(row.at(0).toInt(), row.at(1).toInt()));
            // Strength is the absolute value, so a negative edge is ranked by its size; equal
            // neighbours are allowed.
            QVERIFY(std::abs(value) <= previous);
            previous = std::abs(value);
        }
    }

    void optionsAndFormats()
    {
        // --no-report leaves the report out; `report` writes it again, with the formats asked for.
        const QString other = dir.filePath("other");
        // The run goes to a folder of its own, so that out() keeps its report.
        ToolRun run = runTool({"run", studyPath(), other, "--no-report"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
        QVERIFY(!QFileInfo::exists(other + "/report"));
        run = runTool({"report", studyPath(), other, "--formats", "pdf,png", "--dpi", "100", "--strongest", "2"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
        const QString figure = other + "/report/subjects/s1/edges_Rest";
        QVERIFY(readBytes(figure + ".pdf").startsWith("%PDF-"));
        // The hex escape ends before P, which is no hex digit, so the literal is the byte 0x89
        // followed by "PNG", the start of the PNG signature.
        QVERIFY(readBytes(figure + ".png").startsWith("\x89PNG"));
        // --strongest 2 leaves two of the six edges, plus the header. The CSV is written beside
        // the figure although the formats name only pdf and png.
        QCOMPARE(csvTable(figure + ".csv").size(), 3);
        // The same files give the same report, byte for byte.
        const QMap<QString, QByteArray> first = tree(other + "/report");
        QVERIFY(runTool({"report", studyPath(), other, "--formats", "pdf,png", "--dpi", "100", "--strongest", "2"}).exitCode == 0);
        const QMap<QString, QByteArray> second = tree(other + "/report");
        QCOMPARE(first.keys(), second.keys());
        // PDF files can carry their time of creation, so they are held only to the same names,
        // through the keys compared above.
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            if (!it.key().endsWith(QStringLiteral(".pdf")))
                QVERIFY2(it.value() == second.value(it.key()), qPrintable(it.key()));

        // A command line the report cannot take.
        for (const QStringList &arguments : {QStringList{"report", studyPath(), other, "--formats", "jpeg"},
                                             QStringList{"report", studyPath(), other, "--dpi", "5000"},
                                             QStringList{"report", studyPath(), other, "--strongest", "-1"},
                                             QStringList{"report", studyPath(), other, "--threshold", "nan"},
                                             QStringList{"report", studyPath(), other, "--jobs", "2"}}) {
            // Exit code 2 stands for a command line or study that is refused, 1 for trouble with
            // the folders, as in the case of the folder that does not exist below.
            run = runTool(arguments);
            QVERIFY2(run.exitCode == 2, qPrintable(arguments.join(' ') + "\n" + run.all()));
        }
        run = runTool({"report", studyPath(), dir.filePath("never-run")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.all().contains(QStringLiteral("no such folder")), qPrintable(run.all()));
    }

    // The quality-control sections appear when their files stand in OUT.
    void qualitySectionsFollowTheirFiles()
    {
        // The run leaves the report out so that the quality-control files can be put in place by
        // hand first; the report then has known numbers to show.
        const QString qc = dir.filePath("qc");
        QVERIFY(runTool({"run", studyPath(), qc, "--no-report"}).exitCode == 0);
        QByteArray volumes = "volume,framewise_displacement,censored\n";
        // Volumes count from 1 and FD runs from 0 to 0.3 in steps of 0.05. Volumes 10, 20 and 30
        // are censored, the three marks looked for in the carpet plot below.
        for (int v = 1; v <= 30; ++v)
            volumes += QByteArray::number(v) + ',' + QByteArray::number(0.05 * (v % 7)) + ',' + (v % 10 == 0 ? "1" : "0") + '\n';
        QVERIFY(corvana::writeBytes(qc + "/s1/qc/volumes.csv", volumes));
        // Only s1 and s2 get a regions table, which is why s3 must end up without a tSNR figure.
        QVERIFY(corvana::writeBytes(qc + "/s1/qc/regions.csv", "index,region,tsnr\n0,\"A\",50\n1,\"B\",60\n2,\"C\",40\n3,\"D\",70\n"));
        QVERIFY(corvana::writeBytes(qc + "/s2/qc/regions.csv", "index,region,tsnr\n0,\"A\",55\n1,\"B\",65\n2,\"C\",45\n3,\"D\",75\n"));
        QVERIFY(corvana::writeBytes(qc + "/qc/subjects.csv",
                                    "subject,mean_fd,max_fd,censored,censored_share\ns1,0.15,0.3,3,0.1\n"
                                    "s2,0.1,0.2,0,0\ns3,0.2,0.5,4,0.13\ns4,0.05,0.1,0,0\n"));
        // The six edges of four regions. QC-FC before denoising falls by 0.1 for every 10 mm, a
        // straight line, so its dependence on distance comes out as exactly -1.
        QByteArray qcfc = "region_i,region_j,distance_mm,qcfc_before,p_before,qcfc_after,p_after\n";
        qcfc += "A,B,10,0.5,0.01,0.1,0.6\nA,C,20,0.4,0.02,0.0,0.9\nA,D,30,0.3,0.2,-0.1,0.7\n"
                "B,C,40,0.2,0.3,0.05,0.8\nB,D,50,0.1,0.5,0.02,0.95\nC,D,60,0.0,0.9,-0.02,0.96\n";
        QVERIFY(corvana::writeBytes(qc + "/qc/qcfc.csv", qcfc));
        const ToolRun run = runTool({"report", studyPath(), qc});
        QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
        const QString index = QString::fromUtf8(readBytes(qc + "/report/index.html"));
        QVERIFY(index.contains(QStringLiteral("<section id=\"quality\">")));
        for (const char *file : {"qc_mean_fd.svg", "qc_censored_share.svg", "qc_tsnr.svg", "qc_tsnr.csv",
                                 "qcfc_histogram.svg", "qcfc_histogram.csv", "qcfc_distance.svg", "qcfc_summary.csv"})
            QVERIFY2(QFileInfo(qc + "/report/study/" + QLatin1String(file)).isFile(), file);
        // Medians, shares and the distance dependence, computed from qc/qcfc.csv.
        const QVector<QStringList> summary = csvTable(qc + "/report/study/qcfc_summary.csv");
        // A header, then one row before denoising and one after.
        QCOMPARE(summary.size(), 3);
        // The values before denoising are 0 to 0.5 in steps of 0.1, so the median is (0.2 + 0.3) /
        // 2 = 0.25, and the same for their absolute values, none being negative. Two of six edges,
        // with p of 0.01 and 0.02, are significant: 0.333333333.
        QCOMPARE(summary.at(1).mid(0, 4), QStringList({"before denoising", "0.25", "0.25", "0.333333333"}));
        QCOMPARE(summary.at(1).at(4).toDouble(), -1.0);
        // The smallest p after denoising is 0.6, so no edge counts as significant.
        QCOMPARE(summary.at(2).at(3), QStringLiteral("0"));
        // The FD trace and the censored volumes over the carpet plot; tSNR per region.
        const QString carpet = QString::fromUtf8(readBytes(qc + "/report/subjects/s1/timeseries.svg"));
        QVERIFY(carpet.contains(QStringLiteral("framewise displacement")));
        // One title for each censored volume: 10, 20 and 30.
        QCOMPARE(carpet.count(QStringLiteral("<title>censored</title>")), 3);
        QVERIFY(QFileInfo(qc + "/report/subjects/s1/tsnr.svg").isFile());
        QVERIFY(!QFileInfo::exists(qc + "/report/subjects/s3/tsnr.svg"));

        // A table that does not fit is named on the page; the report is still written.
        QVERIFY(corvana::writeBytes(qc + "/s1/qc/volumes.csv", "volume,framewise_displacement\n1,0.1\n"));
        QVERIFY(corvana::writeBytes(qc + "/qc/qcfc.csv", "region_i,region_j\n\"A,B\n"));
        QVERIFY(runTool({"report", studyPath(), qc}).exitCode == 0);
        QVERIFY(readBytes(qc + "/report/subjects/s1.html").contains("expected a framewise_displacement column and one row per volume"));
        QVERIFY(readBytes(qc + "/report/index.html").contains("a quoted field does not end"));
    }

    // A denoised study writes its QC files, and the report shows them: the
    // files' figures against the confounds tables and the subjects' own
    // matrices, and the report's sections from them.
    void aDenoisedStudyShowsItsQuality()
    {
        const QString root = dir.filePath("denoised");
        constexpr int Subjects = 5, Volumes = 30;
        QJsonArray subjects;
        // FD as written to the confounds tables, by subject and volume, both from 0. It is kept to
        // work out the expected values, so it must match the text in the files.
        QVector<QVector<double>> fd(Subjects, QVector<double>(Volumes, 0));
        for (int s = 0; s < Subjects; ++s) {
            const QString name = QStringLiteral("d%1").arg(s + 1);
            SubjectFiles files;
            files.phase = s;
            QVERIFY(writeSubject(root, name, files));
            // fMRIPrep's first FD is n/a; subject s has a spike at volume 5 + 4s (from 1) for s >= 1.
            QByteArray table = "trans_x\tframewise_displacement\n";
            for (int t = 0; t < Volumes; ++t) {
                // The base runs from 0.05 to 0.25, below the threshold of 0.5, and the spike adds
                // 1.2. For d3, s = 2, the spike is at t = 12: 0.05 * (1 + 48 % 5) + 1.2 = 1.4. The
                // last spike, of s = 4, is at t = 20, well inside the 30 volumes.
                fd[s][t] = t == 0 ? 0 : 0.05 * (1 + (t * (s + 2)) % 5) + (s >= 1 && t == 4 + 4 * s ? 1.2 : 0);
                // 17 significant digits bring a double back unchanged, so the tool reads the very
                // numbers kept in fd.
                table += QByteArray::number(std::sin(0.3 * t + s), 'g', 17) + '\t'
                         + (t == 0 ? QByteArray("n/a") : QByteArray::number(fd[s][t], 'g', 17)) + '\n';
            }
            QVERIFY(corvana::writeBytes(root + '/' + name + "/confounds.tsv", table));
            QJsonObject entry = subjectEntry(name);
            entry.insert("confounds", name + "/confounds.tsv");
            subjects.append(entry);
        }
        const QString study = root + "/study.json";
        // The threshold of 0.5 catches the spikes alone, and censor_after 1 takes the volume after
        // each as well: two censored volumes for d2 to d5 and none for d1.
        QVERIFY(writeJson(study, QJsonObject{{"subjects", subjects},
                                             {"mst", false},
                                             {"denoise", QJsonObject{{"confounds", QJsonArray{"trans_x"}},
                                                                     {"high_pass_hz", 0.03},
                                                                     {"fd_threshold", 0.5},
                                                                     {"censor_after", 1}}}}));
        const QString results = root + "/out";
        const ToolRun run = runTool({"run", study, results});
        QVERIFY2(run.exitCode == 0, qPrintable(run.all()));

        // Per subject: FD as the table gives it, the spike and the volume after it censored.
        const QVector<QStringList> volumes = csvTable(results + "/d3/qc/volumes.csv");
        QCOMPARE(volumes.size(), Volumes + 1);
        QCOMPARE(volumes.first().mid(0, 3), QStringList({"volume", "framewise_displacement", "censored"}));
        // Volume t, from 0, is row t + 1 below the header. The loop starts at 1 because the first
        // FD is n/a in the table.
        for (int t = 1; t < Volumes; ++t) {
            QVERIFY(std::abs(volumes.at(t + 1).at(1).toDouble() - fd[2][t]) < 1e-7);
            // The spike of d3 at t = 12 and the volume after it, which are volumes 13 and 14
            // counted from 1.
            QCOMPARE(volumes.at(t + 1).at(2), QString(t == 12 || t == 13 ? "1" : "0"));
        }
        QCOMPARE(csvTable(results + "/d1/qc/regions.csv").first().mid(0, 3), QStringList({"index", "region", "tsnr"}));

        // Per study: mean FD over volumes 2 to T; QC-FC of each edge, Pearson across
        // subjects of its correlation before denoising and mean FD.
        const QVector<QStringList> table = csvTable(results + "/qc/subjects.csv");
        QCOMPARE(table.size(), Subjects + 1);
        std::vector<double> meanFd(Subjects);
        for (int s = 0; s < Subjects; ++s) {
            // The first volume has no FD and is left out of both the sum and the count, which
            // gives 29 values. For d1 the mean is 4.45 / 29 = 0.153; the spike raises d2 to 5.65 /
            // 29 = 0.195. The means must differ between subjects, or the correlations below would
            // be undefined.
            meanFd[size_t(s)] = std::accumulate(fd[s].begin() + 1, fd[s].end(), 0.0) / (Volumes - 1);
            QCOMPARE(table.at(s + 1).at(0), QStringLiteral("d%1").arg(s + 1));
            QVERIFY(std::abs(table.at(s + 1).at(1).toDouble() - meanFd[size_t(s)]) < 1e-7);
            QCOMPARE(table.at(s + 1).at(3).toInt(), s == 0 ? 0 : 2);
        }
        const QVector<QStringList> qcfc = csvTable(results + "/qc/qcfc.csv");
        QCOMPARE(qcfc.first().mid(0, 4), QStringList({"region_i", "region_j", "distance_mm", "qcfc_before"}));
        QCOMPARE(qcfc.size(), 1 + 6);
        QVector<Eigen::MatrixXf> before;
        for (int s = 0; s < Subjects; ++s)
            before.append(readMatrix(results + QStringLiteral("/d%1/qc/fc_before.csv").arg(s + 1)));
        // The table lists the upper triangle row by row, A-B, A-C, A-D, B-C, B-D, C-D. row starts
        // past the header and moves on with j, not with i.
        int row = 1;
        for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j, ++row) {
                // One value per subject, in the same order as meanFd, as pearson pairs the two by
                // position.
                std::vector<double> edge;
                for (const Eigen::MatrixXf &m : qAsConst(before))
                    edge.push_back(m(i, j));
                QCOMPARE(qcfc.at(row).at(0), QString(QChar('A' + i)));
                QVERIFY2(std::abs(qcfc.at(row).at(3).toDouble() - pearson(edge, meanFd)) < 1e-6,
                         qPrintable(qcfc.at(row).join(',')));
                // The two regions of an edge are different ones, so their distance is above zero.
                QVERIFY(qcfc.at(row).at(2).toDouble() > 0);
            }
        }
        QVERIFY(readJson(results + "/study-results.json").value("qc").toObject().contains("after"));

        // The report's sections from these files.
        const QString index = QString::fromUtf8(readBytes(results + "/report/index.html"));
        QVERIFY(index.contains(QStringLiteral("<section id=\"quality\">")));
        for (const char *file : {"qc_mean_fd.svg", "qc_censored_share.svg", "qc_tsnr.svg", "qcfc_histogram.svg",
                                 "qcfc_distance.svg", "qcfc_summary.csv"})
            QVERIFY2(QFileInfo(results + "/report/study/" + QLatin1String(file)).isFile(), file);
        const QVector<QStringList> summary = csvTable(results + "/report/study/qcfc_summary.csv");
        QCOMPARE(summary.size(), 3);
        // The six edges of four regions, 4 * 3 / 2.
        QCOMPARE(summary.at(1).at(5), QStringLiteral("6"));
        const QString carpet = QString::fromUtf8(readBytes(results + "/report/subjects/d3/timeseries.svg"));
        QVERIFY(carpet.contains(QStringLiteral("framewise displacement")));
        // The two volumes that volumes.csv marks as censored for d3.
        QCOMPARE(carpet.count(QStringLiteral("<title>censored</title>")), 2);
        QVERIFY(QFileInfo(results + "/report/subjects/d3/tsnr.svg").isFile());
        for (const QString &page : {results + "/report/index.html", results + "/report/subjects/d3.html"}) {
            for (const QString &link : pageLinks(page))
                QVERIFY2(QFileInfo(QFileInfo(page).absolutePath() + '/' + link).isFile(), qPrintable(link));
        }
        // The subject's page links to the run's own table, not just to copies inside the report.
        QVERIFY(pageLinks(results + "/report/subjects/d3.html").filter("qc/volumes.csv").size() >= 1);
    }

    // What stands where the report goes is left as it is.
    void foreignReportFolderStaysPut()
    {
        const QString foreign = dir.filePath("foreign");
        // A run without a report gives complete results, so the folder planted next is the one
        // thing in the way.
        QVERIFY(runTool({"run", studyPath(), foreign, "--no-report"}).exitCode == 0);
        QVERIFY(QDir().mkpath(foreign + "/report"));
        QVERIFY(corvana::writeBytes(foreign + "/report/notes.txt", "mine"));
        ToolRun run = runTool({"report", studyPath(), foreign});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.all().contains(QStringLiteral("report: a folder the tool did not write")), qPrintable(run.all()));
        // The exit code alone would not show that the file survived the refusal.
        QCOMPARE(readBytes(foreign + "/report/notes.txt"), QByteArray("mine"));
        // A run refuses it before computing anything.
        run = runTool({"run", studyPath(), foreign});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(readBytes(foreign + "/report/notes.txt"), QByteArray("mine"));

        // The tool's own report with a file added is not the tool's to remove.
        const QString added = dir.filePath("added");
        QVERIFY(runTool({"run", studyPath(), added}).exitCode == 0);
        // The file lies one level down, so the check has to look through the report's subfolders;
        // the message gives the path relative to the report.
        QVERIFY(corvana::writeBytes(added + "/report/subjects/notes.txt", "mine"));
        run = runTool({"report", studyPath(), added});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.all().contains(QStringLiteral("holds subjects/notes.txt")), qPrintable(run.all()));

        // A subject may not be named after the report's folder.
        QJsonObject study = readJson(studyPath());
        QJsonArray subjects = study.value("subjects").toArray();
        QJsonObject renamed = subjects.at(0).toObject();
        // The capital letter matters: where file names ignore case, Report and report are the same
        // folder, so the name is refused in this spelling too.
        renamed.insert("name", "Report");
        subjects.replace(0, renamed);
        study.insert("subjects", subjects);
        QVERIFY(writeJson(dir.filePath("named.json"), study));
        run = runTool({"report", dir.filePath("named.json"), added});
        // The folder still holds the added file, which gave exit code 1 above. Code 2 shows that
        // the study's names are checked before the folder is.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.all().contains(QStringLiteral("is the name of a file the tool writes")), qPrintable(run.all()));
    }

    // Sliding windows without a protocol name each window its own condition:
    // the figures take all windows together instead of one per window.
    void manyWindowsMakeOneFigure()
    {
        const QString windows = dir.filePath("windows.json");
        QJsonObject study = readJson(studyPath());
        study.insert("use_protocol", false);
        study.insert("dynamic", QJsonObject{{"window", 5}, {"step", 2}});
        // Without groups the subjects form a single set, hence the all_subjects in the name of the
        // mean figure below.
        study.remove("group_statistics");
        study.remove("groups");
        QJsonArray subjects;
        for (const QJsonValue &subject : study.value("subjects").toArray()) {
            // JSON values are copied out, not referenced, so the changed entry goes into a new
            // array that then replaces the old one.
            QJsonObject entry = subject.toObject();
            entry.remove("group");
            subjects.append(entry);
        }
        study.insert("subjects", subjects);
        QVERIFY(writeJson(windows, study));
        const QString out = dir.filePath("windows");
        const ToolRun run = runTool({"run", windows, out});
        QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
        // Windows of 5 volumes start at 1, 3, 5 and so on up to 25: (30 - 5) / 2 + 1 = 13 in whole
        // numbers. The last covers volumes 25 to 29, and volume 30 falls in none.
        QCOMPARE(readJson(out + "/s1/subject.json").value("intervals").toArray().size(), 13);
        QVERIFY(QFileInfo(out + "/report/subjects/s1/edges_all_segments.svg").isFile());
        // Edges and means are drawn over all windows together, while each window keeps its own
        // matrix figure.
        QCOMPARE(QDir(out + "/report/subjects/s1").entryList({"edges_*.svg"}).size(), 1);
        QCOMPARE(QDir(out + "/report/subjects/s1").entryList({"matrix_*.svg"}).size(), 13);
        QCOMPARE(QDir(out + "/report/study").entryList({"mean_*.svg"}), QStringList{"mean_all_subjects_all_segments.svg"});
        // The carpet plot's band would name every window: it is left out.
        QVERIFY(!readBytes(out + "/report/subjects/s1/timeseries.svg").contains(">0_vols 1-5<"));
    }

    // A labels file's network column groups the nodes; one without it gives none.
    void networksFromLabels()
    {
        const QString with = dir.filePath("with.tsv"), without = dir.filePath("without.tsv");
        // V1 has a row with an empty network. The lookup below gives an empty string whether V1 is
        // missing from the map or stored without a network, so the test accepts both.
        QVERIFY(corvana::writeBytes(with, "index\tname\tnetwork\n1\tL-M1\tSomatomotor\n2\tPCC\tDefault\n3\tV1\t\n"));
        QVERIFY(corvana::writeBytes(without, "index\tname\n1\tL-M1\n"));
        QString why;
        const QHash<QString, QString> networks = batch::networksOfLabels(with, &why);
        QCOMPARE(networks.value("L-M1"), QStringLiteral("Somatomotor"));
        QCOMPARE(networks.value("PCC"), QStringLiteral("Default"));
        QCOMPARE(networks.value("V1"), QString());
        QVERIFY(why.isEmpty());
        QVERIFY(batch::networksOfLabels(without, &why).isEmpty());
        // The row is one field short of its header. Such a file gives no networks at all, not even
        // those of its readable rows, and the message names the file.
        QVERIFY(corvana::writeBytes(with, "index\tname\tnetwork\n1\tL-M1\n"));
        QVERIFY(batch::networksOfLabels(with, &why).isEmpty());
        QVERIFY2(why.contains(with), qPrintable(why));
    }
};

// A main with a QCoreApplication in place of a GUI application, so the test runs without a
// display. The moc output is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestBatchReport)
#include "tst_batch_report.moc"

// The study file's features beyond the node-wise ones and its density sweep:
// each output file holds the graph library's values on the stored matrix.
#include "batchfixture.h"
#include "tools/batch/studyfile.h"

#include <tessela/density.h>
#include <tessela/features.h>
#include <tessela/modules.h>
#include <tessela/nullmodels.h>
#include <tessela/richclub.h>

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace batchfixture;

namespace {

// Builds a CSV row as text: the label, then the values through the library's own formatter. Rows
// compared with it must match character for character, so no tolerance applies. An empty vector
// gives the label alone.
QStringList texts(const QString &first, const Eigen::VectorXf &values)
{
    QStringList row{first};
    for (Eigen::Index i = 0; i < values.size(); ++i)
        row.append(QString::fromStdString(tessela::csv::formatValue(values(i))));
    return row;
}

} // namespace

// The tests write a study into a temporary folder, mostly run the tool on it, and compare the
// files it leaves with direct library calls. The expected values start from the connectivity file
// the tool wrote, so the synthetic signals themselves never need to be known here.
class TestBatchGraphFeatures : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row finds
    // the output of an earlier one. That matters where existing results would be skipped.
    void init();
    void featuresOfEveryKind();
    void densitySweep();
    void densityErrors_data();
    void densityErrors();
    void groupTestsOfEveryKind();
    void featureParameters_data();
    void featureParameters();
    void parametersAndSkipExisting();
    void featureParameterErrors_data();
    void featureParameterErrors();
    void slowFeaturesNamedBeforeTheyRun_data();
    void slowFeaturesNamedBeforeTheyRun();

private:
    // Valid only once init() has run, since dir is null until then.
    QString studyPath() const { return dir->filePath(QStringLiteral("study.json")); }
    QString out() const { return dir->filePath(QStringLiteral("out")); }
    // Gives a study of the one subject s1 without the mst output; keys in extra are added or take
    // the place of these.
    QJsonObject studyWith(const QJsonObject &extra) const;
    // Eight regions of one voxel each: enough for modules and randomisations to differ.
    bool writeEightRegions() const;

    // Owns the folder of the current test. Replacing it in init() deletes the previous folder with
    // everything in it.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestBatchGraphFeatures::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // A default subject of four regions. Tests that need another shape write s1 again under the
    // same name before they run the tool.
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s1"), SubjectFiles()));
}

QJsonObject TestBatchGraphFeatures::studyWith(const QJsonObject &extra) const
{
    QJsonObject study{{"subjects", QJsonArray{subjectEntry(QStringLiteral("s1"))}}, {"mst", false}};
    // insert() replaces a key that is already there, so an extra holding "subjects" swaps out the
    // default list. The "in a subject" error row relies on this.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        study.insert(it.key(), it.value());
    return study;
}

// Overwrites the s1 that init() wrote, so it has to come before the run. It returns the result
// instead of using QVERIFY, because that macro leaves the function with a plain return and fits
// only void functions.
bool TestBatchGraphFeatures::writeEightRegions() const
{
    SubjectFiles files;
    files.regions = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
    // One name per region, in the order of the regions above.
    files.regionNames = QStringList{"A", "B", "C", "D", "E", "F", "G", "H"};
    return writeSubject(dir->path(), QStringLiteral("s1"), files);
}

// A value of the graph, a few named ones, per degree level and per node.
void TestBatchGraphFeatures::featuresOfEveryKind()
{
    // The five randomisations are not the default, so the small-world and normalised rich-club
    // values expected below have to be computed with five as well.
    QVERIFY(writeJson(studyPath(), studyWith({{"features", QJsonArray{"modularity", "small_world", "rich_club",
                                                                       "rich_club_weighted", "module",
                                                                       "rich_club_normalised", "betweenness_centrality"}},
                                              {"feature_parameters", QJsonObject{{"randomisations", 5}}}})));
    const ToolRun run = runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QDir s1(out() + "/s1");
    const Eigen::MatrixXf m = readMatrix(s1.filePath("connectivity.csv"));

    // A feature with a single value per graph gives a header and one row, labelled "run" for the
    // whole recording. Constant(1, ...) only wraps the number as a vector for texts().
    QCOMPARE(csvRows(s1.filePath("features/modularity.csv")),
             (QList<QStringList>{{"interval", "modularity"},
                                 texts("run", Eigen::VectorXf::Constant(1, tessela::modules::detect(m).modularity))}));

    // Only the randomisations are set; the other options stay at the library's defaults, as in the
    // study.
    tessela::nullmodels::SmallWorldOptions five;
    five.randomisations = 5;
    const tessela::nullmodels::SmallWorld w = tessela::nullmodels::small_world(m, five);
    // The order here must follow the column names in the header compared below. Eigen's comma
    // initialiser also needs exactly nine values for this vector.
    Eigen::VectorXf indices(9);
    indices << w.clustering, w.pathLength, w.randomClustering, w.randomPathLength, w.latticeClustering,
        w.normalisedClustering, w.normalisedPathLength, w.sigma, w.omega;
    QCOMPARE(csvRows(s1.filePath("features/small_world.csv")),
             (QList<QStringList>{{"interval", "C", "L", "C_rand", "L_rand", "C_latt", "gamma", "lambda", "sigma", "omega"},
                                 texts("run", indices)}));

    // Rich-club files are turned round: a row per degree level, counted from 0, and a column per
    // interval. Level k therefore stands in row 1 + k, after the header.
    for (const bool weighted : {false, true}) {
        const Eigen::VectorXf club = tessela::rich_club(m, weighted);
        const QList<QStringList> rows =
            csvRows(s1.filePath(weighted ? "features/rich_club_weighted.csv" : "features/rich_club.csv"));
        // Checked before any row is read, because first() and at() must not be used beyond the end
        // of a list.
        QCOMPARE(rows.size(), 1 + int(club.size()));
        QCOMPARE(rows.first(), (QStringList{"level", "run"}));
        for (Eigen::Index k = 0; k < club.size(); ++k)
            QCOMPARE(rows.at(1 + int(k)), texts(QString::number(k), club.segment(k, 1)));
    }

    // The normalised club against the randomisations the study asks for.
    const Eigen::VectorXf normalised = tessela::rich_club_normalised(m, false, 5, 0);
    const QList<QStringList> levels = csvRows(s1.filePath("features/rich_club_normalised.csv"));
    QCOMPARE(levels.size(), 1 + int(normalised.size()));
    for (Eigen::Index k = 0; k < normalised.size(); ++k)
        QCOMPARE(levels.at(1 + int(k)), texts(QString::number(k), normalised.segment(k, 1)));
    const Eigen::VectorXf betweenness = tessela::betweenness_centrality(m);
    // The first cell of a row names the node. mid(1) drops it on both sides, so only the values
    // are compared and the empty label passed to texts() plays no part.
    const QList<QStringList> centrality = csvRows(s1.filePath("features/betweenness_centrality.csv"));
    QCOMPARE(centrality.size(), 1 + int(betweenness.size()));
    for (int node = 0; node < int(betweenness.size()); ++node)
        QCOMPARE(centrality.at(1 + node).mid(1), texts(QString(), betweenness.segment(node, 1)).mid(1));

    const Eigen::VectorXi module = tessela::modules::detect(m).module;
    const QList<QStringList> modules = csvRows(s1.filePath("features/module.csv"));
    // A header and the four nodes of the default subject.
    QCOMPARE(modules.size(), 5);
    // The file counts modules from 1 while the library counts from 0: a node in the library's
    // module 0 is written as 1. The numbers are plain integers, so they do not go through texts().
    for (int node = 0; node < 4; ++node)
        QCOMPARE(modules.at(1 + node).at(1), QString::number(module(node) + 1));

    const QJsonObject record = readJson(out() + "/study-results.json");
    const QJsonObject outputs =
        record.value("subjects").toArray().first().toObject().value("outputs").toObject();
    QCOMPARE(outputs.value("features").toObject().value("small_world").toString(),
             QStringLiteral("features/small_world.csv"));
    // No sweep was asked for, so the key is absent and not merely empty.
    QVERIFY(!outputs.contains("densities"));
}

// Every sweepable feature at every density, the area under each curve, all
// recorded; the per-level rich club is left out of the sweep.
void TestBatchGraphFeatures::densitySweep()
{
    // The upper end belongs to the sweep. In doubles 0.2 + 0.2 + 0.2 comes out just above 0.6, so
    // a plain comparison with "to" would lose the last density and its row.
    QVERIFY(writeJson(studyPath(), studyWith({{"features", QJsonArray{"degree", "global_efficiency", "rich_club"}},
                                              {"densities", QJsonObject{{"from", 0.2}, {"to", 0.6}, {"step", 0.2}}}})));
    const ToolRun run = runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QDir s1(out() + "/s1");
    const Eigen::MatrixXf m = readMatrix(s1.filePath("connectivity.csv"));

    // 4 nodes, 6 possible edges: 1, 2 and 4 strongest kept.
    const std::vector<double> densities{0.2, 0.4, 0.6};
    // The edge count is rounded to the nearest whole number: 6 * 0.2 = 1.2 keeps 1, 6 * 0.4 = 2.4
    // keeps 2 and 6 * 0.6 = 3.6 keeps 4.
    const int edges[] = {1, 2, 4};
    const QStringList densityTexts{"0.2", "0.4", "0.6"};
    const QList<QStringList> degree = csvRows(s1.filePath("features/degree_densities.csv"));
    // A header, three densities and the row of areas.
    QCOMPARE(degree.size(), 1 + 3 + 1);
    QCOMPARE(degree.first(), (QStringList{"interval", "density", "A", "B", "C", "D"}));
    Eigen::MatrixXf curves(3, 4);
    for (int k = 0; k < 3; ++k) {
        const Eigen::MatrixXf kept = tessela::density::proportional_threshold(m, densities[size_t(k)]);
        // Every edge adds one to the degree of both its ends, so the degrees sum to 2, 4 and 8.
        // This confirms the edge counts before the curves are built on them.
        QCOMPARE(int(tessela::degree(kept).sum()), 2 * edges[k]);
        curves.row(k) = tessela::degree(kept).transpose();
        QCOMPARE(degree.at(1 + k), QStringList{"run"} + texts(densityTexts.at(k), curves.row(k).transpose()));
    }
    // Trapezoids over steps of 0.2.
    const Eigen::VectorXf area = (0.1f * (curves.row(0) + 2 * curves.row(1) + curves.row(2))).transpose();
    // A node of degrees 0, 1 and 2 has the area 0.1 * (0 + 2 * 1 + 2) = 0.4. The areas are
    // compared as numbers within 1e-5, since summing floats in another order may change the last
    // digits of the text.
    const QStringList aucRow = degree.at(4);
    QCOMPARE(aucRow.mid(0, 2), (QStringList{"run", "auc"}));
    for (int node = 0; node < 4; ++node)
        QVERIFY2(std::abs(aucRow.at(2 + node).toFloat() - area(node)) < 1e-5f, qPrintable(aucRow.join(',')));

    const QList<QStringList> efficiency = csvRows(s1.filePath("features/global_efficiency_densities.csv"));
    QCOMPARE(efficiency.first(), (QStringList{"interval", "density", "global_efficiency"}));
    // The same five rows as for the degree, with one value column instead of one per node.
    QCOMPARE(efficiency.size(), 5);
    QVERIFY(!QFileInfo::exists(s1.filePath("features/rich_club_densities.csv")));

    const QJsonObject subject = readJson(out() + "/study-results.json").value("subjects").toArray().first().toObject();
    // The whole object is compared, so an entry for the rich club would fail here too.
    QCOMPARE(subject.value("outputs").toObject().value("densities").toObject(),
             (QJsonObject{{"degree", "features/degree_densities.csv"},
                          {"global_efficiency", "features/global_efficiency_densities.csv"}}));
    QCOMPARE(subject.value("settings").toObject().value("densities").toObject(),
             (QJsonObject{{"from", 0.2}, {"to", 0.6}, {"step", 0.2}}));

    // The record lets a second run skip the subject: its sweep files are part of it.
    const ToolRun again = runTool({"run", "--skip-existing", studyPath(), out()});
    QVERIFY2(again.exitCode == 0, qPrintable(again.all()));
}

void TestBatchGraphFeatures::densityErrors_data()
{
    QTest::addColumn<QJsonValue>("densities");
    // A fragment the joined error messages must contain, next to the name of the key.
    QTest::addColumn<QString>("mentions");
    QTest::newRow("not an object") << QJsonValue(0.1) << "expected an object";
    QTest::newRow("unknown key") << QJsonValue(QJsonObject{{"start", 0.1}}) << "\"start\"";
    QTest::newRow("a text") << QJsonValue(QJsonObject{{"step", "5%"}}) << "fraction";
    // 5, 40 and 5 are consistent with each other as percentages; what refuses them is the upper
    // limit of 1 for a fraction.
    QTest::newRow("percent, not fraction") << QJsonValue(QJsonObject{{"from", 5}, {"to", 40}, {"step", 5}}) << "<= 1";
    // The step is left out here, which is allowed: featureParameters() runs a sweep with only
    // "from" and "to".
    QTest::newRow("from above to") << QJsonValue(QJsonObject{{"from", 0.5}, {"to", 0.4}}) << "from";
    QTest::newRow("no step") << QJsonValue(QJsonObject{{"step", 0}}) << "step";
}

void TestBatchGraphFeatures::densityErrors()
{
    QFETCH(QJsonValue, densities);
    QFETCH(QString, mentions);
    // The feature itself is valid, so the errors can only come from the densities.
    QVERIFY(writeJson(studyPath(), studyWith({{"features", QJsonArray{"degree"}}, {"densities", densities}})));
    batch::Study parsed;
    QStringList errors;
    // Reads the study directly without starting a run; reading must fail and fill the error list.
    QVERIFY(!batch::readStudy(studyPath(), &parsed, &errors));
    QVERIFY2(errors.join('\n').contains("\"densities\"") && errors.join('\n').contains(mentions),
             qPrintable(errors.join('\n')));
}

// Between groups, each named value of the small-world indices is a test of
// the graph's family, each module feature per node one of its own family, and
// the per-level rich club, whose levels differ between subjects, is not tested.
void TestBatchGraphFeatures::groupTestsOfEveryKind()
{
    // Four subjects with a different phase each. The s1 from init() also lies in the folder but is
    // not listed in this study, so it takes no part.
    QJsonArray subjects;
    for (int s = 1; s <= 4; ++s) {
        const QString name = QStringLiteral("g%1").arg(s);
        SubjectFiles files;
        files.phase = s;
        QVERIFY(writeSubject(dir->path(), name, files));
        subjects.append(subjectEntry(name));
    }
    // The resolution is not the default, so that a group step falling back on the default would
    // show in the modularity comparison further down.
    const QJsonObject study{
        {"subjects", subjects},
        {"mst", false},
        {"features", QJsonArray{"modularity", "small_world", "rich_club", "participation_coefficient"}},
        {"feature_parameters", QJsonObject{{"resolution", 0.5}}},
        {"groups", QJsonObject{{"a", QJsonArray{"g1", "g2"}}, {"b", QJsonArray{"g3", "g4"}}}},
        {"group_statistics", QJsonObject{{"permutations", 99}}}};
    QVERIFY(writeJson(studyPath(), study));
    const ToolRun run = runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));

    // Rows are sorted by their fourth column, which is empty for a value of the whole graph. The
    // third column holds the feature's name and the fifth the difference between the groups.
    QStringList globals;
    QStringList perNode;
    const QList<QStringList> rows = csvRows(out() + "/group-statistics/features.csv");
    QVERIFY(rows.size() > 1);
    for (const QStringList &r : rows.mid(1)) {
        (r.at(3).isEmpty() ? globals : perNode).append(r.at(2));
        // The subjects' values reached the test (the difference is a number).
        if (r.at(2) == QLatin1String("modularity") || r.at(2) == QLatin1String("small_world:C"))
            QVERIFY2(!r.at(4).contains("nan"), qPrintable(r.join(',')));
    }
    QStringList expected{"modularity"};
    for (const char *name : {"C", "L", "C_rand", "L_rand", "C_latt", "gamma", "lambda", "sigma", "omega"})
        expected.append(QStringLiteral("small_world:") + QLatin1String(name));
    // Comparing complete lists fixes the order of the tests and also shows that no rich-club row
    // was written. The four regions give four rows of the participation coefficient.
    QCOMPARE(globals, expected);
    QCOMPARE(perNode, (QStringList{"participation_coefficient", "participation_coefficient",
                                   "participation_coefficient", "participation_coefficient"}));

    // The group step computes modularity with the study's resolution, as each
    // subject's own file holds it.
    double ownDifference = 0;
    // Rebuilds the difference of the group means from the subjects' files: g1 and g2 count +1/2,
    // g3 and g4 count -1/2. Values of 0.4, 0.2, 0.1 and 0.1 would give 0.3 - 0.1 = 0.2.
    for (const char *name : {"g1", "g2", "g3", "g4"}) {
        const Eigen::MatrixXf g = readMatrix(out() + "/" + name + "/connectivity.csv");
        // value() gives an empty text for a missing row or cell, so a short file fails the
        // comparison below instead of stopping the program.
        const QString own = csvRows(out() + "/" + name + "/features/modularity.csv").value(1).value(1);
        tessela::FeatureParameters half;
        half.resolution = 0.5;
        const float library = tessela::findFeature("modularity")->compute(g, half)(0);
        QCOMPARE(own, QString::fromStdString(tessela::csv::formatValue(library)));
        ownDifference += (QLatin1String(name) < QLatin1String("g3") ? 1.0 : -1.0) * own.toDouble() / 2;
    }
    // The subjects' values were rounded when written as text, so the difference is compared with a
    // relative tolerance of 1e-5. The floor of 1e-3 keeps that tolerance at 1e-8 or more when the
    // groups hardly differ.
    for (const QStringList &r : rows) {
        if (r.at(2) == QLatin1String("modularity"))
            QVERIFY2(std::abs(r.at(4).toDouble() - ownDifference) <= 1e-5 * std::max(1e-3, std::abs(ownDifference)),
                     qPrintable(r.join(',')));
    }

    // The subjects' own small-world files hold the values the test compared.
    const Eigen::MatrixXf m = readMatrix(out() + "/g1/connectivity.csv");
    // With the label in column 0 and C in column 1, sigma is column 8. The study sets only the
    // resolution, so the library's default small-world options apply.
    const QList<QStringList> own = csvRows(out() + "/g1/features/small_world.csv");
    QCOMPARE(own.at(1).at(8), QString::fromStdString(tessela::csv::formatValue(tessela::nullmodels::small_world(m).sigma)));
}

namespace {

// The data row of a feature of the graph's file: the library's values on the matrix.
QStringList libraryRow(const char *key, const Eigen::MatrixXf &m, const tessela::FeatureParameters &p)
{
    // The key must name a feature the library knows, because the result of the lookup is used
    // unchecked.
    return texts("run", tessela::findFeature(key)->compute(m, p));
}

} // namespace

void TestBatchGraphFeatures::featureParameters_data()
{
    QTest::addColumn<QString>("feature");
    QTest::addColumn<QJsonObject>("given");
    // What the results file should keep of the given parameters: those the feature reads and whose
    // value is not the default.
    QTest::addColumn<QJsonObject>("recorded");
    QTest::newRow("resolution, modularity")
        << "modularity" << QJsonObject{{"resolution", 0.5}} << QJsonObject{{"resolution", 0.5}};
    QTest::newRow("seed, small world") << "small_world" << QJsonObject{{"seed", 7}} << QJsonObject{{"seed", 7}};
    QTest::newRow("randomisations, small world")
        << "small_world" << QJsonObject{{"randomisations", 5}} << QJsonObject{{"randomisations", 5}};
    // Modularity does not read the randomisations: nothing of them recorded.
    QTest::newRow("resolution and an unread one")
        << "modularity" << QJsonObject{{"resolution", 2.0}, {"randomisations", 5}} << QJsonObject{{"resolution", 2.0}};
    // These are the defaults, so nothing is recorded although all three keys are present.
    QTest::newRow("defaults written out")
        << "small_world" << QJsonObject{{"resolution", 1}, {"seed", 0}, {"randomisations", 100}} << QJsonObject();
}

// Each parameter reaches the features that read it, as the library computes
// them with it; the defaults give the output without the key.
void TestBatchGraphFeatures::featureParameters()
{
    QFETCH(QString, feature);
    QFETCH(QJsonObject, given);
    QFETCH(QJsonObject, recorded);
    QVERIFY(writeEightRegions());
    // The strongest edges of the whole run's matrix nest (a graph with a
    // single realisation of its degrees, whose randomisations are all alike);
    // those of the first interval at density 0.4 do not.
    QVERIFY(writeJson(studyPath(), studyWith({{"features", QJsonArray{feature}},
                                              {"use_protocol", true},
                                              {"densities", QJsonObject{{"from", 0.4}, {"to", 0.4}}},
                                              {"feature_parameters", given}})));
    const ToolRun run = runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QDir s1(out() + "/s1");
    const Eigen::MatrixXf m = readMatrix(s1.filePath("connectivity_0_Rest.csv"));
    QCOMPARE(m.rows(), 8);
    // Eight nodes have 28 possible edges; 0.4 * 28 = 11.2 keeps the 11 strongest.
    const Eigen::MatrixXf sparse = tessela::density::proportional_threshold(m, 0.4);

    tessela::FeatureParameters p;
    // A key missing from the row leaves the library's default in place. toInt() also returns its
    // default for a number beyond the range of int, so a row with a seed above 2147483647 would
    // need another conversion here.
    p.resolution = given.value("resolution").toDouble(p.resolution);
    p.seed = unsigned(given.value("seed").toInt(int(p.seed)));
    p.randomisations = given.value("randomisations").toInt(p.randomisations);
    const tessela::Feature *library = tessela::findFeature(feature.toStdString());
    // The values of the first interval, without its label.
    const auto valuesOf = [](const Eigen::VectorXf &v) { return texts(QString(), v).mid(1); };
    const QStringList whole = csvRows(s1.filePath("features/" + feature + ".csv")).value(1);
    QCOMPARE(whole.mid(1), valuesOf(library->compute(m, p)));
    // Swept rows hold the interval, then the density, then the values, hence mid(2) below where
    // the plain file needs mid(1).
    const QStringList swept = csvRows(s1.filePath("features/" + feature + "_densities.csv")).value(1);
    QCOMPARE(swept.value(1), QStringLiteral("0.4"));
    QCOMPARE(swept.mid(2), valuesOf(library->compute(sparse, p)));
    // The output must differ from the default one exactly when something is recorded. A new row
    // therefore needs a parameter that visibly changes the feature at density 0.4: seed 7 has to
    // give other values than seed 0.
    QCOMPARE(swept.mid(2) == valuesOf(library->compute(sparse, {})), recorded.isEmpty());

    const QJsonObject settings = readJson(out() + "/study-results.json")
                                     .value("subjects").toArray().first().toObject().value("settings").toObject();
    QCOMPARE(settings.value("feature_parameters").toObject(), recorded);
    // A missing key also reads as an empty object, so the line above cannot tell the two apart;
    // this one requires the key to be absent when nothing is recorded.
    QCOMPARE(settings.contains("feature_parameters"), !recorded.isEmpty());
}

// --skip-existing keeps a subject whose features would not change, and
// computes it again when a parameter one of its features reads changes.
void TestBatchGraphFeatures::parametersAndSkipExisting()
{
    QVERIFY(writeEightRegions());
    // Rewrites the study and runs it into the same output folder, so every call meets the results
    // of the one before. The order of the calls below is part of the test.
    const auto runWith = [&](const QJsonObject &parameters) {
        QJsonObject extra{{"features", QJsonArray{"modularity"}}};
        if (!parameters.isEmpty())
            extra.insert("feature_parameters", parameters);
        if (!writeJson(studyPath(), studyWith(extra)))
            return ToolRun();
        return runTool({"run", "--skip-existing", studyPath(), out()});
    };
    // Reads the file anew at each call, so it gives the state after the latest run.
    const auto modularityRow = [&] { return csvRows(out() + "/s1/features/modularity.csv").value(1); };

    ToolRun run = runWith({});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QStringList atDefaults = modularityRow();
    // Parameters modularity does not read, or the default resolution, change nothing.
    for (const QJsonObject &same : {QJsonObject{{"seed", 0}, {"randomisations", 3}}, QJsonObject{{"resolution", 1}}}) {
        run = runWith(same);
        QVERIFY2(run.exitCode == 0 && run.all().contains("up to date, skipped"), qPrintable(run.all()));
    }
    run = runWith({{"resolution", 0.25}});
    QVERIFY2(run.exitCode == 0 && !run.all().contains("up to date, skipped"), qPrintable(run.all()));
    const Eigen::MatrixXf m = readMatrix(out() + "/s1/connectivity.csv");
    tessela::FeatureParameters p;
    p.resolution = 0.25;
    QCOMPARE(modularityRow(), libraryRow("modularity", m, p));
    // Shows that 0.25 really changes the values, so the row just compared cannot be left over from
    // the first run.
    QVERIFY(modularityRow() != atDefaults);
    // The recomputation must also have renewed the record, or the same parameters would be
    // computed again.
    run = runWith({{"resolution", 0.25}});
    QVERIFY2(run.exitCode == 0 && run.all().contains("up to date, skipped"), qPrintable(run.all()));
}

void TestBatchGraphFeatures::featureParameterErrors_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("mentions");
    // Puts a value under the key at the top level of the study, whatever its type, so that wrong
    // types can be tried too.
    const auto top = [](const QJsonValue &parameters) { return QJsonObject{{"feature_parameters", parameters}}; };
    QTest::newRow("not an object") << top(QJsonArray{1, 0, 100}) << "\"feature_parameters\": expected an object";
    QTest::newRow("unknown key") << top(QJsonObject{{"gamma", 1}}) << "\"feature_parameters\": unknown key \"gamma\"";
    QTest::newRow("resolution 0") << top(QJsonObject{{"resolution", 0}})
                                  << "\"feature_parameters\".\"resolution\": expected";
    QTest::newRow("resolution as text") << top(QJsonObject{{"resolution", "1"}}) << "\"resolution\": expected";
    QTest::newRow("negative seed") << top(QJsonObject{{"seed", -1}})
                                   << "\"seed\": expected a whole number from 0 to 4294967295";
    // 4294967296 is 2^32, the first value out of range. Cut to 32 bits it would become 0, the
    // default seed, and pass unnoticed.
    QTest::newRow("seed beyond 32 bits") << top(QJsonObject{{"seed", 4294967296.0}})
                                         << "\"seed\": expected a whole number";
    QTest::newRow("fractional seed") << top(QJsonObject{{"seed", 1.5}}) << "\"seed\": expected a whole number";
    QTest::newRow("no randomisations") << top(QJsonObject{{"randomisations", 0}})
                                       << "\"randomisations\": expected a whole number from 1 to 100000";
    // One above the largest count accepted.
    QTest::newRow("too many randomisations") << top(QJsonObject{{"randomisations", 100001}}) << "\"randomisations\"";
    // Even an empty object is refused inside a subject, since the key is known only at the top
    // level. This row replaces the study's default subject list.
    QJsonObject subject = subjectEntry(QStringLiteral("s1"));
    subject.insert("feature_parameters", QJsonObject());
    QTest::newRow("in a subject") << QJsonObject{{"subjects", QJsonArray{subject}}}
                                  << "subjects[0] (s1): unknown key \"feature_parameters\"";
}

// Refused before anything is computed, with a line naming the key.
void TestBatchGraphFeatures::featureParameterErrors()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QString, mentions);
    QJsonObject withFeatures = extra;
    // A valid feature that reads the resolution, so the refusal comes from the parameters and not
    // from a missing feature.
    withFeatures.insert("features", QJsonArray{"modularity"});
    QVERIFY(writeJson(studyPath(), studyWith(withFeatures)));
    const ToolRun run = runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode != 0 && run.all().contains(mentions), qPrintable(run.all()));
    // No folder for the subject means the run stopped before it wrote any of its output.
    QVERIFY(!QFileInfo::exists(out() + "/s1"));
}

void TestBatchGraphFeatures::slowFeaturesNamedBeforeTheyRun_data()
{
    QTest::addColumn<int>("randomisations");
    QTest::addColumn<bool>("warned");
    // small_world at 116 nodes: some 0.3 s a matrix with its default 100
    // randomisations, minutes with 100000.
    QTest::newRow("a feature of minutes") << 100000 << true;
    QTest::newRow("a feature of a second") << 100 << false;
}

// A feature that would take minutes is named on standard error before the
// subject computes it; one that would not is not named.
void TestBatchGraphFeatures::slowFeaturesNamedBeforeTheyRun()
{
    QFETCH(int, randomisations);
    QFETCH(bool, warned);
    SubjectFiles files;
    files.regions.clear();
    files.regionNames.clear();
    // The remainder keeps the voxel index below BoxX * BoxY; regions share voxels once the 116
    // exceed that product. Only the number of nodes matters to this test.
    for (int r = 0; r < 116; ++r) {
        files.regions.append(QVector<int>{r % (BoxX * BoxY)});
        files.regionNames.append(QStringLiteral("R%1").arg(r));
    }
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s1"), files));
    QVERIFY(writeJson(studyPath(), studyWith({{"features", QJsonArray{"small_world"}},
                                              {"feature_parameters", QJsonObject{{"randomisations", randomisations}}}})));
    // The process is driven directly because the test has to read its messages while it runs and
    // stop it early.
    QProcess process;
    // waitForReadyRead() waits on the current read channel, so without this it would not wake for
    // text on standard error.
    process.setReadChannel(QProcess::StandardError);
    process.start(toolPath(), {"run", studyPath(), out(), "--jobs", "1", "--no-report"});
    QVERIFY(process.waitForStarted());
    QString seen;
    const QString named = QStringLiteral("weftmap-batch: warning: s1: small_world on 116 nodes takes about ");
    // Stops at the warning, at the end of the process, or after 120 s without new text; the limit
    // holds for each wait, not for the whole loop. The collected text is searched because a line
    // may arrive in pieces.
    while (!seen.contains(named) && process.state() != QProcess::NotRunning && process.waitForReadyRead(120000))
        seen += QString::fromLocal8Bit(process.readAllStandardError());
    if (warned) {
        // Taken before kill(), after which the process is no longer running in either case. It
        // shows that the warning came while work was still to be done.
        const bool running = process.state() != QProcess::NotRunning;
        process.kill();
        process.waitForFinished();
        // The loop may have stopped in the middle of the line, whose end is checked below, so the
        // rest is read as well.
        seen += QString::fromLocal8Bit(process.readAllStandardError());
        const QStringList lines = seen.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const auto line = std::find_if(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.startsWith(named); });
        // Has to come before line is dereferenced, since the search may have found nothing.
        QVERIFY2(running && line != lines.cend(), qPrintable(seen));
        QVERIFY2(line->endsWith(QStringLiteral("a matrix (it grows as n^2.4; docs/feature-costs.md); leave it out of "
                                               "\"features\" for a faster run")),
                 qPrintable(*line));
        QVERIFY2(!seen.contains(QStringLiteral("s1: done")), qPrintable(seen));
    } else {
        // waitForFinished() returns false for a process that has already ended, so the state is
        // asked first.
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(120000));
        seen += QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && seen.contains(QStringLiteral("s1: done")), qPrintable(seen));
        // Looks for a shorter text than the full warning, so a warning about any feature or node
        // count would fail.
        QVERIFY2(!seen.contains(QStringLiteral("takes about")), qPrintable(seen));
    }
}

// Runs the tests with a core application only, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestBatchGraphFeatures)
#include "tst_batch_graphfeatures.moc"

// Linear models through the batch tool: two groups and the model of a group
// column give the same files, covariates and F contrasts from the BIDS
// participants table, designs within subjects over conditions and over
// visits, and the study file's model keys with their errors.

#include "groupstudy.h"

#include "tools/batch/studyfile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace batchfixture;
using namespace groupstudy;

namespace {

// Subject indices count from 0 and names from 1, padded to two digits: 0 gives sub-01 and 15 gives
// sub-16. The padding keeps text order and index order the same up to sub-99.
QString name(int s)
{
    return QStringLiteral("sub-%1").arg(s + 1, 2, 10, QLatin1Char('0'));
}

// True only if the file opens and takes every byte. An existing file is replaced, and the file is
// closed when the QFile goes out of scope.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// 8 patients (planted, even subjects) and 8 controls, whole run, with a
// participants table of their group, age and sex.
QJsonObject twoGroups(const QString &root)
{
    // The two lists name the members of each group, while the table says the same in its group
    // column. Both are filled from one flag in the loop, so the group study and the model study
    // cannot disagree about who belongs where.
    QJsonArray subjects, patients, controls;
    QByteArray table = "participant_id\tgroup\tage\tsex\n";
    for (int s = 0; s < 16; ++s) {
        // An even index is an odd name: patients are sub-01, sub-03 up to sub-15, controls sub-02
        // up to sub-16.
        const bool patient = s % 2 == 0;
        // Each subject gets a number of its own, 700 to 715, and only patients are planted. A
        // failure gives an empty object, which the callers test for before they run anything.
        if (!writeGeneratedSubject(root, name(s), 700 + unsigned(s), patient))
            return QJsonObject();
        subjects.append(subjectEntry(name(s)));
        (patient ? patients : controls).append(name(s));
        // Ages run from 23 to 52 without a repeat: index 4 gives 23 + 28 = 51, index 5 gives 23 +
        // 35 % 31 = 27. Every third subject is M, which makes three of the eight in either group.
        // Age and sex therefore hardly follow the group, and the group effect survives beside them
        // as covariates.
        table += name(s).toUtf8() + '\t' + (patient ? "patients" : "controls") + '\t'
                 + QByteArray::number(23 + (s * 7) % 31) + '\t' + (s % 3 == 0 ? "M" : "F") + '\n';
    }
    if (!writeText(QDir(root).filePath("participants.tsv"), table))
        return QJsonObject();
    // The contrast lists patients first, so the effect is patients minus controls. The seed is
    // fixed because one test compares the output of two runs byte for byte.
    return QJsonObject{{"subjects", subjects},
                       {"mst", false},
                       {"features", QJsonArray{"strength", "global_efficiency"}},
                       {"groups", QJsonObject{{"patients", patients}, {"controls", controls}}},
                       {"group_statistics", QJsonObject{{"permutations", 199}, {"seed", 5},
                                                        {"contrast", QJsonArray{"patients", "controls"}}}}};
}

// Turns a study of two groups into one of a model. The groups and the group contrast have to go,
// since the study reader refuses either beside a model, as two rows of modelKeys_data show.
// Permutations and seed stay, which keeps the two kinds of run comparable. The study is taken by
// value, so the caller's object is unchanged.
QJsonObject withModel(QJsonObject study, const QJsonObject &model)
{
    study.remove("groups");
    // This is a copy of the nested object; a change to it counts only once it is inserted into the
    // study again.
    QJsonObject parameters = study.value("group_statistics").toObject();
    parameters.remove("contrast");
    study.insert("group_statistics", parameters);
    study.insert("model", model);
    return study;
}

// Finds the record by contrast and segment together, because one contrast can have several
// segments. If there is no such pair the result is an empty object, from which nodesOfFirst gets
// an empty list.
QJsonObject segmentRecord(const QJsonObject &results, const QString &contrast, const QString &segment)
{
    for (const QJsonValue &value : results.value("group_statistics").toObject().value("segments").toArray()) {
        const QJsonObject record = value.toObject();
        if (record.value("contrast").toString() == contrast && record.value("segment").toString() == segment)
            return record;
    }
    return QJsonObject();
}

// Names the nodes of the first significant component, in the order of the file. With no component,
// first() gives an undefined value that converts to an empty object, so the list is empty and a
// comparison with PlantedNodes fails without a crash.
QStringList nodesOfFirst(const QJsonObject &segment)
{
    QStringList nodes;
    const QJsonArray found = segment.value("significant_components").toArray();
    for (const QJsonValue &node : found.first().toObject().value("nodes").toArray())
        nodes.append(node.toString());
    return nodes;
}

// The nodes expected in the component of a planted effect. QCOMPARE on string lists also compares
// the order, so the order here matters.
const QStringList PlantedNodes{"R0", "R1", "R2", "R3", "R4"};

// Writes the study as `file` in `folder` and runs the tool on it with `out` in the same folder.
// The study file has to lie there because the model names its participants table by a bare file
// name. Different names for file and output let one folder hold several runs.
ToolRun runStudy(const QString &folder, const QString &file, const QJsonObject &study, const QString &out)
{
    const QString path = QDir(folder).filePath(file);
    if (!writeJson(path, study))
        return ToolRun{};
    return runTool({"run", path, QDir(folder).filePath(out)});
}

} // namespace

// The slots share no state: each builds its study in a temporary folder of its own. Most run the
// whole tool on generated subjects and read its files back; modelKeys calls the study reader
// directly, once per row of modelKeys_data, and needs no subject data.
class TestBatchModel : public QObject
{
    Q_OBJECT

private slots:
    void aGroupColumnIsTheGroups();
    void covariatesAndFContrasts();
    void withinConditions();
    void withinVisits();
    void modelKeys_data();
    void modelKeys();
    void qcColumnWithoutQc();
};

// The same subjects as two groups and as the model of a group column: every
// file of the statistics alike, byte for byte.
void TestBatchModel::aGroupColumnIsTheGroups()
{
    QTemporaryDir dir;
    const QJsonObject groups = twoGroups(dir.path());
    QVERIFY(!groups.isEmpty());
    const ToolRun first = runStudy(dir.path(), "groups.json", groups, "groups");
    QVERIFY2(first.exitCode == 0, qPrintable(first.all()));
    // The design's columns are intercept and group[patients], which is 1 for patients and 0 for
    // controls. The weights 0 and 1 therefore test patients minus controls. The contrast must bear
    // the name the group study gives its own, because the name is part of file names and of rows.
    const QJsonObject model{{"participants", "participants.tsv"},
                            {"columns", QJsonArray{"group"}},
                            {"contrasts", QJsonObject{{"patients-controls", QJsonArray{0, 1}}}}};
    // Both runs read the same subjects in the same folder, so a difference between the outputs can
    // come only from the groups being written as a model.
    const ToolRun second = runStudy(dir.path(), "model.json", withModel(groups, model), "model");
    QVERIFY2(second.exitCode == 0, qPrintable(second.all()));
    const QMap<QString, QByteArray> a = tree(dir.filePath("groups/group-statistics"));
    // Two empty maps would compare equal, so this first makes sure that the statistics were
    // written at all.
    QVERIFY(a.contains("edges.csv") && a.contains("design.csv") && a.contains("components_patients-controls_run.svg"));
    QCOMPARE(tree(dir.filePath("model/group-statistics")), a);
    QVERIFY(a.value("design.csv").startsWith("subject,intercept,group[patients]\nsub-01,1,1\nsub-02,1,0\n"));

    const QJsonObject record = readJson(dir.filePath("model/study-results.json")).value("group_statistics").toObject();
    QCOMPARE(record.value("columns").toArray(), (QJsonArray{"intercept", "group[patients]"}));
    const QJsonObject contrast = record.value("contrasts").toArray().first().toObject();
    QCOMPARE(contrast.value("test").toString(), QString("t"));
    QCOMPARE(contrast.value("exchange").toString(), QString("permutations"));
    // One contrast row, and 16 subjects less 2 design columns, which leaves 14.
    QCOMPARE(contrast.value("degrees_of_freedom").toArray(), (QJsonArray{1, 14}));
    QVERIFY(record.value("reference").toString().contains("Winkler"));
    const QJsonObject table = record.value("participants").toObject();
    // The record keeps the path as the study gives it, not the absolute one, with a SHA-256 of 64
    // hexadecimal digits to tell which table was read.
    QCOMPARE(table.value("path").toString(), QString("participants.tsv"));
    QCOMPARE(table.value("sha256").toString().size(), 64);
    QCOMPARE(nodesOfFirst(segmentRecord(readJson(dir.filePath("groups/study-results.json")), "patients-controls", "run")),
             PlantedNodes);
}

// Age and sex beside the group, a t of each and an F of both: each contrast
// in every row, the group's component found beside the covariates.
void TestBatchModel::covariatesAndFContrasts()
{
    QTemporaryDir dir;
    const QJsonObject groups = twoGroups(dir.path());
    QVERIFY(!groups.isEmpty());
    // Weights follow the design's columns: intercept, group[patients], age, sex[M]. Sex has weight
    // 0 throughout, so it is adjusted for but not tested. One list of weights makes a t contrast;
    // a list of two lists makes an F contrast, which asks whether group or age has an effect.
    const QJsonObject model{
        {"participants", "participants.tsv"},
        {"formula", "group + age + sex"},
        {"contrasts", QJsonObject{{"group", QJsonArray{0, 1, 0, 0}},
                                  {"age", QJsonArray{0, 0, 1, 0}},
                                  {"group or age", QJsonArray{QJsonArray{0, 1, 0, 0}, QJsonArray{0, 0, 1, 0}}}}}};
    QJsonObject study = withModel(groups, model);
    QJsonObject parameters = study.value("group_statistics").toObject();
    // Only this key is added; the permutations and the seed that withModel kept remain. The record
    // is checked for it below.
    parameters.insert("component_size", "intensity");
    study.insert("group_statistics", parameters);
    const ToolRun run = runStudy(dir.path(), "study.json", study, "out");
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));

    const QList<QStringList> edges = csvRows(dir.filePath("out/group-statistics/edges.csv"));
    // Each unordered pair of regions is one edge; 10 regions, for example, would give 45.
    const int perContrast = Regions * (Regions - 1) / 2;
    QCOMPARE(edges.size(), 1 + 3 * perContrast);
    QCOMPARE(edges.at(1).at(0), QString("age")); // contrasts in the order of their names
    // Row 0 is the header and each contrast fills a block of perContrast rows. Age starts at row
    // 1, group follows it, and "group or age" starts after two full blocks.
    QCOMPARE(edges.at(1 + 2 * perContrast).at(0), QString("group or age"));
    const QJsonObject results = readJson(dir.filePath("out/study-results.json"));
    QCOMPARE(nodesOfFirst(segmentRecord(results, "group", "run")), PlantedNodes);
    // F takes the same threshold of 3, a lower bar than |t| > 3: its component holds the planted one.
    for (const QString &node : PlantedNodes)
        QVERIFY(nodesOfFirst(segmentRecord(results, "group or age", "run")).contains(node));
    // The planting follows the group alone, so age should bring out no component of its own.
    QVERIFY(segmentRecord(results, "age", "run").value("significant_components").toArray().isEmpty());
    const QJsonObject record = results.value("group_statistics").toObject();
    // A text column with two values becomes one column of 0 and 1, named after the value that
    // counts as 1. The other value, here controls and F, is the reference held by the intercept.
    QCOMPARE(record.value("columns").toArray(), (QJsonArray{"intercept", "group[patients]", "age", "sex[M]"}));
    QCOMPARE(record.value("component_size").toString(), QString("intensity"));
    for (const QJsonValue &value : record.value("contrasts").toArray()) {
        const QJsonObject contrast = value.toObject();
        QCOMPARE(contrast.value("test").toString(), contrast.value("name") == "group or age" ? QString("F") : QString("t"));
    }
    // The F component's direction, and each feature row's contrast.
    for (const QStringList &row : csvRows(dir.filePath("out/group-statistics/components.csv")).mid(1))
        QVERIFY(row.at(0) != "group or age" || row.at(3) == "positive");
    // Collects the contrasts met in the feature rows. The count of three after the loop shows that
    // every contrast has rows, so the check inside the loop was not passed over.
    QSet<QString> contrasts;
    for (const QStringList &row : csvRows(dir.filePath("out/group-statistics/features.csv")).mid(1)) {
        contrasts.insert(row.at(0));
        // The comparison of the two conditions works both ways: an F row must hold nan as its
        // estimate, and a t row must not.
        QVERIFY2((row.at(0) == "group or age") == (row.at(4) == "nan"), qPrintable(row.join(','))); // F has no estimate
    }
    QCOMPARE(contrasts.size(), 3);
    // The spaces of a contrast's name are kept in the file name.
    QVERIFY(QFileInfo(dir.filePath("out/group-statistics/components_group or age_run.svg")).isFile());
}

// Task against Rest within each of 8 subjects, all planted in Task: the paired t.
void TestBatchModel::withinConditions()
{
    QTemporaryDir dir;
    QJsonArray subjects;
    for (int s = 0; s < 8; ++s) {
        // Every subject is planted, so no difference between subjects can account for the result;
        // the effect lies between the intervals of one subject.
        QVERIFY(writeGeneratedSubject(dir.path(), name(s), 800 + unsigned(s), true));
        subjects.append(subjectEntry(name(s)));
    }
    // The model gives no contrasts. The order of the conditions sets the direction and the name:
    // Task first gives "Task-Rest".
    const QJsonObject study{{"subjects", subjects},
                            {"mst", false},
                            {"use_protocol", true},
                            {"features", QJsonArray{"strength"}},
                            {"model", QJsonObject{{"within", "condition"}, {"conditions", QJsonArray{"Task", "Rest"}}}},
                            {"group_statistics", QJsonObject{{"permutations", 199}}}};
    const ToolRun run = runStudy(dir.path(), "study.json", study, "out");
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QJsonObject results = readJson(dir.filePath("out/study-results.json"));
    // The comparison joins the intervals of a run, so its segment is called "conditions" and not
    // after a single interval.
    const QJsonObject segment = segmentRecord(results, "Task-Rest", "conditions");
    QCOMPARE(nodesOfFirst(segment), PlantedNodes);
    const QJsonObject record = results.value("group_statistics").toObject();
    // If the conditions did not differ, swapping them within a subject would only turn the sign of
    // that subject's difference. Eight subjects allow 2^8 = 256 sign patterns, more than the 199
    // asked for.
    QCOMPARE(record.value("contrasts").toArray().first().toObject().value("exchange").toString(), QString("sign_flips"));
    QCOMPARE(record.value("averaged").toObject().value("sub-01").toObject(), (QJsonObject{{"Task", 1}, {"Rest", 1}}));
    QVERIFY(record.value("averaging").toString().contains("segments left empty aside"));
    // A design within subjects has no table of columns to write.
    QVERIFY(!QFileInfo::exists(dir.filePath("out/group-statistics/design.csv")));
}

// Two visits of 10 participants named by BIDS entities, the second planted;
// a third visit the model does not name takes no part.
void TestBatchModel::withinVisits()
{
    QTemporaryDir dir;
    QJsonArray subjects;
    for (int p = 0; p < 10; ++p) {
        // Only the first participant has a third visit, which makes 3 + 9 x 2 = 21 runs in all.
        for (int visit = 1; visit <= (p == 0 ? 3 : 2); ++visit) {
            const QString visitName = QStringLiteral("sub-%1_ses-%2_task-motor").arg(p + 1, 2, 10, QLatin1Char('0')).arg(visit);
            // The number differs for every run: 901 to 903 for the first participant, 991 and 992
            // for the last. Only visit 2 is planted.
            QVERIFY(writeGeneratedSubject(dir.path(), visitName, 900 + unsigned(10 * p + visit), visit == 2));
            subjects.append(subjectEntry(visitName));
        }
    }
    // Visit 2 is named first, so the contrast is "2-1" and the planted effect is positive. Ten
    // participants allow 2^10 = 1024 sign patterns, just above the 999 asked for.
    const QJsonObject study{
        {"subjects", subjects},
        {"mst", false},
        {"model", QJsonObject{{"within", "ses"}, {"conditions", QJsonArray{"2", "1"}}}},
        {"group_statistics", QJsonObject{{"permutations", 999}, {"threshold", 6}}}};
    const ToolRun run = runStudy(dir.path(), "study.json", study, "out");
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QJsonObject results = readJson(dir.filePath("out/study-results.json"));
    const QJsonObject record = results.value("group_statistics").toObject();
    // The unit is the participant, not the run: 21 runs come down to 10 entries, each named by its
    // sub- entity alone.
    QCOMPARE(record.value("subjects").toArray().size(), 10);
    QCOMPARE(record.value("subjects").toArray().first().toString(), QString("sub-01"));
    // The first participant is the one with three visits; the third must not appear here.
    QCOMPARE(record.value("averaged").toObject().value("sub-01").toObject(), (QJsonObject{{"2", 1}, {"1", 1}}));
    QCOMPARE(nodesOfFirst(segmentRecord(results, "2-1", "run")), PlantedNodes);
}

// Each row changes one thing in an otherwise usable study, so the expected message can be traced
// to that change. The messages are compared whole, so a change of wording in the study reader has
// to be made here too.
void TestBatchModel::modelKeys_data()
{
    QTest::addColumn<QByteArray>("table");   // participants.tsv beside the study; empty: none
    QTest::addColumn<QJsonObject>("top");    // top-level keys added to four subjects s1 .. s4
    QTest::addColumn<QString>("error");      // the place and the message, "TABLE" for the table's path; empty: accepted

    const QByteArray table = "participant_id\tgroup\tage\tsex\n"
                             "s1\tpatients\t31\tF\ns2\tcontrols\t45\tM\ns3\tpatients\t28\tM\ns4\tcontrols\t52\tF\n";
    const auto model = [](const QJsonObject &keys) { return QJsonObject{{"model", keys}}; };
    const QJsonObject participants{{"participants", "participants.tsv"}};
    // Wraps the keys as a model that also names the participants table. Rows that need no table,
    // or must not name one, use model() directly.
    const auto with = [&](QJsonObject keys) {
        for (auto it = participants.constBegin(); it != participants.constEnd(); ++it)
            keys.insert(it.key(), it.value());
        return model(keys);
    };
    QTest::newRow("group and age") << table
                                   << with({{"columns", QJsonArray{"group", "age"}},
                                            {"contrasts", QJsonObject{{"age", QJsonArray{0, 0, 1}}}}})
                                   << "";
    // Without columns the design is the intercept alone, so the single weight 1 tests whether the
    // mean differs from zero.
    QTest::newRow("a one-sample test needs no table")
        << QByteArray() << model({{"contrasts", QJsonObject{{"mean", QJsonArray{1}}}}}) << "";
    QTest::newRow("a contrast of the wrong length")
        << table << with({{"columns", QJsonArray{"group", "age"}}, {"contrasts", QJsonObject{{"age", QJsonArray{0, 1}}}}})
        << "\"model\".\"contrasts\".\"age\": 2 weights for the 3 design columns intercept, group[patients], age";
    QTest::newRow("an F of rows of two lengths")
        << table << with({{"columns", QJsonArray{"age"}}, {"contrasts", QJsonObject{{"f", QJsonArray{QJsonArray{0, 1}, QJsonArray{1}}}}}})
        << "\"model\".\"contrasts\".\"f\": expected a list of numbers (a t contrast) or a list of equally long lists "
           "of numbers (an F contrast)";
    // The row of s4 becomes one of s5, so the table still has four rows; subjects are matched by
    // name and not by their number.
    QTest::newRow("a subject without a row")
        << QByteArray(table).replace("s4\tcontrols\t52\tF\n", "s5\tcontrols\t52\tF\n")
        << with({{"columns", QJsonArray{"age"}}, {"contrasts", QJsonObject{{"age", QJsonArray{0, 1}}}}})
        << "\"model\".\"participants\": TABLE: no row for the subject \"s4\" (no participant_id s4)";
    QTest::newRow("a column the table lacks")
        << table << with({{"columns", QJsonArray{"group", "weight"}}, {"contrasts", QJsonObject{{"w", QJsonArray{0, 0, 1}}}}})
        << "\"model\".\"columns\": TABLE line 1: no column weight; the columns are group, age, sex";
    QTest::newRow("a missing value")
        << QByteArray(table).replace("s3\tpatients\t28", "s3\tpatients\tn/a")
        << with({{"columns", QJsonArray{"age"}}, {"contrasts", QJsonObject{{"age", QJsonArray{0, 1}}}}})
        << "\"model\": TABLE line 4 (s3): no value of age (n/a); every subject taking part needs a value of each "
           "column the model reads";
    // Arm B is the intercept minus group[patients] in every row: 1 - 1 = 0 for s1 and 1 - 0 = 1
    // for s2. The fit could not divide the effect between such columns.
    QTest::newRow("a copy of a column")
        << QByteArray("participant_id\tgroup\tarm\ns1\tpatients\tA\ns2\tcontrols\tB\ns3\tpatients\tA\ns4\tcontrols\tB\n")
        << with({{"formula", "group + arm"}, {"contrasts", QJsonObject{{"g", QJsonArray{0, 1, 0}}}}})
        << "\"model\": TABLE: the design's columns are not independent: arm[B] is a combination of intercept and "
           "group[patients] for every subject taking part; leave one of them out";
    // Intercept, group[patients], age and sex[M] make four columns, which leaves 4 - 4 = 0 degrees
    // of freedom for the error.
    QTest::newRow("as many columns as subjects")
        << table << with({{"formula", "group + age + sex"}, {"contrasts", QJsonObject{{"g", QJsonArray{0, 1, 0, 0}}}}})
        << "\"model\": the design has 4 columns for 4 subjects; a fit needs more subjects than columns";
    QTest::newRow("no contrasts") << table << with({{"columns", QJsonArray{"age"}}})
                                  << "\"model\".\"contrasts\": expected {\"NAME\": [a weight per design column], ...}; "
                                     "the design's columns are intercept, age";
    // Both keys ask for the same column here, and the pair is refused even so.
    QTest::newRow("both columns and a formula")
        << table << with({{"columns", QJsonArray{"age"}}, {"formula", "age"}, {"contrasts", QJsonObject{{"a", QJsonArray{0, 1}}}}})
        << "\"model\": gives both \"formula\" and \"columns\"; give one";
    QTest::newRow("a table that is not one")
        << QByteArray("subject\tage\ns1\t3\n") << with({{"columns", QJsonArray{"age"}}, {"contrasts", QJsonObject{{"a", QJsonArray{0, 1}}}}})
        << "\"model\".\"participants\": TABLE: line 1: the first column is \"subject\"; a participants table begins "
           "with participant_id";
    QTest::newRow("groups as well")
        << table << QJsonObject{{"groups", QJsonObject{{"a", QJsonArray{"s1", "s2"}}, {"b", QJsonArray{"s3", "s4"}}}},
                                {"model", QJsonObject{{"contrasts", QJsonObject{{"m", QJsonArray{1}}}}}}}
        << "\"model\": the study also gives groups; a model with a group column (\"columns\": [\"group\"]) tests them "
           "as the groups do, so give one or the other";
    // The model alone would be accepted, so the message is due to the contrast of the group
    // statistics only.
    QTest::newRow("a group contrast beside a model")
        << table << QJsonObject{{"model", QJsonObject{{"contrasts", QJsonObject{{"m", QJsonArray{1}}}}}},
                                {"group_statistics", QJsonObject{{"contrast", QJsonArray{"a", "b"}}}}}
        << "\"group_statistics\".\"contrast\": names two groups; a model's contrasts are its own "
           "(\"model\".\"contrasts\")";
    QTest::newRow("within visits of names without them")
        << QByteArray() << model({{"within", "ses"}, {"conditions", QJsonArray{"1", "2"}}})
        << "\"model\".\"within\": \"s1\" has no ses- entity in its name; a design within subjects over ses reads it "
           "from there";
    // The study has no "use_protocol" key, so each subject gives one matrix and there are no
    // intervals to compare.
    QTest::newRow("within conditions of whole runs")
        << QByteArray() << model({{"within", "condition"}, {"conditions", QJsonArray{"Rest", "Task"}}})
        << "\"model\".\"within\": \"s1\" computes its whole run; conditions within subjects need one matrix per "
           "protocol interval (\"use_protocol\": true)";
    QTest::newRow("one condition") << QByteArray() << model({{"within", "condition"}, {"conditions", QJsonArray{"Rest"}}})
                                   << "\"model\".\"conditions\": expected the names of at least two conditions, each "
                                      "once, such as [\"Motor\", \"Rest\"]";
    QTest::newRow("a covariate within subjects")
        << table << model({{"within", "condition"}, {"conditions", QJsonArray{"Rest", "Task"}}, {"columns", QJsonArray{"age"}}})
        << "\"model\".\"columns\": belongs to a model between subjects; a model \"within\" subjects compares each "
           "participant's conditions";
    // Contrast names become parts of file names, where the slash turns into an underscore and case
    // is ignored, so "a/b" and "A_b" would share their files. QJsonObject sorts its keys with
    // capitals first; "a/b" therefore comes second and is the one reported.
    QTest::newRow("two contrasts of one file name")
        << table << with({{"columns", QJsonArray{"age"}}, {"contrasts", QJsonObject{{"a/b", QJsonArray{0, 1}}, {"A_b", QJsonArray{0, -1}}}}})
        << "\"model\".\"contrasts\".\"a/b\": gives the same file names as the contrast \"A_b\"";
    QTest::newRow("an unknown key") << table << with({{"colums", QJsonArray{"age"}}, {"contrasts", QJsonObject{{"m", QJsonArray{1}}}}})
                                    << "\"model\": unknown key \"colums\"; known are participants, columns, formula, "
                                       "intercept, categorical, contrasts, exchange, within, conditions";
}

// Reads the study in this process, without running the tool. No subject files are written, so an
// accepted row also shows that reading the study does not ask for them.
void TestBatchModel::modelKeys()
{
    QFETCH(QByteArray, table);
    QFETCH(QJsonObject, top);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString tablePath = dir.filePath("participants.tsv");
    // No file is made for an empty table, so such rows also show that their model does without
    // one.
    if (!table.isEmpty())
        QVERIFY(writeText(tablePath, table));
    QJsonObject study = top;
    study.insert("subjects", QJsonArray{subjectEntry("s1"), subjectEntry("s2"), subjectEntry("s3"), subjectEntry("s4")});
    const QString path = dir.filePath("study.json");
    QVERIFY(writeJson(path, study));
    batch::Study parsed;
    QStringList errors;
    batch::readStudy(path, &parsed, &errors);
    // Messages begin with the path of the study file, which changes with each temporary folder.
    // The table's path is left in place, to be matched by the one put in for TABLE below.
    for (QString &line : errors)
        line.remove(path + QStringLiteral(": "));
    if (error.isEmpty()) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n")));
        QVERIFY(parsed.statistics.requested && parsed.statistics.model.given);
        return;
    }
    error.replace("TABLE", tablePath);
    // One entry must equal the expected message in full; other errors may stand beside it.
    QVERIFY2(errors.contains(error), qPrintable(errors.join("\n")));
}

// A column of the subjects' QC (mean FD) where the subjects have none: the
// group step says which subject and what it lacks.
void TestBatchModel::qcColumnWithoutQc()
{
    QTemporaryDir dir;
    QJsonObject study = twoGroups(dir.path());
    QVERIFY(!study.isEmpty());
    // The participants table has no mean_fd, so the value has to come from the subjects' records.
    // This study asks for no denoising, and so those records have no such value.
    study = withModel(study, QJsonObject{{"participants", "participants.tsv"},
                                         {"columns", QJsonArray{"group", "mean_fd"}},
                                         {"contrasts", QJsonObject{{"fd", QJsonArray{0, 0, 1}}}}});
    const ToolRun run = runStudy(dir.path(), "study.json", study, "out");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.all().contains("error: group statistics: sub-01: its record has no QC value mean_fd (\"qc\": "
                                "{\"mean_fd\": ...} in subject.json); the model's column mean_fd comes from the "
                                "denoising's quality control"),
             qPrintable(run.all()));
    // The failed group step must leave no folder behind that could pass for a result.
    QVERIFY(!QFileInfo::exists(dir.filePath("out/group-statistics")));
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestBatchModel)
#include "tst_batch_model.moc"

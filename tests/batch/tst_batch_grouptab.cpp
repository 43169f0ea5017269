// The desktop's group statistics against weftmap-batch's on a two-group
// study: 8 patients with a planted Task network and 8 controls, computed
// through the main dialog and tested on its Group Analysis tab, give the
// tool's tables row for row and, on the tool's own matrices, the same
// numbers to the last bit; the significant component shows in the circular
// plot.

#include <QAbstractButton>

#include "groupstudy.h"
#include "support/maindialogfixture.h"

#include "dialog/componentplot.h"
#include "dialog/groupstatisticspanel.h"
#include "views/circular/circularplot.h"
#include "views/circular/circularplotwidget.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace batchfixture;
using namespace groupstudy;

// Qt Test calls initTestCase once, then init and cleanup around each test, so every test starts
// with a fresh dialog, which is closed again even after a failed check. tabEqualsTheTool runs the
// tool first and takes its files as the reference for what the dialog computes; toolsComparison
// builds a third route from the same files, the core called directly.
class TestBatchGroupTab : public QObject, private MainDialogFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(bindHost()); }
    void init() { QVERIFY(openDialog()); }
    void cleanup() { closeDialog(); }
    void tabEqualsTheTool();

private:
    // The batch tool's results of the study, in out.
    core::GroupComparison toolsComparison(const QString &out) const;
};

// The threshold stays at the core's default, as the test leaves the tab's threshold alone too.
// Permutations and seed must match the study's and those entered in the tab, or the p values would
// differ. QCOMPARE is not used here since it returns without a value, so a matrix that cannot be
// read shows up only in the comparison.
core::GroupComparison TestBatchGroupTab::toolsComparison(const QString &out) const
{
    core::GroupComparison comparison;
    comparison.groups = QStringList{"patients", "controls"};
    comparison.features = QStringList{"strength", "global_efficiency"};
    comparison.parameters.permutations = 199;
    comparison.parameters.seed = 7;
    for (int s = 0; s < 16; ++s) {
        core::GroupSubject subject;
        subject.name = subjectName(s);
        subject.group = s % 2;
        for (int r = 0; r < Regions; ++r)
            subject.nodeLabels.append(QStringLiteral("R%1").arg(r));
        // Segments and matrices are appended together, so equal indexes belong together.
        for (const QString segment : {"0_Rest", "1_Task"}) {
            subject.segments.append(segment);
            subject.matrices.append(
                readMatrix(QDir(out).filePath(subject.name + QStringLiteral("/connectivity_%1.csv").arg(segment))));
        }
        comparison.subjects.append(subject);
    }
    return comparison;
}

void TestBatchGroupTab::tabEqualsTheTool()
{
    QTemporaryDir root;
    QJsonObject study = generatedStudy(root.path(), 8, true, 100);
    QVERIFY(!study.isEmpty());
    study.insert("use_protocol", true);
    const QString studyPath = root.filePath("study.json");
    QVERIFY(writeJson(studyPath, study));
    const QString out = root.filePath("out");
    const ToolRun run = runTool({"run", studyPath, out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));

    // The same subjects through the dialog, in the study's order.
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(true);
    // One result per subject, computed in the study's order. The order matters twice: the list's
    // rows stand for the subjects below, and seeded permutations act on subjects by position.
    for (int s = 0; s < 16; ++s) {
        const QString folder = root.filePath(subjectName(s)) + QLatin1Char('/');
        addSubject(folder + "func.vtc", folder + "regions.voi", subjectName(s));
        selectProfile(subjectName(s));
        compute();
    }
    // One result holds both segments of a subject, so there are 16 and not 32.
    QCOMPARE(results().size(), 16);

    // Patients are the study's even subjects, controls the odd ones.
    auto *list = widget<QListWidget>("list_ConnObjs");
    const auto select = [list](int parity) {
        list->clearSelection();
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setSelected(row % 2 == parity);
    };
    // The buttons take the rows selected at the click, so each selection has to come before its
    // button. Rows 0, 2, 4 and so on are sub-01, sub-03, sub-05, the patients.
    select(0);
    click("btn_grp_SetFirst");
    select(1);
    click("btn_grp_SetSecond");
    widget<QLineEdit>("le_grp_FirstName")->setText("patients");
    widget<QLineEdit>("le_grp_SecondName")->setText("controls");
    QVERIFY2(widget<QLabel>("lbl_grp_FirstMembers")->text().startsWith("8 results: sub-01, sub-03"),
             qPrintable(widget<QLabel>("lbl_grp_FirstMembers")->text()));
    // trigger() toggles a checkable action, so this counts on both features being off at first;
    // the check of the tested features below would show it otherwise.
    for (QAction *action : widget<QToolButton>("tbtn_grp_Features")->menu()->actions()) {
        if (action->data() == "strength" || action->data() == "global_efficiency")
            action->trigger();
    }
    widget<QSpinBox>("sBox_grp_Permutations")->setValue(199);
    widget<QDoubleSpinBox>("dsBox_grp_Seed")->setValue(7);
    click("btn_grp_Test");

    auto *panel = widget<GroupStatisticsPanel>("page_Statistics");
    QVERIFY(panel->statistics().has_value());
    // Refers to the statistics the panel holds and copies nothing, so it is used only up to the
    // second test run further down.
    const core::GroupStatistics &desktop = *panel->statistics();
    QCOMPARE(desktop.groups, QStringList({"patients", "controls"}));
    // The tool's in the study's order, the tab's in its menu's: the same tests.
    QStringList tested = desktop.features;
    tested.sort();
    QCOMPARE(tested, QStringList({"global_efficiency", "strength"}));

    // Row for row the tool's tables.
    const Tables tables = tablesOf(desktop);
    QCOMPARE(sortedBySegment(tables.edges), csvRows(QDir(out).filePath("group-statistics/edges.csv")).mid(1));
    QCOMPARE(sortedBySegment(tables.components), csvRows(QDir(out).filePath("group-statistics/components.csv")).mid(1));
    QCOMPARE(sortedBySegment(tables.features), csvRows(QDir(out).filePath("group-statistics/features.csv")).mid(1));

    // To the last bit the core's numbers on the tool's own matrices.
    const core::Result<core::GroupStatistics> tool = core::compareGroups(toolsComparison(out));
    QVERIFY2(tool, qPrintable(tool.error().reason));
    // Sizes are compared before each loop, since at() must not be called beyond the end of the
    // shorter list.
    QCOMPARE(desktop.segments.size(), tool.value().segments.size());
    for (int s = 0; s < desktop.segments.size(); ++s) {
        const core::SegmentStatistics &d = desktop.segments.at(s);
        const core::SegmentStatistics &t = tool.value().segments.at(s);
        QCOMPARE(d.segment, t.segment);
        // Exact comparison, with no tolerance. NaN is unequal to itself, so a NaN in either matrix
        // fails as well.
        QVERIFY(d.statistic == t.statistic);
        QCOMPARE(d.edges.size(), t.edges.size());
        for (int e = 0; e < d.edges.size(); ++e)
            QVERIFY(d.edges.at(e).statistic == t.edges.at(e).statistic && d.edges.at(e).p == t.edges.at(e).p
                    && d.edges.at(e).q == t.edges.at(e).q);
        QCOMPARE(d.components.size(), t.components.size());
        // The p value and the edge list together fix which component was found and how it was
        // tested.
        for (int c = 0; c < d.components.size(); ++c)
            QVERIFY(d.components.at(c).component.p == t.components.at(c).component.p
                    && d.components.at(c).component.edges == t.components.at(c).component.edges);
        QCOMPARE(d.features.size(), t.features.size());
        for (int f = 0; f < d.features.size(); ++f)
            QVERIFY(d.features.at(f).estimate == t.features.at(f).estimate
                    && d.features.at(f).p == t.features.at(f).p && d.features.at(f).q == t.features.at(f).q);
    }

    // The table of components with their p values, the planted one
    // significant; it shows in the circular plot.
    auto *table = widget<QTableWidget>("tbl_grp_Components");
    int significant = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 6)->text() == "yes") {
            // Fails at a second "yes" row, because significant is then no longer -1. After the
            // loop the index names the one significant component.
            QCOMPARE(significant, -1);
            significant = row;
        }
    }
    QVERIFY(significant >= 0);
    QCOMPARE(table->item(significant, 0)->text(), QStringLiteral("1_Task"));
    QCOMPARE(table->item(significant, 2)->text(), QStringLiteral("patients > controls"));
    QCOMPARE(table->item(significant, 4)->text(), QStringLiteral("R0, R1, R2, R3, R4"));
    const QList<QStringList> toolComponents = csvRows(QDir(out).filePath("group-statistics/components.csv"));
    QStringList toolP;
    // Column 8 is the significance flag and column 7 the p value. Gathering a list and comparing
    // it with a list of one also proves that the tool found exactly one, and that both print p
    // with the same digits.
    for (const QStringList &row : toolComponents.mid(1)) {
        if (row.at(8) == "true")
            toolP.append(row.at(7));
    }
    QCOMPARE(QStringList{table->item(significant, 5)->text()}, toolP);
    QVERIFY(widget<QPlainTextEdit>("plain_GraphResults")
                ->toPlainText()
                .contains("Group statistics, patients minus controls (16 subjects), 199 permutations, seed 7:"));

    // The button shows the component of the selected row, so the row is selected first.
    table->selectRow(significant);
    click("btn_grp_ShowComponent");
    ComponentPlot *shown = panel->componentPlot();
    QVERIFY(shown);
    // A window may become visible only after events have been handled, so this waits and retries
    // instead of checking once.
    QTRY_VERIFY(shown->plot()->isVisible());
    // Column 3 is the component's number of edges: the plot must draw those and no others.
    QCOMPARE(shown->plot()->widget()->edges().size(), table->item(significant, 3)->text().toInt());
    QCOMPARE(resultOfWindow(shown->plot()->parent()), shown->connectivityObject());

    // The same results in a model of the participants table, group and age,
    // tested by an F of both: the tool's tables row for row.
    QByteArray participants = "participant_id\tgroup\tage\n";
    // The ages are whole numbers from 25 to 61, all different: s = 0 gives 25, s = 1 gives 36, and
    // s = 4 gives 25 + 44 % 37 = 32. They do not follow the group, so the model can tell the two
    // effects apart.
    for (int s = 0; s < 16; ++s)
        participants += subjectName(s).toUtf8() + (s % 2 == 0 ? "\tpatients\t" : "\tcontrols\t")
                        + QByteArray::number(25 + (s * 11) % 37) + '\n';
    QVERIFY(corvana::writeBytes(root.filePath("participants.tsv"), participants));
    QJsonObject modelStudy = study;
    // The model takes the place of the group lists, and the named contrast below that of the
    // two-group "contrast", so both keys go. Permutations, seed and the other parameters stay as
    // they were.
    modelStudy.remove("groups");
    QJsonObject parameters = modelStudy.value("group_statistics").toObject();
    parameters.remove("contrast");
    modelStudy.insert("group_statistics", parameters);
    // The columns are intercept, group and age. The first contrast row picks the group, the second
    // age; two rows tested jointly make it an F test. The participants file is named relative to
    // the study file, so both lie in root.
    modelStudy.insert("model", QJsonObject{{"participants", "participants.tsv"},
                                           {"formula", "group + age"},
                                           {"contrasts", QJsonObject{{"both", QJsonArray{QJsonArray{0, 1, 0}, QJsonArray{0, 0, 1}}}}}});
    const QString modelPath = root.filePath("model.json");
    QVERIFY(writeJson(modelPath, modelStudy));
    const QString modelOut = root.filePath("model-out");
    const ToolRun modelRun = runTool({"run", modelPath, modelOut});
    QVERIFY2(modelRun.exitCode == 0, qPrintable(modelRun.all()));

    widget<QComboBox>("cbox_grp_Design")->setCurrentIndex(1);
    // The groups come from the participants table this time, so all 16 results go in as one set.
    list->selectAll();
    click("btn_grp_SetModel");
    widget<QLineEdit>("le_grp_Participants")->setText(root.filePath("participants.tsv"));
    widget<QLineEdit>("le_grp_Formula")->setText("group + age");
    widget<QLineEdit>("le_grp_ContrastName")->setText("both");
    // The same two rows as in the study file: a semicolon parts the rows, spaces the weights.
    widget<QLineEdit>("le_grp_Contrast")->setText("0 1 0; 0 0 1");
    click("btn_grp_Test");
    QVERIFY(panel->statistics().has_value());
    const Tables model = tablesOf(*panel->statistics());
    // Weights are matched to columns by position, so this order is what "0 1 0; 0 0 1" relies on.
    // The group is coded by one column for patients, with controls as the reference.
    QCOMPARE(panel->statistics()->columns, QStringList({"intercept", "group[patients]", "age"}));
    QCOMPARE(sortedBySegment(model.edges), csvRows(QDir(modelOut).filePath("group-statistics/edges.csv")).mid(1));
    QCOMPARE(sortedBySegment(model.components), csvRows(QDir(modelOut).filePath("group-statistics/components.csv")).mid(1));
    QCOMPARE(sortedBySegment(model.features), csvRows(QDir(modelOut).filePath("group-statistics/features.csv")).mid(1));
}

// Widgets need a full application object, unlike the tool's own tests.
QTEST_MAIN(TestBatchGroupTab)
#include "tst_batch_grouptab.moc"

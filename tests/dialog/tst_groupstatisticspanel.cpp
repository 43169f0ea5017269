// The group statistics panel on its own: what it hands the core (groups in
// the results list's order, features, parameters), its refusals, the table
// of components, and a component in the circular plot.

#include <QAbstractButton>

#include "support/scriptedprompts.h"

#include "dialog/componentplot.h"
#include "dialog/groupstatisticspanel.h"
#include "engine/connectivityobject.h"
#include "views/circular/circularplot.h"
#include "views/circular/circularplotwidget.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Four nodes; edge (0, 1) is strong in the first group's results, weak in
// the second's, the others alike in both.
Eigen::MatrixXf matrix(bool first, int subject)
{
    // The remainder gives subjects 0 to 2 and 3 to 5 the same values, 0.30, 0.31 and 0.32, so
    // these edges have equal means in both groups and show no difference.
    Eigen::MatrixXf m = Eigen::MatrixXf::Constant(4, 4, 0.3f + 0.01f * float(subject % 3));
    // Both halves are set to keep the matrix symmetric. The first group gets 0.80, 0.81 and 0.82,
    // the second 0.23, 0.24 and 0.25; the small steps give each group some variance, which a t
    // statistic divides by.
    m(0, 1) = m(1, 0) = (first ? 0.8f : 0.2f) + 0.01f * float(subject);
    m.diagonal().setZero();
    return m;
}

} // namespace

// Sets up a GroupStatisticsPanel with six made-up results, S1 to S3 with a strong edge between A
// and B and S4 to S6 with a weak one, and checks the way from the controls to the shown outcome.
// The panel turns its members and parameters into a core::GroupComparison, and test() either opens
// one message box and leaves no statistics, or stores them, fills the table and emits report. From
// a chosen table row the panel builds a circular plot, which lasts until the next test. The
// participants model is held against the plain comparison of two groups, which must give the same
// numbers.
class TestGroupStatisticsPanel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Parent of every result made in a test, so deleting it frees them all; the vector holds
        // plain pointers only.
        owner = std::make_unique<QObject>();
        // The vector outlives the test while its objects do not, so the old pointers are dropped
        // before new ones are added.
        results.clear();
        for (int s = 0; s < 6; ++s) {
            auto *result = new ConnectivityObject(QStringLiteral("S%1").arg(s + 1), owner.get());
            result->setMatrices({matrix(s < 3, s)});
            result->setNodeLabels({"A", "B", "C", "D"});
            results.append(result);
        }
        panel = std::make_unique<GroupStatisticsPanel>();
    }
    void cleanup()
    {
        // The panel was given the results as members, so it goes before they do.
        panel.reset();
        owner.reset();
    }

    void comparisonFollowsTheControls()
    {
        QCOMPARE(panel->objectName(), QStringLiteral("page_Statistics"));
        // Given out of order on purpose: comparison() must follow the order of the results list
        // and not the order in which members were set.
        panel->setGroup(1, {results.at(4), results.at(2)});
        panel->setGroup(0, {results.at(0), results.at(1), results.at(2)}); // S3 moves to the first group
        // The unknown name must be dropped, which leaves two features in the comparison.
        panel->setFeatures({"global_efficiency", "strength", "no_such_feature"});
        panel->sBox_grp_Permutations->setValue(99);
        // This is 2 to the power of 53, up to which a double holds each whole number exactly, so
        // the seed must reach the core as an integer without loss.
        panel->dsBox_grp_Seed->setValue(9007199254740992.0);
        panel->cbox_grp_Tail->setCurrentIndex(2);
        // S2 was already given to the first group. Taking it out of the list as it is deleted
        // means comparison() has to leave out a member whose object is gone.
        delete results.takeAt(1); // released, so no longer in the results list

        const core::GroupComparison c = panel->comparison(results);
        QCOMPARE(c.groups, QStringList({"group1", "group2"}));
        QStringList names;
        QVector<int> groups;
        for (const core::GroupSubject &s : c.subjects) {
            names.append(s.name);
            groups.append(s.group);
            QCOMPARE(s.segments, QStringList{"run"});
            QCOMPARE(s.nodeLabels, QStringList({"A", "B", "C", "D"}));
        }
        // S4 and S6 belong to no group, S2 is gone, and S3 counts only for the first group, where
        // it was put last.
        QCOMPARE(names, QStringList({"S1", "S3", "S5"}));
        QCOMPARE(groups, QVector<int>({0, 0, 1}));
        QCOMPARE(c.features.size(), 2);
        QVERIFY(c.features.contains("strength") && c.features.contains("global_efficiency"));
        QCOMPARE(c.parameters.permutations, 99);
        QCOMPARE(c.parameters.seed, qint64(1) << 53);
        QVERIFY(c.parameters.tail == tessela::groupstats::Tail::SecondGreater);
        // Not touched by this test, so this is the panel's own starting value.
        QCOMPARE(c.parameters.threshold, 3.0);
        panel->showGroups();
        QCOMPARE(panel->lbl_grp_FirstMembers->text(), QStringLiteral("2 results: S1, S3"));
        QCOMPARE(panel->lbl_grp_SecondMembers->text(), QStringLiteral("1 result: S5"));
    }

    void refusals_data()
    {
        // The number of results put in the second group; the first always has three.
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<QString>("text");
        QTest::newRow("a group of one") << 1 << "group2"
                                        << "group \"group2\" has 1 subject; each group needs at least two";
        QTest::newRow("the same names") << 3 << "group1" << "The two groups need different names.";
        // A single space counts as no name, so blanks alone are not enough.
        QTest::newRow("no name") << 3 << " " << "Each group needs a name.";
    }

    void refusals()
    {
        QFETCH(int, second);
        QFETCH(QString, secondName);
        QFETCH(QString, text);
        panel->setGroup(0, results.mid(0, 3));
        // Starts at S4. With a count of 1 the group is S4 alone, which is too few to estimate a
        // spread.
        panel->setGroup(1, results.mid(3, second));
        panel->le_grp_SecondName->setText(secondName);
        // Must exist before test() is called, because the message box is opened and answered
        // within that call.
        ScriptedPrompts prompts;
        panel->test(results);
        QCOMPARE(prompts.seen().size(), 1);
        QCOMPARE(prompts.seen().first().title, QStringLiteral("Group statistics"));
        QCOMPARE(prompts.seen().first().text, text);
        QVERIFY(!panel->statistics());
    }

    void componentsInTheTableAndThePlot()
    {
        QSignalSpy report(panel.get(), &GroupStatisticsPanel::report);
        panel->setGroup(0, results.mid(0, 3));
        panel->setGroup(1, results.mid(3, 3));
        panel->sBox_grp_Permutations->setValue(50);
        panel->test(results);
        QVERIFY(panel->statistics());
        QCOMPARE(report.size(), 1);
        QVERIFY(report.first().first().toString().startsWith("Group statistics, group1 minus group2 (6 subjects)"));

        QTableWidget *table = panel->tbl_grp_Components;
        // Only the edge A-B can pass the threshold of 3: a pooled t on the matrix values is about
        // 0.57 / (0.01 * sqrt(2/3)), roughly 70, while the other edges have equal means and give
        // 0.
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("run"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("group1 > group2"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("1"));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("A, B"));
        // The table shows six significant digits, so the statistic is formatted the same way
        // before the texts are compared.
        const double p = panel->statistics()->segments.first().components.first().component.p;
        QCOMPARE(table->item(0, 5)->text(), QString::number(p, 'g', 6));

        table->selectRow(0);
        QVERIFY(panel->btn_grp_ShowComponent->isEnabled());
        panel->btn_grp_ShowComponent->click();
        // A QPointer becomes null when its object is deleted, which is how the last check can tell
        // that the plot is gone.
        QPointer<ComponentPlot> shown = panel->componentPlot();
        QVERIFY(shown);
        QVERIFY(!shown->isVisible());
        // Keeps the event loop running until the plot is visible, so it may appear some time after
        // the click.
        QTRY_VERIFY(shown->plot()->isVisible());
        QCOMPARE(shown->plot()->widget()->edges().size(), 1);
        const Eigen::MatrixXf weights = shown->connectivityObject()->matrices().first();
        // The plotted edge has the weight 1 to mark that it belongs to the component; the size of
        // its t is kept apart in largestT().
        QCOMPARE(weights(0, 1), 1.0f);
        QCOMPARE(shown->largestT(), std::abs(panel->statistics()->segments.first().statistic(0, 1)));
        // A new test drops the old plot.
        panel->test(results);
        QVERIFY(!shown);
    }

    // The model of a participants table with a group column: the numbers of
    // the two groups, and the design's words for the results.
    void aParticipantsTableIsAModel()
    {
        QTemporaryDir dir;
        const QString table = dir.filePath("participants.tsv");
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The table gives S1 to S3 the group b and S4 to S6 the group a, the same split as the
        // panel's two groups.
        file.write("participant_id\tgroup\tage\nS1\tb\t30\nS2\tb\t41\nS3\tb\t35\nS4\ta\t28\nS5\ta\t50\nS6\ta\t33\n");
        file.close();
        panel->setGroup(0, results.mid(0, 3));
        panel->setGroup(1, results.mid(3, 3));
        panel->le_grp_FirstName->setText("b");
        panel->le_grp_SecondName->setText("a");
        panel->sBox_grp_Permutations->setValue(99);
        panel->setFeatures({"strength"});
        panel->test(results);
        QVERIFY(panel->statistics());
        // A copy, because the next test() replaces the panel's statistics.
        const core::GroupStatistics groups = *panel->statistics();

        panel->cbox_grp_Design->setCurrentIndex(1);
        QVERIFY(panel->usesModel());
        // The panel is never shown in this test, so isVisible() would be false for both fields;
        // isVisibleTo() asks whether they would be visible along with it.
        QVERIFY(!panel->le_grp_FirstName->isVisibleTo(panel.get()) && panel->le_grp_Formula->isVisibleTo(panel.get()));
        panel->setModelMembers(results);
        QCOMPARE(panel->lbl_grp_ModelMembers->text(), QStringLiteral("6 results: S1, S2, S3, S4, S5, S6"));
        {
            ScriptedPrompts prompts;
            prompts.selectFile(table);
            panel->btn_grp_Participants->click();
        }
        QCOMPARE(panel->le_grp_Participants->text(), table);
        panel->le_grp_Formula->setText("group");
        panel->le_grp_ContrastName->setText("b-a");
        // The weights follow the design columns, intercept and group[b]. With a as the reference,
        // the second column is b minus a, the same direction as first group minus second.
        panel->le_grp_Contrast->setText("0 1");
        QSignalSpy report(panel.get(), &GroupStatisticsPanel::report);
        panel->test(results);
        QVERIFY(panel->statistics());
        const core::GroupStatistics &model = *panel->statistics();
        QCOMPARE(model.columns, QStringList({"intercept", "group[b]"}));
        // Exact equality is asked for: both ways must come to the same statistic, and with equal
        // permutations and an untouched seed also to the same p values.
        QCOMPARE(model.segments.first().statistic, groups.segments.first().statistic);
        QCOMPARE(model.segments.first().components.first().component.p, groups.segments.first().components.first().component.p);
        QCOMPARE(model.segments.first().features.first().p, groups.segments.first().features.first().p);
        QCOMPARE(panel->tbl_grp_Components->item(0, 2)->text(), QStringLiteral("positive"));
        QVERIFY2(report.first().first().toString().startsWith(
                     "Group statistics, contrast b-a (t test) of intercept, group[b] (6 subjects)"),
                 qPrintable(report.first().first().toString()));

        // What the model refuses, each in a box with the file and the row.
        const auto refused = [&](const QString &why) {
            // A new object for each call, so the count of one covers this refusal alone.
            ScriptedPrompts prompts;
            panel->test(results);
            return prompts.seen().size() == 1 && prompts.seen().first().text == why;
        };
        // Each case spoils one thing and, where the next needs it, the field is put right again
        // first, so that the message can only come from the new fault.
        panel->le_grp_Contrast->setText("0 1 0");
        QVERIFY(refused("contrast b-a has 3 weights for the 2 design columns intercept, group[b]"));
        panel->le_grp_Contrast->setText("0 1");
        panel->le_grp_Formula->setText("group + weight");
        // The columns listed leave out participant_id, which names the rows and is no variable of
        // the design.
        QVERIFY(refused(table + ": line 1: no column weight; the columns are group, age"));
        panel->le_grp_Formula->setText("group");
        // S9 has a matrix and labels like the others, and only its row in the table is absent.
        auto *outsider = new ConnectivityObject(QStringLiteral("S9"), owner.get());
        outsider->setMatrices({matrix(true, 9)});
        outsider->setNodeLabels({"A", "B", "C", "D"});
        results.append(outsider);
        panel->setModelMembers(results);
        QVERIFY(refused(table + ": no row for the subject S9 (no participant_id S9)"));
        panel->le_grp_Participants->clear();
        // S9 is still a member, so the absent table is reported ahead of the absent row.
        QVERIFY(refused("Choose the participants table (participants.tsv) the design comes from."));
    }

private:
    std::unique_ptr<QObject> owner;
    // The order of this list is the order of the subjects in a comparison, whatever order the
    // groups were filled in.
    QVector<ConnectivityObject *> results;
    std::unique_ptr<GroupStatisticsPanel> panel;
};

QTEST_MAIN(TestGroupStatisticsPanel)
#include "tst_groupstatisticspanel.moc"

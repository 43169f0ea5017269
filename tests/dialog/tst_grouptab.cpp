// The Group Analysis tab on its own: the results it lists, the buttons its
// selection offers, a release that keeps the other items on their results,
// and the distance table of the selected ones.

#include <QAbstractButton>

#include "support/scriptedprompts.h"

#include "data/subject.h"
#include "dialog/groupstatisticspanel.h"
#include "dialog/grouptab.h"
#include "engine/connectivityobject.h"
#include "engine/graphlibrary.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Drives a GroupTab without the main dialog, on three results named S1 to S3 that init() builds
// anew before each test. Tests select rows of the result list, then call the tab's methods or
// click its buttons, and read back the widgets, the results() list and the messages. The results
// belong to a separate owner object and the tab refers to them, so the tab has to go first at the
// end. Prompts and file dialogs are answered by a ScriptedPrompts, whose answers have to be queued
// before the call that opens them.
class TestGroupTab : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        owner = std::make_unique<QObject>();
        tab = std::make_unique<GroupTab>();
        // Each result gets a 3 by 3 matrix with one value off the diagonal and 0 on it: 0.2 for
        // S1, 0.4 for S2 and 0.6 for S3. The values differ so that the distance between two
        // results is not trivially zero.
        for (int i = 0; i < 3; ++i) {
            auto subject = std::make_shared<Subject>();
            subject->setName(QStringLiteral("S%1").arg(i + 1));
            subject->setComputed(true);
            auto *result = new ConnectivityObject(subject->name(), owner.get());
            result->setSubject(subject);
            Eigen::MatrixXf m = Eigen::MatrixXf::Constant(3, 3, 0.2f * float(i + 1));
            m.diagonal().setZero();
            result->setMatrices({m});
            tab->addResult(result);
        }
    }
    // The tab is destroyed while the results it lists still exist; the other order would leave it
    // with dangling pointers during its destruction. Results a test has released are no longer
    // children of the owner, so they are not deleted twice.
    void cleanup()
    {
        tab.reset();
        owner.reset();
    }

    void listsItsResults()
    {
        QCOMPARE(tab->objectName(), QStringLiteral("tab_Graphs"));
        QVERIFY(tab->isEnabled());
        QCOMPARE(tab->list_ConnObjs->count(), 3);
        QVERIFY(tab->hasResultNamed(QStringLiteral("S2")));
        QVERIFY(!tab->hasResultNamed(QStringLiteral("S4")));
        // With nothing selected there is no pair to compare, so the distance button starts
        // disabled even though three results are listed.
        QVERIFY(!tab->btn_ComputeGraphDistance->isEnabled());
    }

    // Opening and releasing need at least one selected result, while a distance needs two. The
    // "two" row picks rows 0 and 2, so the selection need not be contiguous.
    void selectionOffersTheButtons_data()
    {
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("compare");
        QTest::newRow("none") << QVector<int>{} << false << false;
        QTest::newRow("one") << QVector<int>{1} << true << false;
        QTest::newRow("two") << QVector<int>{0, 2} << true << true;
    }

    void selectionOffersTheButtons()
    {
        QFETCH(QVector<int>, selected);
        QFETCH(bool, open);
        QFETCH(bool, compare);
        for (const int row : selected)
            tab->list_ConnObjs->item(row)->setSelected(true);
        // Brings the buttons in line with the selection; the checks below read the state this call
        // leaves.
        tab->followSelection();
        QCOMPARE(tab->selectedCount(), selected.size());
        QCOMPARE(tab->btn_OpenSubject->isEnabled(), open);
        QCOMPARE(tab->btn_ReleaseSubject->isEnabled(), open);
        QCOMPARE(tab->btn_ComputeGraphDistance->isEnabled(), compare);
        QCOMPARE(tab->cbox_GraphDistance->isEnabled(), compare);
        QCOMPARE(tab->selectedResults().size(), selected.size());
    }

    void releaseKeepsTheOthersOnTheirResults()
    {
        // The QPointer turns null when the result is deleted, which lets the test tell a kept
        // result from a released one without touching freed memory.
        QPointer<ConnectivityObject> middle = tab->results().at(1);
        Subject *subject = middle->subject();
        // This handle keeps the subject alive after its result is gone. Without it the raw subject
        // pointer could dangle when computed() is read further down.
        const std::shared_ptr<Subject> keep = middle->subjectHandle();
        // A spy counts only what is emitted after it is made, so it has to exist before the first
        // release.
        QSignalSpy released(tab.get(), &GroupTab::resultsReleased);
        tab->list_ConnObjs->item(1)->setSelected(true);

        ScriptedPrompts prompts;
        // Answering No must leave everything as it was: the result lives and no signal is sent.
        // The row also stays selected, which is why the second releaseSelected() needs no new
        // selection.
        prompts.press(QMessageBox::No);
        tab->releaseSelected();
        QVERIFY(middle);
        QVERIFY(released.isEmpty());
        QCOMPARE(prompts.seen().last().title, QStringLiteral("Release"));

        prompts.press(QMessageBox::Yes);
        tab->releaseSelected();
        // The result is already deleted when releaseSelected() returns, with no event loop run in
        // between. Its subject survives through the handle but no longer counts as computed,
        // although init() had set it so.
        QVERIFY(!middle);
        QCOMPARE(released.size(), 1);
        QVERIFY(!subject->computed());
        QCOMPARE(tab->list_ConnObjs->count(), 2);
        // Each row stores the index of its result in results(). Once S2 is gone, an index stored
        // earlier for S3 may point past the end or to another result, so the stored index is
        // checked against the name the row shows.
        for (int row = 0; row < 2; ++row) {
            const int index = tab->list_ConnObjs->item(row)->data(Qt::UserRole).toInt();
            QCOMPARE(tab->results().at(index)->name(), tab->list_ConnObjs->item(row)->text());
        }
    }

    // The statistics' groups come from the list's selection and lose what is released.
    void groupsFromTheSelection()
    {
        tab->list_ConnObjs->item(0)->setSelected(true);
        tab->list_ConnObjs->item(2)->setSelected(true);
        tab->groupBox_Statistics->btn_grp_SetFirst->click();
        QCOMPARE(tab->groupBox_Statistics->lbl_grp_FirstMembers->text(), QStringLiteral("2 results: S1, S3"));
        // Here release() is given the result directly and no prompt is scripted; the question is
        // asked by releaseSelected(). S3 leaves the group, and the label changes from the plural
        // "2 results" to the singular "1 result".
        tab->release({tab->results().at(2)});
        QCOMPARE(tab->groupBox_Statistics->lbl_grp_FirstMembers->text(), QStringLiteral("1 result: S1"));
        QCOMPARE(tab->groupBox_Statistics->comparison(tab->results()).subjects.size(), 1);
    }

    // Labelled both ways, whole, the segment named; S2 is not among them.
    void distanceTableOfTheSelected()
    {
        tab->list_ConnObjs->item(0)->setSelected(true);
        tab->list_ConnObjs->item(2)->setSelected(true);
        tab->computeDistance();
        QTableWidget *table = tab->tbl_GroupDistances;
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 2);
        // Table positions follow the selection, not the results() list: S3 is index 2 in results()
        // but row and column 1 here.
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(table->horizontalHeaderItem(k)->text(), QLatin1String(k == 0 ? "S1" : "S3"));
            QCOMPARE(table->verticalHeaderItem(k)->text(), QLatin1String(k == 0 ? "S1" : "S3"));
        }
        // The expected value comes from the same library function on the same two matrices, so
        // this checks which results are paired and how the number is shown (six significant
        // digits), not the formula itself.
        const float d = tessela::distances::spectral_euclidean(tab->results().at(0)->matrices().first(),
                                                               tab->results().at(2)->matrices().first(), 3);
        QCOMPARE(table->item(0, 1)->text(), QString::number(double(d), 'g', 6));
        QCOMPARE(table->item(1, 0)->text(), table->item(0, 1)->text());
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("0"));
        QCOMPARE(tab->lbl_GroupDistanceNote->text(),
                 QStringLiteral("Compared: the first matrix of each result, the whole run."));
        QVERIFY(tab->btn_ExportGroupDistances->isEnabled());
        // The messages stay in the pane; the table is not printed there.
        QCOMPARE(tab->plain_GraphResults->toPlainText(),
                 QStringLiteral("Will use the full-weighted connectivity matrices.\nComputing distance score..."));
    }

    // An interval left empty and a region without voxels: the cells say
    // "missing" and the note and tool tips say why.
    void missingDistancesSayWhy()
    {
        ConnectivityObject *first = tab->results().at(0);
        // Every value off the diagonal is NaN and the diagonal stays 0, so the matrix holds no
        // usable connection.
        Eigen::MatrixXf empty = Eigen::MatrixXf::Constant(3, 3, NAN);
        empty.diagonal().setZero();
        first->setMatrices({empty});
        // The reason for the empty matrix travels in this record, not in the matrix. Its one
        // volume and three seeds become "1 volume, fewer than 3 volumes" in the tool tip.
        estimators::EmptySegment e;
        e.index = 0;
        e.volumes = 1;
        e.seeds = 3;
        e.refusal = estimators::Refusal::TooFewVolumes;
        first->setEmptySegments({e});
        ConnectivityObject *second = tab->results().at(1);
        second->subject()->setVoiNames({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        // Index 1 counts from zero in the names above, so the region without voxels is B. The
        // matrix is a copy: its row and column 1 are blanked to match, and the result sees the
        // change only through setMatrices().
        second->subject()->setEmptyVois({1});
        Eigen::MatrixXf holed = second->matrices().first();
        holed.row(1).setConstant(NAN);
        holed.col(1).setConstant(NAN);
        second->setMatrices({holed});
        for (int row = 0; row < 3; ++row)
            tab->list_ConnObjs->item(row)->setSelected(true);
        tab->computeDistance();

        QTableWidget *table = tab->tbl_GroupDistances;
        QCOMPARE(table->rowCount(), 3);
        // S3 is intact, yet its distances to S1 and S2 are both missing: one damaged partner is
        // enough. The note must therefore blame S1 and never S3.
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("missing"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("missing"));
        QVERIFY(table->item(0, 2)->toolTip().contains(
            QStringLiteral("S1: its matrix was left empty (NaN): 1 volume, fewer than 3 volumes")));
        QVERIFY2(table->item(2, 1)->toolTip().contains(QStringLiteral("S2: B has no voxel in the run, so no values (NaN)")),
                 qPrintable(table->item(2, 1)->toolTip()));
        QVERIFY(tab->lbl_GroupDistanceNote->text().contains(QStringLiteral("Missing distances: S1: its matrix was left empty")));
        QVERIFY(!tab->lbl_GroupDistanceNote->text().contains(QStringLiteral("S3:")));
    }

    void exportAndRelease()
    {
        tab->list_ConnObjs->item(0)->setSelected(true);
        tab->list_ConnObjs->item(1)->setSelected(true);
        tab->computeDistance();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ScriptedPrompts prompts;
        const QString path = dir.filePath(QStringLiteral("distances.csv"));
        prompts.selectFile(path);
        tab->btn_ExportGroupDistances->click();
        QCOMPARE(prompts.seen().last().title, QStringLiteral("Export distance table"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is read without text translation, so a carriage return would remain and fail
        // the exact header comparison.
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.at(0), QByteArray("subject,S1,S2"));
        QVERIFY(lines.at(1).startsWith("S1,0,"));
        // The second line holds S1, its distance to itself, then to S2; the third holds S2, then
        // its distance to S1. Field 2 of one and field 1 of the other are the same pair.
        QCOMPARE(lines.at(1).split(',').at(2), lines.at(2).split(',').at(1));
        QVERIFY(tab->plain_GraphResults->toPlainText().endsWith(
            QStringLiteral("Distance table written to %1.").arg(QDir::toNativeSeparators(path))));
        // An unwritable place is named, and nothing else changes.
        prompts.selectFile(dir.filePath(QStringLiteral("gone/distances.csv")));
        // The folder "gone" was never created, so writing fails. Two dialogs follow each other,
        // the file dialog and the message, and both answers have to be queued before the click.
        prompts.press(QMessageBox::Ok);
        tab->btn_ExportGroupDistances->click();
        QVERIFY(prompts.seen().last().text.startsWith(QStringLiteral("The distance table was not written: ")));

        // Releasing a result the table compared clears it; another one leaves it.
        tab->release({tab->results().at(2)});
        QCOMPARE(tab->tbl_GroupDistances->rowCount(), 2);
        tab->release({tab->results().at(0)});
        QCOMPARE(tab->tbl_GroupDistances->rowCount(), 0);
        QVERIFY(tab->lbl_GroupDistanceNote->text().isEmpty());
        QVERIFY(!tab->btn_ExportGroupDistances->isEnabled());
    }

private:
    // Declared before the tab, so that even without cleanup() members are destroyed in the order
    // needed: the tab first, then the results' parent.
    std::unique_ptr<QObject> owner;
    std::unique_ptr<GroupTab> tab;
};

QTEST_MAIN(TestGroupTab)
#include "tst_grouptab.moc"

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
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestGroupTab : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        owner = std::make_unique<QObject>();
        tab = std::make_unique<GroupTab>();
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
        QVERIFY(!tab->btn_ComputeGraphDistance->isEnabled());
    }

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
        QPointer<ConnectivityObject> middle = tab->results().at(1);
        Subject *subject = middle->subject();
        const std::shared_ptr<Subject> keep = middle->subjectHandle();
        QSignalSpy released(tab.get(), &GroupTab::resultsReleased);
        tab->list_ConnObjs->item(1)->setSelected(true);

        ScriptedPrompts prompts;
        prompts.press(QMessageBox::No);
        tab->releaseSelected();
        QVERIFY(middle);
        QVERIFY(released.isEmpty());
        QCOMPARE(prompts.seen().last().title, QStringLiteral("Release"));

        prompts.press(QMessageBox::Yes);
        tab->releaseSelected();
        QVERIFY(!middle);
        QCOMPARE(released.size(), 1);
        QVERIFY(!subject->computed());
        QCOMPARE(tab->list_ConnObjs->count(), 2);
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
        tab->release({tab->results().at(2)});
        QCOMPARE(tab->groupBox_Statistics->lbl_grp_FirstMembers->text(), QStringLiteral("1 result: S1"));
        QCOMPARE(tab->groupBox_Statistics->comparison(tab->results()).subjects.size(), 1);
    }

    void distanceTableOfTheSelected()
    {
        tab->list_ConnObjs->item(0)->setSelected(true);
        tab->list_ConnObjs->item(2)->setSelected(true);
        tab->computeDistance();
        // Two rows, S1 and S3, in upper-triangle form: S2 is not among them.
        const QStringList lines = tab->plain_GraphResults->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2 + 2 + 1);
        const float d = tessela::distances::spectral_euclidean(tab->results().at(0)->matrices().first(),
                                                               tab->results().at(2)->matrices().first(), 3);
        QCOMPARE(lines.at(2), QStringLiteral("0\t%1\t").arg(double(d), 0, 'g', 6));
        QCOMPARE(lines.at(3), QStringLiteral("0\t0\t"));
    }

private:
    std::unique_ptr<QObject> owner;
    std::unique_ptr<GroupTab> tab;
};

QTEST_MAIN(TestGroupTab)
#include "tst_grouptab.moc"

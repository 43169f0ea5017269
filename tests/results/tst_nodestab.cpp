// The Nodes tab on its own: a check box per node, the result's included
// nodes set through them and shown by them.

#include "resultfixture.h"

#include "results/nodestab.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

class TestNodesTab : public QObject
{
    Q_OBJECT

private slots:
    void checkBoxesEditTheResult()
    {
        auto r = fixture::result(fixture::subject(4), {fixture::weights(4)});
        NodesTab tab(r.get());
        QCOMPARE(tab.objectName(), QStringLiteral("tab_Nodes"));
        tab.prepare();
        QCOMPARE(tab.labels(), fixture::regionNames(4));
        const QVector<QCheckBox *> boxes = tab.checkBoxes();
        QCOMPARE(boxes.size(), 4);
        for (int i = 0; i < boxes.size(); ++i) {
            QCOMPARE(boxes.at(i)->property("row").toInt(), i);
            QVERIFY(boxes.at(i)->isChecked());
        }

        QSignalSpy changed(r.get(), &ConnectivityObject::selectionChanged);
        tab.toggleNode(boxes.at(2), false);
        QCOMPARE(r->selection().includedNodes(), (QVector<bool>{true, true, false, true}));
        QCOMPARE(changed.size(), 1);

        tab.includeAllNodes(false);
        QCOMPARE(r->selection().includedNodes(), QVector<bool>(4, false));
        // The boxes show the result's nodes only when asked, without signals.
        QVERIFY(boxes.at(0)->isChecked());
        QSignalSpy toggled(boxes.at(0), &QCheckBox::toggled);
        tab.loadNodeChecks();
        QVERIFY(!boxes.at(0)->isChecked());
        QVERIFY(toggled.isEmpty());
    }

    void aNodeOutsideTheResultIsLeftAlone()
    {
        auto r = fixture::result(fixture::subject(2), {fixture::weights(2)});
        NodesTab tab(r.get());
        QCheckBox stray;
        stray.setProperty("row", 5);
        tab.toggleNode(&stray, false);
        tab.toggleNode(nullptr, false);
        QCOMPARE(r->selection().includedNodes(), QVector<bool>(2, true));
    }
};

QTEST_MAIN(TestNodesTab)
#include "tst_nodestab.moc"

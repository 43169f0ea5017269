// The Metadata tab on its own: how the result was made, from the record the
// computation left (or, without one, the subject's profile), and the filter
// and nodes the views use now.

#include "resultfixture.h"

#include "results/metadatatab.h"

#include <QLabel>
#include <QtTest>

// Each case builds a result, gives the tab a plain pointer to it and compares the text of the
// labels. The result is declared before the tab, so it is destroyed after it and the pointer stays
// valid throughout.
class TestMetadataTab : public QObject
{
    Q_OBJECT

private slots:
    void recordsHowTheResultWasMade_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("autoloaded");
        QTest::addColumn<QString>("prt");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<QString>("segments");
        QTest::newRow("from the subject's profile")
            << false << false << "/data/run1.prt (chosen)" << "correlation" << "one per protocol interval (2)";
        QTest::newRow("recorded, autoloaded protocol")
            << true << true << "/data/linked.prt (autoloaded from the VTC)" << "partial correlation, Fisher z"
            << "one per protocol interval (2); 1 of 2 left empty (NaN), as the measure refused them";
    }

    void recordsHowTheResultWasMade()
    {
        QFETCH(bool, recorded);
        QFETCH(bool, autoloaded);
        QFETCH(QString, prt);
        QFETCH(QString, measure);
        QFETCH(QString, segments);
        const Protocol p = fixture::sequence({QStringLiteral("Rest"), QStringLiteral("Task")});
        auto r = fixture::result(fixture::subject(3, p, true), {fixture::weights(3), fixture::weights(3)});
        // Without an origin the labels must still be filled: the measure then reads "correlation",
        // the values "absolute" and the seeds "all 3 regions".
        if (recorded) {
            ResultOrigin origin;
            origin.known = true;
            origin.choice.measure = core::Measure::PartialCorrelation;
            origin.choice.fisherZ = true;
            origin.choice.values = core::MatrixValues::Positive;
            origin.choice.scope = core::Scope::PerInterval;
            // These seeds are all the regions there are, yet the expected text is "3 chosen" and
            // not "all 3 regions": the wording follows the record, not the count.
            origin.choice.seeds = {0, 1, 2};
            origin.protocolFile = QStringLiteral("/data/linked.prt");
            origin.protocolAutoloaded = autoloaded;
            // One entry here against the two matrices of the result gives "1 of 2 left empty
            // (NaN)" in the segments label.
            origin.emptySegments = {estimators::EmptySegment{1, QStringLiteral("Task"), 11, 10, 3,
                                                             estimators::Refusal::NotPositiveDefinite}};
            // Comes before the tab is built, as the labels are compared straight after
            // construction with no refresh in between.
            r->setOrigin(origin);
        }
        MetadataTab tab(r.get());
        QCOMPARE(tab.objectName(), QStringLiteral("tab_Metadata"));
        QCOMPARE(tab.lbl_VTC_filename->text(), QStringLiteral("/data/run1.vtc"));
        QCOMPARE(tab.lbl_VOI_filename->text(), QStringLiteral("/data/regions.voi"));
        QCOMPARE(tab.lbl_PRT_filename->text(), prt);
        QCOMPARE(tab.lbl_Measure->text(), measure);
        QCOMPARE(tab.lbl_Values->text(), recorded ? QStringLiteral("positive") : QStringLiteral("absolute"));
        QCOMPARE(tab.lbl_Tree->text(), QStringLiteral("none"));
        QCOMPARE(tab.lbl_Segments->text(), segments);
        QCOMPARE(tab.lbl_Seeds->text(), recorded ? QStringLiteral("3 chosen: V1, V2, V3")
                                                 : QStringLiteral("all 3 regions: V1, V2, V3"));
        QCOMPARE(tab.label_13->text(), QStringLiteral("VTC file"));
        QVERIFY(tab.label_13->font().bold());

        // The filter and nodes line follows the selection.
        QCOMPARE(tab.lbl_Filter->text(), QStringLiteral("none: every connection of every node"));
        // 30 percent and two of three node flags set give "strongest 30 %; 2 of 3 nodes". The
        // label is compared after showSelection(), which brings it in line with the changed
        // result.
        core::ConnectionFilter strongest;
        strongest.strongest = true;
        strongest.percent = 30;
        r->setFilter(strongest);
        r->setIncludedNodes({true, false, true});
        tab.showSelection();
        QCOMPARE(tab.lbl_Filter->text(), QStringLiteral("filtered: strongest 30 %; 2 of 3 nodes"));
    }

    void wholeRunAndTree()
    {
        auto r = fixture::result(fixture::subject(2), {fixture::weights(2)});
        // The tree is built before the tab so that the label can report it at construction; the
        // other test skips this call and expects "none".
        r->buildMst();
        MetadataTab tab(r.get());
        QCOMPARE(tab.lbl_PRT_filename->text(), QStringLiteral("none: no protocol was used"));
        QCOMPARE(tab.lbl_Segments->text(), QStringLiteral("one for the whole run"));
        QCOMPARE(tab.lbl_Tree->text(), QStringLiteral("maximum spanning tree of each matrix"));

        // A null result is accepted: the tab is still built and the file name label stays empty.
        MetadataTab empty(nullptr);
        QCOMPARE(empty.lbl_VTC_filename->text(), QString());
    }
};

QTEST_MAIN(TestMetadataTab)
#include "tst_metadatatab.moc"

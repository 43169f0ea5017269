// The Metadata tab on its own: the subject's VTC and VOI files; the PRT
// label stays empty.

#include "resultfixture.h"

#include "results/metadatatab.h"

#include <QLabel>
#include <QtTest>

class TestMetadataTab : public QObject
{
    Q_OBJECT

private slots:
    void namesTheSubjectsFiles()
    {
        const Protocol p = fixture::sequence({QStringLiteral("Rest")});
        auto r = fixture::result(fixture::subject(2, p, true), {fixture::weights(2)});
        MetadataTab tab(r.get());
        QCOMPARE(tab.objectName(), QStringLiteral("tab_Metadata"));
        QCOMPARE(tab.lbl_VTC_filename->text(), QStringLiteral("/data/run1.vtc"));
        QCOMPARE(tab.lbl_VOI_filename->text(), QStringLiteral("/data/regions.voi"));
        QCOMPARE(tab.lbl_PRT_filename->text(), QString());
        QCOMPARE(tab.label_13->text(), QStringLiteral("VTC file"));
        QVERIFY(tab.label_13->font().bold());

        MetadataTab empty(nullptr);
        QCOMPARE(empty.lbl_VTC_filename->text(), QString());
    }
};

QTEST_MAIN(TestMetadataTab)
#include "tst_metadatatab.moc"

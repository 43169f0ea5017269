// The Graph Analysis tab on its own: a compute button per feature of the
// catalogue, an inspect button per feature with several values, features
// computed on the full or the filtered matrices, and plots as windows of
// the window given for them.

#include "resultfixture.h"

#include "core/connectionfilter.h"
#include "results/graphanalysistab.h"
#include "results/graphfeatures.h"
#include "results/graphfeaturesmodel.h"
#include "tessela/tessela.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

namespace {

// Finds a button by its "measure" property, the feature key, so the tests don't depend on the
// order of buttons. An unknown key gives a null pointer, which callers must expect.
QPushButton *buttonFor(const QVector<QPushButton *> &buttons, const QString &key)
{
    for (QPushButton *b : buttons)
        if (b->property("measure").toString() == key)
            return b;
    return nullptr;
}

} // namespace

class TestGraphAnalysisTab : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function, so the types are registered before any tab is
    // built.
    void init() { graphfeatures::registerTypes(); }

    void aButtonPerFeature()
    {
        auto r = fixture::result(fixture::subject(4), {fixture::weights(4)});
        QWidget plots;
        GraphAnalysisTab tab(r.get(), &plots);
        QCOMPARE(tab.objectName(), QStringLiteral("tab_GraphFeatures"));
        // The box is disabled on a new tab and becomes usable through prepare(), even though no
        // filter has been set on this result.
        QVERIFY(!tab.ckBox_UseFilteredMatrix->isEnabled());
        tab.prepare();
        QVERIFY(tab.ckBox_UseFilteredMatrix->isEnabled());
        int features = 0, several = 0;
        for (const featurecatalogue::Entry &e : featurecatalogue::catalogue()) {
            // Catalogue entries without a key have no buttons and count nowhere. A scalar feature
            // adds to the compute buttons only, a feature such as degree to both counts.
            features += e.feature.key.isEmpty() ? 0 : 1;
            several += e.feature.key.isEmpty() || e.feature.scalar ? 0 : 1;
        }
        QCOMPARE(tab.computeButtons().size(), features);
        QCOMPARE(tab.inspectButtons().size(), several);
        QVERIFY(tab.cbox_DensityFeature->count() > 0);
    }

    void featuresReadTheChosenMatrices()
    {
        const Eigen::MatrixXf m = fixture::weights(5);
        auto r = fixture::result(fixture::subject(5), {m});
        QWidget plots;
        GraphAnalysisTab tab(r.get(), &plots);
        tab.prepare();
        const QString key = QStringLiteral("global_efficiency");
        const GraphFeaturesModel *model = tab.featuresModel();
        const featurecatalogue::Entry *entry = featurecatalogue::find(key);
        QVERIFY(entry);
        // Nothing is stored before the first compute, so the value compared below can only come
        // from the button's handler.
        QVERIFY(!model->result(entry->feature).isValid());

        tab.computeFeatureOf(buttonFor(tab.computeButtons(), key));
        QCOMPARE(model->result(entry->feature).toFloat(), tessela::global_efficiency(m));

        // Five nodes have ten connections, so the strongest 30 percent is a clearly smaller set
        // than the full matrix.
        core::ConnectionFilter filter;
        filter.strongest = true;
        filter.percent = 30;
        r->setFilter(filter);
        tab.ckBox_UseFilteredMatrix->setChecked(true);
        // The feature computed above is refreshed from the newly chosen matrices without its
        // compute button being used again.
        tab.recomputeFeatures();
        const float filtered = tessela::global_efficiency(r->selection().filteredMatrices().first());
        // Guards the next comparison: if filtering left the efficiency unchanged, a tab that still
        // read the full matrix would pass as well.
        QVERIFY(filtered != tessela::global_efficiency(m));
        QCOMPARE(model->result(entry->feature).toFloat(), filtered);
    }

    void inspectOpensAPlotOfThePlotWindow()
    {
        auto r = fixture::result(fixture::subject(4), {fixture::weights(4)});
        QWidget plots;
        GraphAnalysisTab tab(r.get(), &plots);
        tab.prepare();
        const QString key = QStringLiteral("degree");
        QPushButton *inspect = buttonFor(tab.inspectButtons(), key);
        // The pointer is tested first because the lookup may return null. The button exists from
        // prepare() on but stays disabled until its feature has been computed.
        QVERIFY(inspect && !inspect->isEnabled());
        tab.computeFeatureOf(buttonFor(tab.computeButtons(), key));
        QVERIFY(inspect->isEnabled());
        tab.inspectFeatureOf(inspect);
        // Searching direct children only shows that the plot window belongs to the widget handed
        // to the constructor, not to the tab or to something nested deeper.
        const QList<QMainWindow *> windows = plots.findChildren<QMainWindow *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.first()->windowTitle().startsWith(QStringLiteral("Plot: ")));
    }
};

QTEST_MAIN(TestGraphAnalysisTab)
#include "tst_graphanalysistab.moc"

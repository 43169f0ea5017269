/*
 * Checks the list of graph features, the two table models and the functions that compute feature
 * values, all without a window. The order of the list matters beyond its own test:
 * fillFromCatalogue() copies it row for row into a GraphFeaturesModel, and the model tests then
 * address rows by number, so 4, 5 and 7 are positions in the list that catalogueOrder() spells
 * out. Feature values pass through the models as variants, which is why type registration runs
 * before the tests. Moving or adding an entry means changing the expected lists and the row
 * numbers together.
 */
#include "results/graphfeatures.h"
#include "results/graphfeaturesmodel.h"
#include "results/nodesmodel.h"

#include <QFont>
#include <QtTest>

// Lets a QVector of matrices be a column of test data: addColumn() and QFETCH need the type known
// to QMetaType, and Qt covers the vector once its element type is declared. It must stand before
// the first use.
Q_DECLARE_METATYPE(Eigen::MatrixXf)

class TestResultModels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test recognises this name and runs the slot once, ahead of the tests.
    void initTestCase();
    void catalogueOrder();
    void groupAndFeatureRows();
    // A slot ending in _data is not a test itself: Qt Test calls it to fill the table, then runs
    // the slot of the same name without the ending once per row.
    void resultCell_data();
    void resultCell();
    void featureValuesTravelInVariants();
    void computableMatrices_data();
    void computableMatrices();
    void nodeWiseKeepsMatrixOrder();
    void nodesModel();
};

namespace {

// Adds the entries in list order, group titles included, so that a model row has the same number
// as its list entry: 0 is "Segregation", 4 "Integration", 5 global efficiency and 7 degree.
void fillFromCatalogue(GraphFeaturesModel &model)
{
    for (const featurecatalogue::Entry &e : featurecatalogue::catalogue())
        model.addFeature(e.feature.type, e.feature.name, e.feature.description, e.feature.key,
                         e.feature.scalar);
}

} // namespace

void TestResultModels::initTestCase()
{
    graphfeatures::registerTypes();
}

void TestResultModels::catalogueOrder()
{
    QStringList keys;
    // An entry with an empty key is a group title. It is written as its type in brackets, so one
    // list of strings fixes both the grouping and the order of the features.
    for (const featurecatalogue::Entry &e : featurecatalogue::catalogue())
        keys << (e.feature.key.isEmpty() ? QLatin1String("[") + e.feature.type + QLatin1String("]")
                                         : e.feature.key);
    QCOMPARE(keys, (QStringList{"[Segregation]", "clustering_coeff", "local_efficiency", "transitivity",
                                "[Integration]", "global_efficiency", "[Centrality]", "degree",
                                "eigenvector_centrality", "betweenness_centrality", "[Nodal Features]", "strength",
                                "nodal_ge", "[Modules and Hubs]", "module", "module_leiden", "modularity",
                                "participation_coefficient", "within_module_degree_z", "[Rich Club]",
                                "rich_club", "rich_club_weighted", "rich_club_normalised",
                                "rich_club_weighted_normalised", "[Assortativity and Cores]", "assortativity",
                                "k_core", "s_core", "[Small World]", "characteristic_path_length", "small_world"}));

    QStringList warned;
    for (const featurecatalogue::Entry &e : featurecatalogue::catalogue()) {
        // Collects the features flagged with a size warning, in list order. Degree and strength,
        // for instance, are not among them.
        if (e.sizeWarning)
            warned << e.feature.key;
    }
    QCOMPARE(warned, (QStringList{"local_efficiency", "eigenvector_centrality", "betweenness_centrality", "nodal_ge",
                                  "rich_club_normalised", "rich_club_weighted_normalised",
                                  "characteristic_path_length", "small_world"}));
    QVERIFY(featurecatalogue::find(QStringLiteral("modularity"))->feature.scalar);
    QVERIFY(!featurecatalogue::find(QStringLiteral("small_world"))->feature.scalar);
    QVERIFY(featurecatalogue::find(QStringLiteral("rich_club"))->perLevel);
    // mid(7) takes the names from index 7 to the end, so the comparison also fixes the length:
    // nine names, with sigma and omega last. Having several values is in keeping with small_world
    // not being scalar above.
    QCOMPARE(featurecatalogue::find(QStringLiteral("small_world"))->valueNames.mid(7),
             (QStringList{"sigma", "omega"}));
    QVERIFY(featurecatalogue::find(QStringLiteral("global_efficiency"))->feature.scalar);
    QCOMPARE(featurecatalogue::find(QStringLiteral("nodal_ge"))->plotTitle,
             QStringLiteral("Nodal Global Efficiency"));
    QVERIFY(!featurecatalogue::find(QStringLiteral("closeness_centrality")));
    // Group titles have empty keys too, yet an empty key must find nothing, so a title can never
    // be taken for a feature.
    QVERIFY(!featurecatalogue::find(QString()));
    // The literal is cut after \x9c because a hex escape takes in every hex digit that follows,
    // and the "c" of the next word would become part of it.
    QVERIFY(featurecatalogue::find(QStringLiteral("clustering_coeff"))
                ->feature.description.contains(QString::fromUtf8("\xe2\x80\x9c" "cliqueness\xe2\x80\x9d")));
}

void TestResultModels::groupAndFeatureRows()
{
    GraphFeaturesModel model;
    // Attached before the model is filled, as each addFeature() is expected to announce one layout
    // change: as many signals as rows.
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    fillFromCatalogue(model);
    const int rows = featurecatalogue::catalogue().size();
    QCOMPARE(layout.count(), rows);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.columnCount(), 5);

    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Type", "Name", "Description", "", "Result"}));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // Row 4 is the "Integration" group title, row 7 the degree feature.
    QCOMPARE(model.data(model.index(4, 1)).toString(), QStringLiteral("Integration"));
    QVERIFY(!model.data(model.index(4, 0)).isValid());
    // 75 is QFont::Bold on the scale from 0 to 99. Only the titles carry a font of their own; a
    // feature row returns an invalid variant and keeps the view's default.
    QCOMPARE(model.data(model.index(4, 1), Qt::FontRole).value<QFont>().weight(), 75);
    QVERIFY(!model.data(model.index(7, 1), Qt::FontRole).isValid());
    QCOMPARE(model.data(model.index(4, 1), Qt::ToolTipRole).toString(), QStringLiteral("Integration"));

    const QString degreeText = featurecatalogue::find(QStringLiteral("degree"))->feature.description;
    QCOMPARE(model.data(model.index(7, 0)).toString(), QStringLiteral("Centrality"));
    QCOMPARE(model.data(model.index(7, 1)).toString(), QStringLiteral("Degree"));
    QCOMPARE(model.data(model.index(7, 2)).toString(), degreeText);
    QCOMPARE(model.data(model.index(7, 2), Qt::ToolTipRole).toString(), degreeText);
    QCOMPARE(model.data(model.index(7, 2), Qt::StatusTipRole).toString(), degreeText);
    // In a feature row the tool tip belongs to the description column; the name has none, unlike
    // the name of a group title.
    QVERIFY(!model.data(model.index(7, 1), Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(model.index(7, 3)).isValid());
    QVERIFY(!model.data(model.index(7, 4)).isValid());
    QVERIFY(!model.data(model.index(7, 1), Qt::DecorationRole).isValid());
    // Rows end at rows - 1, so this asks one past the end and must get an invalid variant.
    QVERIFY(!model.data(model.index(rows, 1)).isValid());
}

void TestResultModels::resultCell_data()
{
    QTest::addColumn<bool>("protocolMode");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("shown");
    // With nothing stored the cell shows 0 although result() is still invalid, so the cell alone
    // cannot tell "not computed" from a computed 0. In protocol mode the cell is empty either way,
    // even with a stored value.
    QTest::newRow("nothing stored yet") << false << QVariant() << QVariant(0.0f);
    QTest::newRow("stored value") << false << QVariant(0.625f) << QVariant(0.625f);
    QTest::newRow("protocol mode, nothing") << true << QVariant() << QVariant();
    QTest::newRow("protocol mode, stored") << true << QVariant(0.5f) << QVariant();
}

void TestResultModels::resultCell()
{
    QFETCH(bool, protocolMode);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, shown);

    GraphFeaturesModel model;
    model.setProtocolMode(protocolMode);
    fillFromCatalogue(model);
    // The feature returned here, looked up by its key, is what result() and setResult() take to
    // identify the row.
    const GraphFeature ge = model.featureIndex(QStringLiteral("global_efficiency"));
    QCOMPARE(ge.name, QStringLiteral("Global efficiency"));
    QVERIFY(!model.result(ge).isValid());
    if (stored.isValid()) {
        // Created after the filling, so that it counts the one signal of setResult() and not those
        // of addFeature().
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        model.setResult(ge, stored);
        QCOMPARE(layout.count(), 1);
        QCOMPARE(model.result(ge), stored);
    }
    QCOMPARE(model.data(model.index(5, 4)), shown);
    // A node-wise feature never shows its result in the table.
    const GraphFeature degree = model.featureIndex(QStringLiteral("degree"));
    model.setResult(degree, QVariant::fromValue(FeatureValues{{1.0f, 2.0f}}));
    QVERIFY(!model.data(model.index(7, 4)).isValid());
}

void TestResultModels::featureValuesTravelInVariants()
{
    // The outer list has one entry per matrix, the inner one a value per node. The lengths differ,
    // 2 and 1, so a round trip that assumed equal rows would fail the comparison.
    const FeatureValues values{{0.5f, 0.25f}, {1.0f}};
    const QVariant v = QVariant::fromValue(values);
    QVERIFY(QMetaType::type("FeatureValues") != QMetaType::UnknownType);
    QCOMPARE(v.value<FeatureValues>(), values);
    // A scalar result does not read as a list.
    QVERIFY(QVariant(0.5f).value<FeatureValues>().isEmpty());
    QVERIFY(QVariant().value<FeatureValues>().isEmpty());
}

void TestResultModels::computableMatrices_data()
{
    QTest::addColumn<QVector<Eigen::MatrixXf>>("matrices");
    QTest::addColumn<bool>("computable");
    QTest::newRow("no matrix") << QVector<Eigen::MatrixXf>() << false;
    QTest::newRow("0 x 0") << QVector<Eigen::MatrixXf>{Eigen::MatrixXf()} << false;
    QTest::newRow("not square") << QVector<Eigen::MatrixXf>{Eigen::MatrixXf::Zero(2, 3)} << false;
    // One bad matrix is enough to refuse the whole set, even after a good one. A set passes when
    // it has at least one matrix and each is square and not empty, with 1 x 1 as the smallest.
    QTest::newRow("second one empty")
        << QVector<Eigen::MatrixXf>{Eigen::MatrixXf::Zero(2, 2), Eigen::MatrixXf()} << false;
    QTest::newRow("1 x 1") << QVector<Eigen::MatrixXf>{Eigen::MatrixXf::Zero(1, 1)} << true;
    QTest::newRow("two 3 x 3")
        << QVector<Eigen::MatrixXf>{Eigen::MatrixXf::Zero(3, 3), Eigen::MatrixXf::Ones(3, 3)} << true;
}

void TestResultModels::computableMatrices()
{
    QFETCH(QVector<Eigen::MatrixXf>, matrices);
    QFETCH(bool, computable);
    QCOMPARE(graphfeatures::computable(matrices), computable);
}

void TestResultModels::nodeWiseKeepsMatrixOrder()
{
    // First graph: the path 0 - 1 - 2 with weights 0.5 and 0.25.
    // Second graph: only the edge 0 - 2, weight 1.
    Eigen::MatrixXf path = Eigen::MatrixXf::Zero(3, 3);
    path(0, 1) = path(1, 0) = 0.5f;
    path(1, 2) = path(2, 1) = 0.25f;
    Eigen::MatrixXf single = Eigen::MatrixXf::Zero(3, 3);
    single(0, 2) = single(2, 0) = 1.0f;

    // Strength sums the weights at a node. In the path the middle node gets 0.5 + 0.25 = 0.75; in
    // the second graph node 1 has no edge and gets 0 but keeps its place.
    const FeatureValues strength = graphfeatures::nodeWise(QStringLiteral("strength"), {path, single});
    QCOMPARE(strength, (FeatureValues{{0.5f, 0.75f, 0.25f}, {1.0f, 0.0f, 1.0f}}));
    // The matrices are swapped here, and the results must swap with them. Degree counts edges
    // whatever their weight, so the middle of the path gets 2.
    const FeatureValues degree = graphfeatures::nodeWise(QStringLiteral("degree"), {single, path});
    QCOMPARE(degree, (FeatureValues{{1.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 1.0f}}));

    const QStringList keys{"clustering_coeff", "local_efficiency", "eigenvector_centrality", "nodal_ge"};
    // Only the shape is checked for these: two matrices of three nodes give two lists of three
    // values.
    for (const QString &key : keys) {
        const FeatureValues v = graphfeatures::nodeWise(key, {path, single});
        QCOMPARE(v.size(), 2);
        QCOMPARE(v.at(0).size(), 3);
        QCOMPARE(v.at(1).size(), 3);
    }
    // A scalar feature and an unknown key both give an empty list, so callers have to expect one.
    // The scalar has its own function, with one value per matrix.
    QVERIFY(graphfeatures::nodeWise(QStringLiteral("global_efficiency"), {path}).isEmpty());
    QVERIFY(graphfeatures::nodeWise(QStringLiteral("unknown"), {path}).isEmpty());
    QCOMPARE(graphfeatures::globalEfficiency({path, single}).size(), 2);
}

void TestResultModels::nodesModel()
{
    NodesModel model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Node"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Inclusion"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    // An invalid index is still answered, with nothing but the enabled flag.
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsEnabled));

    model.setLabels({QStringLiteral("V1"), QStringLiteral("V2")});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("V2"));
    QCOMPARE(model.data(model.index(1, 0), Qt::EditRole).toString(), QStringLiteral("V2"));
    // The inclusion column has no text of its own; in the dialog a check box sits in that cell.
    QVERIFY(!model.data(model.index(1, 1)).isValid());
    QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter));
    // The names are the files' own: not editable, and an edit is refused.
    QVERIFY(!model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    // setData() has to return false and also leave the label as it was, which the next line reads
    // back.
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("renamed")));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("V1"));
}

QTEST_MAIN(TestResultModels)
#include "tst_resultmodels.moc"

// Voxel to voxel through the main dialog: the nodes are the run's voxels
// inside one region, each once, and the result is their correlation matrix,
// treated like a seed-to-seed result.

#include <QAbstractButton>

#include "support/maindialogfixture.h"

#include "data/subject.h"
#include "dialog/weftmap.h"
#include "engine/connectivityobject.h"
#include "plugin/module/weftmap_plugin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The run: a box of X x Y x Z voxels of `resolution` mm from (100, 50, 20);
// cell k = ix + X (iy + Y iz) has its own time course.
struct Run
{
    int resolution = 3;
    int X = 3, Y = 2, Z = 1;
    int volumes = 24;
    float value(int k, int t) const
    {
        return float(std::sin(0.29 * (k + 1) * (t + 1) + 0.7 * k) + 0.03 * k * (t % 5));
    }
};

// Pearson correlation of the rows, in double precision, from the definition.
Eigen::MatrixXd directCorrelation(const Eigen::MatrixXd &series)
{
    const Eigen::Index n = series.rows();
    Eigen::MatrixXd centred = series.colwise() - series.rowwise().mean();
    Eigen::MatrixXd r(n, n);
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j)
            r(i, j) = centred.row(i).dot(centred.row(j)) / (centred.row(i).norm() * centred.row(j).norm());
    return r;
}

} // namespace

class TestVoxelToVoxel : public QObject, private MainDialogFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachRunVoxelOnce();
    void asksAboveAThousandNodes_data();
    void asksAboveAThousandNodes();
    void needsARegion();

private:
    // Adds a subject with the run and regions given as lists of 1 mm voxels.
    void addSubject(const Run &run, const QVector<fixtures::Region> &regions);
    void chooseVoxelRegion(int item);
};

void TestVoxelToVoxel::initTestCase()
{
    QVERIFY(bindHost());
}

void TestVoxelToVoxel::init()
{
    QVERIFY(openDialog());
}

void TestVoxelToVoxel::cleanup()
{
    closeDialog();
}

void TestVoxelToVoxel::addSubject(const Run &run, const QVector<fixtures::Region> &regions)
{
    boxrun::Box box;
    box.resolution = run.resolution;
    box.X = run.X;
    box.Y = run.Y;
    box.Z = run.Z;
    box.volumes = run.volumes;
    const QString vtcPath = writeRun(QStringLiteral("run.vtc"), box, [&run](int k, int t) { return run.value(k, t); });
    const QString voiPath = fixtures::writeVoi(*dir, QStringLiteral("regions.voi"), regions);

    MainDialogFixture::addSubject(vtcPath, voiPath);
    selectProfile(QStringLiteral("Subject 1"));
}

// As a user does: the region box gets the focus and the arrow keys move to the item.
void TestVoxelToVoxel::chooseVoxelRegion(int item)
{
    auto *box = widget<QComboBox>("cbox_ConfigureVOI");
    QVERIFY(box->isEnabled());
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    for (int i = box->currentIndex(); i < item; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentIndex(), item);
}

void TestVoxelToVoxel::eachRunVoxelOnce()
{
    Run run;
    // 1 mm voxels round to the 3 mm cell of the nearest corner: x 99..101 is
    // cell 0, 102..104 cell 1, 105..107 cell 2; likewise y from 50.
    // Region B: cells 0, 1 and 4 (ix 1, iy 1), cell 0 three times over.
    fixtures::Region a{QStringLiteral("A"), {{100, 50, 20}, {106, 50, 20}}};
    fixtures::Region b{QStringLiteral("B"),
                       {{100, 50, 20}, {101, 50, 20}, {103, 51, 20}, {99, 51, 20}, {103, 53, 20}, {104, 54, 20}}};
    addSubject(run, {a, b});
    auto *box = widget<QComboBox>("cbox_ConfigureVOI");
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("B: 3 voxels of the run"));

    chooseVoxelRegion(2);
    QVERIFY(widget<QRadioButton>("rbtn_VoxelToVoxel")->isChecked());
    QVERIFY(!widget<QPushButton>("btn_ConfigureVOIs")->isEnabled());
    QTest::mouseClick(widget<QPushButton>("btn_Compute"), Qt::LeftButton);

    QCOMPARE(results().size(), 1);
    const ConnectivityObject *result = results().first();
    QCOMPARE(result->matrices().size(), 1);
    const Eigen::MatrixXf m = result->matrices().first();
    QCOMPARE(m.rows(), Eigen::Index(3));
    QCOMPARE(seedLabels(result), (QStringList{"B (100, 50, 20)", "B (103, 50, 20)", "B (103, 53, 20)"}));

    const QVector<int> cells{0, 1, 4};
    Eigen::MatrixXd series(3, run.volumes);
    for (int i = 0; i < 3; ++i)
        for (int t = 0; t < run.volumes; ++t)
            series(i, t) = run.value(cells.at(i), t);
    Eigen::MatrixXd expected = directCorrelation(series).cwiseAbs();
    expected.diagonal().setZero();
    QVERIFY2((m.cast<double>() - expected).cwiseAbs().maxCoeff() < 1e-5, "correlation of the voxels");
    QVERIFY(result->hasMst());
    const QStringList lines = fixtures::pluginLines();
    QVERIFY(lines.contains(QStringLiteral("Plugin> Voxel to voxel on B: 3 voxels of the run, so 3 nodes.")));
}

void TestVoxelToVoxel::asksAboveAThousandNodes_data()
{
    QTest::addColumn<int>("voxels");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("computed");
    QTest::newRow("a thousand: no question") << 1000 << int(QMessageBox::No) << false << true;
    QTest::newRow("1001, declined") << 1001 << int(QMessageBox::No) << true << false;
    QTest::newRow("1001, confirmed") << 1001 << int(QMessageBox::Yes) << true << true;
}

void TestVoxelToVoxel::asksAboveAThousandNodes()
{
    QFETCH(int, voxels);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, computed);
    Run run;
    run.resolution = 1;
    run.X = 11;
    run.Y = 10;
    run.Z = 10;
    run.volumes = 8;
    fixtures::Region region{QStringLiteral("Big"), {}};
    for (int k = 0; k < voxels; ++k)
        region.voxels.push_back({100 + k % 11, 50 + (k / 11) % 10, 20 + k / 110});
    fixtures::Region other{QStringLiteral("Other"), {{100, 50, 20}}};
    addSubject(run, {region, other});
    widget<QRadioButton>("rbtn_VoxelToVoxel")->click();
    chooseVoxelRegion(1);

    const int before = script->seen().size();
    script->press(QMessageBox::StandardButton(answer));
    QTest::mouseClick(widget<QPushButton>("btn_Compute"), Qt::LeftButton);
    const bool questionAsked = script->seen().size() > before && script->seen().at(before).title == QStringLiteral("Voxel to voxel");
    QCOMPARE(questionAsked, asked);
    if (asked)
        QVERIFY(script->seen().at(before).text.contains(QStringLiteral("1001 voxels")));
    QCOMPARE(results().size(), computed ? 1 : 0);
    if (computed)
        QCOMPARE(results().first()->matrices().first().rows(), Eigen::Index(voxels));
}

void TestVoxelToVoxel::needsARegion()
{
    Run run;
    addSubject(run, {{QStringLiteral("A"), {{100, 50, 20}, {103, 50, 20}}}, {QStringLiteral("B"), {{106, 50, 20}}}});
    widget<QRadioButton>("rbtn_VoxelToVoxel")->click();
    QVERIFY(!widget<QRadioButton>("rbtn_PartialCorrelation")->isEnabled());
    QTest::mouseClick(widget<QPushButton>("btn_Compute"), Qt::LeftButton);
    QVERIFY(results().isEmpty());
    QVERIFY(script->seen().last().text.contains(QStringLiteral("Voxel to voxel needs a region")));

    // Region B covers one voxel of the run: no matrix to make.
    chooseVoxelRegion(2);
    QTest::mouseClick(widget<QPushButton>("btn_Compute"), Qt::LeftButton);
    QVERIFY(results().isEmpty());
    QVERIFY(script->seen().last().text.contains(QStringLiteral("voxel to voxel needs two")));

    // Back to seed to seed: partial correlation is offered again.
    widget<QRadioButton>("rbtn_SeedToSeed")->click();
    QVERIFY(widget<QRadioButton>("rbtn_PartialCorrelation")->isEnabled());
    QVERIFY(widget<QPushButton>("btn_ConfigureVOIs")->isEnabled());
}

QTEST_MAIN(TestVoxelToVoxel)
#include "tst_voxeltovoxel.moc"

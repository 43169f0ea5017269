// The run's distinct voxels inside a region, whatever the region's voxel size.

#include "core/vtcextraction.h"

#include <QtTest>

#include <vector>

using Coords = std::vector<std::int32_t>;
Q_DECLARE_METATYPE(Coords)

namespace {

// A 3 mm box of 2 x 2 x 1 cells from (100, 50, 20), 3 volumes; the value of
// cell c at volume t is 10 c + t.
vtcextraction::VtcBox box()
{
    vtcextraction::VtcBox b;
    b.volumes = 3;
    b.firstX = 100;
    b.firstY = 50;
    b.firstZ = 20;
    b.resolution = 3;
    b.sizeX = 2;
    b.sizeY = 2;
    b.sizeZ = 1;
    return b;
}

std::vector<float> values()
{
    std::vector<float> v;
    for (int cell = 0; cell < 4; ++cell)
        for (int t = 0; t < 3; ++t)
            v.push_back(float(10 * cell + t));
    return v;
}

} // namespace

class TestVtcExtraction : public QObject
{
    Q_OBJECT

private slots:
    void distinctVoxels_data();
    void distinctVoxels();
};

void TestVtcExtraction::distinctVoxels_data()
{
    QTest::addColumn<Coords>("coords");      // x, y, z of the region's 1 mm voxels
    QTest::addColumn<QVector<int>>("cells"); // the cells found, in order
    QTest::addColumn<QVector<int>>("rows");  // the first row of each
    // 1 mm voxels round to the nearest cell: x 99..101 to cell 0, 102..104 to cell 1.
    QTest::newRow("three 1 mm voxels in one cell") << Coords{100, 50, 20, 101, 50, 20, 99, 51, 20}
                                                   << QVector<int>{0} << QVector<int>{0};
    QTest::newRow("two cells, the first again later")
        << Coords{100, 50, 20, 103, 50, 20, 101, 50, 20, 100, 53, 20} << QVector<int>{0, 1, 2}
        << QVector<int>{0, 1, 3};
    // The voxel outside the box has no row; the rows after it move up.
    QTest::newRow("a voxel outside the box") << Coords{90, 50, 20, 103, 53, 20, 104, 52, 20}
                                             << QVector<int>{3} << QVector<int>{0};
    QTest::newRow("no voxel") << Coords{} << QVector<int>{} << QVector<int>{};
}

void TestVtcExtraction::distinctVoxels()
{
    QFETCH(Coords, coords);
    QFETCH(QVector<int>, cells);
    QFETCH(QVector<int>, rows);
    const int voxels = int(coords.size() / 3);
    const std::vector<float> data = values();
    const QVector<core::RunVoxel> found =
        vtcextraction::distinctVoxels(box(), coords.data(), voxels, false);
    int leftOut = 0;
    const Eigen::MatrixXf courses = vtcextraction::extractRegion(box(), data.data(), coords.data(), voxels, false, leftOut);

    QCOMPARE(found.size(), cells.size());
    for (int i = 0; i < found.size(); ++i) {
        QCOMPARE(found.at(i).row, rows.at(i));
        // The row holds the cell's time course.
        QCOMPARE(courses(found.at(i).row, 0), float(10 * cells.at(i)));
        QCOMPARE(courses(found.at(i).row, 2), float(10 * cells.at(i) + 2));
        QCOMPARE(found.at(i).x, 100 + 3 * (cells.at(i) % 2));
        QCOMPARE(found.at(i).y, 50 + 3 * (cells.at(i) / 2));
        QCOMPARE(found.at(i).z, 20);
    }
}

QTEST_APPLESS_MAIN(TestVtcExtraction)
#include "tst_vtcextraction.moc"

// The demo dataset: its files, and the ground truth it promises (each
// network's regions correlate strongly only in their own condition).

#include "corvana/host.h"
#include "corvana/hostfunctions.h"
#include "corvana/writers.h"

#include <QtTest>

#include <cmath>
#include <cstring>

using namespace corvana;

namespace {

// Mean time course of one region, its voxels read where the plug-in reads
// them for tal coordinates.
std::vector<double> regionMean(const VtcData &vtc, const VoiRegion &region)
{
    // One sum per volume, divided by the number of voxels at the end. The region must not be
    // empty, or the division gives NaN; files() checks that the eight regions used here have at
    // least 300 voxels.
    std::vector<double> mean(size_t(vtc.volumes), 0.0);
    const int X = vtc.sizeX(), Y = vtc.sizeY();
    for (const auto &c : region.voxels) {
        // The axes change places and direction: the second coordinate gives x, the third y and the
        // first z, each counted down from 128. The voxel (-36, 20, 50) becomes x 108, y 78, z 164.
        const int x = 128 - c[1], y = 128 - c[2], z = 128 - c[0];
        // The distance from the box's edge is divided by the resolution and rounded to the nearest
        // index, halves upwards. At resolution 3 a distance of 50 gives 16.67 and so index 17.
        const int ix = int(std::floor(double(float(x - vtc.xFirst) / float(vtc.resolution)) + 0.5));
        const int iy = int(std::floor(double(float(y - vtc.yFirst) / float(vtc.resolution)) + 0.5));
        const int iz = int(std::floor(double(float(z - vtc.zFirst) / float(vtc.resolution)) + 0.5));
        // Time runs fastest, then x, y and z, so the volumes of one voxel lie side by side. With
        // 240 volumes the voxel at index (1, 0, 0) starts at value 240.
        const size_t base = size_t(vtc.volumes) * (size_t(ix) + size_t(iy) * X + size_t(iz) * X * Y);
        for (int t = 0; t < vtc.volumes; ++t)
            mean[size_t(t)] += vtc.value(base + size_t(t));
    }
    for (double &v : mean)
        v /= double(region.voxels.size());
    return mean;
}

// Correlation over the volumes (from 1) that `keep` selects.
template<typename Keep>
double correlation(const std::vector<double> &a, const std::vector<double> &b, Keep keep)
{
    // Pearson correlation in two passes: the first finds the means over the selected volumes, the
    // second sums the products of the deviations. If nothing is selected or a series is constant,
    // the result is NaN, which fails every comparison made in this test.
    double sa = 0, sb = 0, n = 0;
    for (size_t t = 0; t < a.size(); ++t) {
        // Indexes start at 0 but protocol volumes at 1, hence the + 1.
        if (keep(int(t) + 1)) {
            sa += a[t];
            sb += b[t];
            ++n;
        }
    }
    const double ma = sa / n, mb = sb / n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t t = 0; t < a.size(); ++t) {
        if (keep(int(t) + 1)) {
            sab += (a[t] - ma) * (b[t] - mb);
            saa += (a[t] - ma) * (a[t] - ma);
            sbb += (b[t] - mb) * (b[t] - mb);
        }
    }
    return sab / std::sqrt(saa * sbb);
}

} // namespace

// The dataset is written once into dir by initTestCase(), and the other tests load it through the
// host. files() checks the layout that groundTruth() relies on, such as the order of the
// conditions and the number of regions.
class TestCorvanaDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void files();
    void groundTruth_data();
    void groundTruth();

private:
    QTemporaryDir dir;
};

void TestCorvanaDemo::initTestCase()
{
    QString error;
    QVERIFY2(writeDemoDataset(dir.path(), &error), qPrintable(error));
}

void TestCorvanaDemo::files()
{
    Host &host = Host::instance();
    // The host is a single instance for the whole process, so each test starts by clearing what an
    // earlier one loaded.
    host.reset();
    const char *subjects[] = {"sub-01", "sub-02", "sub-03"};
    for (int s = 0; s < 3; ++s) {
        const QString folder = dir.filePath(QLatin1String(subjects[s])) + QLatin1Char('/');
        QVERIFY(host.openDocument(folder + QStringLiteral("anat.vmr")));
        int x = 0, y = 0, z = 0;
        const unsigned char *head = hxGetCurrentVMR(&x, &y, &z);
        QCOMPARE(std::make_tuple(x, y, z), std::make_tuple(256, 256, 256));
        // x runs fastest, then y, then z, so the index is x + 256 * (y + 256 * z).
        QVERIFY(head[128 + 256 * (128 + 256 * 128)] > 0); // the middle is inside the head
        QCOMPARE(int(head[0]), 0);                        // a corner is not

        QVERIFY(host.linkVtcToCurrentDocument(folder + QStringLiteral("func.vtc")));
        const VtcData *vtc = host.currentVtc();
        QCOMPARE(vtc->volumes, 240);
        QCOMPARE(vtc->resolution, 3);
        QCOMPARE(vtc->repetitionTime, 2000.0f);
        // The second subject differs on purpose: its values are floats and it names no protocol,
        // so both storage types and both cases of linking are covered.
        QCOMPARE(vtc->dataType, s == 1 ? VtcDataType::Float32 : VtcDataType::Int16);
        QCOMPARE(vtc->linkedProtocol, s == 1 ? QString() : QStringLiteral("task.prt"));

        QVERIFY(host.loadVois(folder + QStringLiteral("regions.voi")));
        const VoiSet *set = host.currentVois();
        QCOMPARE(set->space, VoiSpace::Tal);
        // Eight regions with voxels, then one without any.
        QCOMPARE(set->regions.size(), 9);
        QCOMPARE(set->regions.last().name, QStringLiteral("Empty"));
        QVERIFY(set->regions.last().voxels.empty());
        for (int r = 0; r < 8; ++r) {
            const VoiRegion &region = set->regions.at(r);
            QVERIFY2(region.voxels.size() >= 300 && region.voxels.size() <= 5000, qPrintable(region.name));
            // Every voxel lands inside the VTC box as the plug-in reads it.
            for (const auto &c : region.voxels) {
                const int vx = 128 - c[1], vy = 128 - c[2], vz = 128 - c[0];
                // Adding 0.5 before the comparison makes it hold for the rounded index as well.
                // With 10 voxels at resolution 3, a distance of 28 gives 9.83 and passes, while 29
                // gives 10.17 and would round to index 10, outside the box.
                QVERIFY(vx - vtc->xFirst >= 0 && (vx - vtc->xFirst) / 3.0 + 0.5 < vtc->sizeX());
                QVERIFY(vy - vtc->yFirst >= 0 && (vy - vtc->yFirst) / 3.0 + 0.5 < vtc->sizeY());
                QVERIFY(vz - vtc->zFirst >= 0 && (vz - vtc->zFirst) / 3.0 + 0.5 < vtc->sizeZ());
            }
        }

        QVERIFY(host.loadProtocol(folder + QStringLiteral("task.prt")));
        const ProtocolData *protocol = host.currentProtocol();
        QCOMPARE(protocol->conditions.size(), 4);
        const QStringList names{QStringLiteral("Rest"), QStringLiteral("Motor"), QStringLiteral("Visual"), QStringLiteral("Cue")};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(protocol->conditions.at(c).name, names.at(c));
        const ProtocolCondition &cue = protocol->conditions.at(3);
        QVERIFY(!cue.starts.empty());
        QCOMPARE(cue.starts, cue.ends); // single-volume events
        // The blocks cover the run once.
        std::vector<int> cover(241, 0);
        // Slot 0 of cover stays unused because volumes count from 1. The fourth condition is left
        // out, as its events fall on volumes that the blocks already cover.
        for (int c = 0; c < 3; ++c) {
            const ProtocolCondition &block = protocol->conditions.at(c);
            for (size_t i = 0; i < block.starts.size(); ++i)
                for (int t = block.starts[i]; t <= block.ends[i]; ++t)
                    ++cover[size_t(t)];
        }
        // A gap would leave a 0 and an overlap a 2, so 240 ones prove that each volume belongs to
        // exactly one block.
        QCOMPARE(std::count(cover.begin() + 1, cover.end(), 1), 240L);
    }
}

void TestCorvanaDemo::groundTruth_data()
{
    QTest::addColumn<QString>("subject");
    QTest::newRow("sub-01") << QStringLiteral("sub-01");
    QTest::newRow("sub-02") << QStringLiteral("sub-02");
    QTest::newRow("sub-03") << QStringLiteral("sub-03");
}

// Loads one subject, averages each region over its voxels and then correlates pairs of regions
// within the volumes of one condition at a time.
void TestCorvanaDemo::groundTruth()
{
    QFETCH(QString, subject);
    Host &host = Host::instance();
    host.reset();
    const QString folder = dir.filePath(subject) + QLatin1Char('/');
    QVERIFY(host.openDocument(folder + QStringLiteral("anat.vmr")));
    QVERIFY(host.linkVtcToCurrentDocument(folder + QStringLiteral("func.vtc")));
    QVERIFY(host.loadVois(folder + QStringLiteral("regions.voi")));
    QVERIFY(host.loadProtocol(folder + QStringLiteral("task.prt")));
    const VtcData &vtc = *host.currentVtc();
    const VoiSet &set = *host.currentVois();
    std::vector<std::vector<double>> means;
    for (int r = 0; r < 8; ++r)
        means.push_back(regionMean(vtc, set.regions.at(r)));

    // Volumes of each block condition, from the protocol.
    std::vector<int> condition(241, -1);
    // Turns the intervals into a lookup from volume to condition index. Both ends of an interval
    // belong to it.
    for (int c = 0; c < 3; ++c) {
        const ProtocolCondition &block = host.currentProtocol()->conditions.at(c);
        for (size_t i = 0; i < block.starts.size(); ++i)
            for (int t = block.starts[i]; t <= block.ends[i]; ++t)
                condition[size_t(t)] = c;
    }
    // These are positions in the protocol's list of conditions, whose order files() checks.
    const int rest = 0, motor = 1, visual = 2;
    struct Pair { int a, b, strongIn; };
    // Each entry holds two region indexes and the one condition in which they should correlate.
    const Pair networks[] = {{0, 1, motor}, {2, 3, visual}, {4, 5, rest}};
    for (const Pair &p : networks) {
        for (int c = 0; c < 3; ++c) {
            // Only volumes of condition c count, so a difference in level between blocks cannot
            // pass for a correlation.
            const double r = correlation(means[size_t(p.a)], means[size_t(p.b)],
                                         [&](int t) { return condition[size_t(t)] == c; });
            const QString what = QStringLiteral("%1 with %2 in condition %3: %4")
                                     .arg(set.regions.at(p.a).name, set.regions.at(p.b).name).arg(c).arg(r);
            // The two limits leave a wide gap: a value such as 0.6 fails in either case.
            if (c == p.strongIn)
                QVERIFY2(r > 0.8, qPrintable(what));
            else
                QVERIFY2(std::fabs(r) < 0.45, qPrintable(what));
        }
    }
    // The two IPS regions share a steady signal in every condition.
    for (int c = 0; c < 3; ++c)
        QVERIFY(correlation(means[6], means[7], [&](int t) { return condition[size_t(t)] == c; }) > 0.6);
    // Regions of different networks stay apart over the whole run.
    QVERIFY(std::fabs(correlation(means[0], means[2], [](int) { return true; })) < 0.3);
}

QTEST_GUILESS_MAIN(TestCorvanaDemo)
#include "tst_corvana_demo.moc"

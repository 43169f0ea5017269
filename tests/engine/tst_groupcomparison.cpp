/*
 * Checks the pairwise spectral comparison of a group of results against distances computed
 * directly by the library. The helper result() builds connectivity objects that the test class
 * owns, and compareResults() takes plain pointers to them and returns messages, a completion flag,
 * the padding size and the distance matrix. The tests cover equal and unequal sizes, full and
 * tree-filtered matrices, and input that stops the comparison. cleanup() frees the objects after
 * each test, so pointers must not be kept across tests.
 */
#include "engine/connectivityobject.h"
#include "engine/graphlibrary.h"
#include "engine/groupcomparison.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {

// A symmetric matrix with zero diagonal whose spectrum depends on `seed`.
Eigen::MatrixXf weights(int n, float seed)
{
    // The product (i + 1)(j + 1) makes it symmetric, and the weights off the diagonal lie between
    // 0.1 and about 0.85. For seed 1, m(0, 1) has (14 + 13) % 17 = 10, giving 0.1 + 8 / 17, about
    // 0.57.
    Eigen::MatrixXf m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m(i, j) = i == j ? 0.0f : 0.1f + 0.8f * float(((i + 1) * (j + 1) * 7 + int(seed * 13)) % 17) / 17.0f;
    return m;
}

// The tests compare these texts word for word and in order, so a change of wording in the engine
// has to be made here too.
const QString SizeNotice = QStringLiteral("Group matrix sizes do not match. They will be padded with zeros.");
const QString FilteredNotice = QStringLiteral("Will use the MST-filtered connectivity matrices.");
const QString FullNotice = QStringLiteral("Will use the full-weighted connectivity matrices.");
QString missingTree(const QString &subject)
{
    return QStringLiteral("Subject %1 was computed without its minimum spanning tree; compute it again with the tree "
                          "(\"compute Minimum Spanning Tree\", or \"mst\": true in a study file), or compare the "
                          "full-weighted matrices. Aborting comparison.")
        .arg(subject);
}
const QString Computing = QStringLiteral("Computing distance score...");

} // namespace

class TestGroupComparison : public QObject
{
    Q_OBJECT

    std::vector<std::unique_ptr<ConnectivityObject>> owned;

    // Names follow the number of objects already owned: S0, S1 and so on. Braced lists are
    // evaluated left to right, so the names match the positions in the group. The returned pointer
    // stays valid as the vector grows, because only the unique_ptr moves.
    const ConnectivityObject *result(const QVector<Eigen::MatrixXf> &matrices, bool tree)
    {
        owned.push_back(std::make_unique<ConnectivityObject>(QStringLiteral("S%1").arg(owned.size())));
        owned.back()->setMatrices(matrices);
        if (tree)
            owned.back()->buildMst();
        return owned.back().get();
    }

private slots:
    // Emptying the list also makes the names start at S0 again in the next test.
    void cleanup() { owned.clear(); }

    void equalSizes()
    {
        // Per-interval results take part with their first matrix only.
        const QVector<const ConnectivityObject *> results{
            result({weights(4, 1), weights(4, 9)}, false), result({weights(4, 2)}, false),
            result({weights(4, 3)}, false)};
        const group::Comparison c = groupcomparison::compareResults(results, false);

        QCOMPARE(c.messages, (QStringList{FullNotice, Computing}));
        QVERIFY(c.completed);
        QCOMPARE(c.paddingSize, 4);
        QCOMPARE(c.distances.rows(), Eigen::Index(3));
        QCOMPARE(c.distances.cols(), Eigen::Index(3));
        const QVector<Eigen::MatrixXf> firsts{weights(4, 1), weights(4, 2), weights(4, 3)};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Only the diagonal and the upper triangle are filled; entries with j < i stay
                // zero.
                const float expected =
                    j < i ? 0.0f : tessela::distances::spectral_euclidean(firsts.at(i), firsts.at(j), 4);
                QCOMPARE(c.distances(i, j), expected);
            }
            // The diagonal is computed like any other pair, so it is held to a tolerance and not
            // to exact zero.
            QVERIFY(qAbs(c.distances(i, i)) < 1e-5f);
        }
        QVERIFY(c.distances(0, 1) > 0.0f);
    }

    // Both orders are tried, so the padding must follow the larger matrix wherever it stands in
    // the group.
    void paddedSizes_data()
    {
        QTest::addColumn<int>("firstSize");
        QTest::addColumn<int>("secondSize");
        QTest::newRow("3 then 5") << 3 << 5;
        QTest::newRow("5 then 3") << 5 << 3;
    }

    void paddedSizes()
    {
        QFETCH(int, firstSize);
        QFETCH(int, secondSize);
        const Eigen::MatrixXf a = weights(firstSize, 1), b = weights(secondSize, 2);
        const group::Comparison c = groupcomparison::compareResults({result({a}, false), result({b}, false)}, false);
        QCOMPARE(c.messages, (QStringList{SizeNotice, FullNotice, Computing}));
        QCOMPARE(c.paddingSize, 5);
        QCOMPARE(c.distances(0, 1), tessela::distances::spectral_euclidean(a, b, 5));
    }

    void filteredUsesTrees()
    {
        const ConnectivityObject *x = result({weights(5, 1)}, true);
        const ConnectivityObject *y = result({weights(5, 4)}, true);
        const group::Comparison c = groupcomparison::compareResults({x, y}, true);
        QCOMPARE(c.messages, (QStringList{FilteredNotice, Computing}));
        QCOMPARE(c.distances(0, 1), tessela::distances::spectral_euclidean(
                                        x->mstMatrices().first(), y->mstMatrices().first(), 5));
        // Shows that the trees make a difference; otherwise the comparison above could pass with
        // the full matrices.
        QVERIFY(c.distances(0, 1) != groupcomparison::compareResults({x, y}, false).distances(0, 1));
    }

    void filteredWithoutTreeStops()
    {
        const group::Comparison c = groupcomparison::compareResults(
            {result({weights(4, 1)}, true), result({weights(4, 2)}, false), result({weights(4, 3)}, true)},
            true);
        // The second object, S1, has no tree. The comparison stops there, before the computing
        // message, and leaves the distances empty.
        QCOMPARE(c.messages, (QStringList{FilteredNotice, missingTree(QStringLiteral("S1"))}));
        QVERIFY(!c.completed);
        QCOMPARE(c.distances.size(), Eigen::Index(0));
    }

    void resultWithoutMatricesStops()
    {
        const group::Comparison c =
            groupcomparison::compareResults({result({weights(4, 1)}, false), result({}, false)}, false);
        QVERIFY(!c.completed);
        QCOMPARE(c.messages.size(), 1);
        // Only the subject's name is looked for; the wording is left free.
        QVERIFY2(c.messages.first().contains(QStringLiteral("S1")), qPrintable(c.messages.first()));
    }

    void tableFormat()
    {
        Eigen::MatrixXf d(2, 2);
        // Eigen fills row by row. Numbers get six significant digits, so 2000000 turns into 2e+06,
        // and each value is followed by a tab, even the last in its row.
        d << 0.000123456789f, 2000000.0f, 0.0f, 1.5f;
        QCOMPARE(group::formatDistanceTable(d), QStringLiteral("0.000123457\t2e+06\t\n0\t1.5\t\n"));
        QCOMPARE(group::formatDistanceTable(Eigen::MatrixXf()), QString());
    }
};

// Starts without a GUI application, so tests here cannot create widgets.
QTEST_GUILESS_MAIN(TestGroupComparison)
#include "tst_groupcomparison.moc"

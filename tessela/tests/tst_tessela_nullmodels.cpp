#include "testgraphs.h"

#include <tessela/density.h>
#include <tessela/nullmodels.h>
#include <tessela/richclub.h>

#include <QTest>

#include <algorithm>
#include <vector>

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

std::vector<float> sortedWeights(const Eigen::MatrixXf &W)
{
    std::vector<float> w;
    for (Eigen::Index j = 1; j < W.rows(); ++j)
        for (Eigen::Index i = 0; i < j; ++i)
            if (W(i, j) > 0)
                w.push_back(W(i, j));
    std::sort(w.begin(), w.end());
    return w;
}

// Each node joined to its k nearest neighbours on each side of a ring.
Eigen::MatrixXf ringLattice(int n, int k)
{
    std::vector<Edge> edges;
    for (int i = 0; i < n; ++i)
        for (int d = 1; d <= k; ++d)
            edges.push_back({i, (i + d) % n, 1.0f});
    return graph(n, edges);
}

} // namespace

class TestTesselaNullModels : public QObject
{
    Q_OBJECT

private slots:
    void swapsKeepDegreesAndWeights_data();
    void swapsKeepDegreesAndWeights();
    void completeGraphCannotChange();
    void characteristicPathLength_data();
    void characteristicPathLength();
    void smallWorldOfKnownGraphs();
    void smallWorldIndependentOfThreads();
    void normalisedRichClubAgainstAllGraphs();
    void normalisedRichClubWithoutSwaps();
    void normalisedRichClubIndependentOfThreads();
    void proportionalThreshold_data();
    void proportionalThreshold();
    void densitySteps_data();
    void densitySteps();
    void sweepWithAreaUnderCurve();
};

void TestTesselaNullModels::swapsKeepDegreesAndWeights_data()
{
    QTest::addColumn<bool>("lattice");
    QTest::newRow("randomised") << false;
    QTest::newRow("latticised") << true;
}

void TestTesselaNullModels::swapsKeepDegreesAndWeights()
{
    QFETCH(bool, lattice);
    const Eigen::MatrixXf W = randomGraph(40, 0.2, 11);
    auto make = [&](std::uint64_t seed) {
        return lattice ? tessela::nullmodels::latticised(W, 10, seed) : tessela::nullmodels::randomised(W, 10, seed);
    };
    const Eigen::MatrixXf R = make(1);
    QCOMPARE(tessela::degree(R), tessela::degree(W));
    QCOMPARE(sortedWeights(R), sortedWeights(W)); // each weight moved with its edge
    QCOMPARE(Eigen::MatrixXf(R.transpose()), R);
    QCOMPARE(R.diagonal(), Eigen::VectorXf(Eigen::VectorXf::Zero(40)));
    QVERIFY((R.array() > 0).cwiseNotEqual(W.array() > 0).count() > 40); // edges did move
    QCOMPARE(make(1), R);
    QVERIFY(make(2) != R);
    if (lattice) {
        // Pulling edges towards a ring raises the clustering of a random graph.
        QVERIFY(tessela::clustering_coeff(R).mean() > 1.5f * tessela::clustering_coeff(W).mean());
    }
}

void TestTesselaNullModels::completeGraphCannotChange()
{
    // Every target edge exists already, so no swap is possible.
    Eigen::MatrixXf W = randomGraph(8, 1.0, 2);
    QCOMPARE(tessela::nullmodels::randomised(W, 10, 4), W);
    QCOMPARE(tessela::nullmodels::latticised(W, 10, 4), W);
    // Fewer than two edges: nothing to swap either.
    const Eigen::MatrixXf one = graph(3, {{0, 2, 0.5f}});
    QCOMPARE(tessela::nullmodels::randomised(one), one);
}

void TestTesselaNullModels::characteristicPathLength_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::addColumn<double>("length");
    // Path 0-1-2 of weight 1: ordered pairs at 1, 1, 2 (twice each).
    QTest::newRow("path") << graph(3, {{0, 1, 1}, {1, 2, 1}}) << 4.0 / 3.0;
    // Weight 2 is length 0.5: the shortcut 0-1-2 (1) beats the edge 0-2 (weight 0.5, length 2).
    QTest::newRow("weights are inverse lengths") << graph(3, {{0, 1, 2}, {1, 2, 2}, {0, 2, 0.5f}}) << 2.0 / 3.0;
    // Only connected pairs count: (0, 1) at 1 and (2, 3) at 2.
    QTest::newRow("two components") << graph(4, {{0, 1, 1}, {2, 3, 0.5f}}) << 1.5;
    QTest::newRow("no edges") << Eigen::MatrixXf(Eigen::MatrixXf::Zero(3, 3)) << 0.0;
}

void TestTesselaNullModels::characteristicPathLength()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(double, length);
    QVERIFY(std::abs(tessela::nullmodels::characteristic_path_length(W) - length) < 1e-6);
}

void TestTesselaNullModels::smallWorldOfKnownGraphs()
{
    tessela::nullmodels::SmallWorldOptions options;
    options.randomisations = 20;
    // A complete graph is its own null model: gamma = lambda = sigma = 1, omega = 0.
    const auto same = tessela::nullmodels::small_world(complete(10, 0.7f), options);
    QCOMPARE(same.normalisedClustering, 1.0f);
    QCOMPARE(same.normalisedPathLength, 1.0f);
    QCOMPARE(same.sigma, 1.0f);
    QCOMPARE(same.omega, 0.0f);
    QCOMPARE(same.clustering, 1.0f);

    // A ring lattice (60 nodes, 3 neighbours a side) clusters far more than
    // its randomisations (C = 0.6 against about k/n = 0.1) and has longer paths.
    const auto ring = tessela::nullmodels::small_world(ringLattice(60, 3), options);
    QVERIFY(std::abs(ring.clustering - 0.6f) < 1e-6f);
    QVERIFY2(ring.normalisedClustering > 3.0f, QByteArray::number(ring.normalisedClustering).constData());
    QVERIFY2(ring.normalisedPathLength > 1.5f, QByteArray::number(ring.normalisedPathLength).constData());
    // Its latticisation clusters at least as much as a ring does, so omega is
    // near its lattice end: L_rand / L - C / C_latt < 0.
    QVERIFY2(ring.omega < 0.0f, QByteArray::number(ring.omega).constData());

    // No edges: ratios of zeros are undefined.
    const auto empty = tessela::nullmodels::small_world(Eigen::MatrixXf::Zero(4, 4), options);
    QVERIFY(std::isnan(empty.sigma) && std::isnan(empty.omega));
}

void TestTesselaNullModels::smallWorldIndependentOfThreads()
{
    const Eigen::MatrixXf W = randomGraph(30, 0.3, 8);
    tessela::nullmodels::SmallWorldOptions options;
    options.randomisations = 12;
    options.seed = 5;
    options.threads = 1;
    const auto one = tessela::nullmodels::small_world(W, options);
    options.threads = 4;
    const auto four = tessela::nullmodels::small_world(W, options);
    QCOMPARE(four.sigma, one.sigma);
    QCOMPARE(four.omega, one.omega);
    options.seed = 6;
    QVERIFY(tessela::nullmodels::small_world(W, options).randomPathLength != one.randomPathLength);
}

void TestTesselaNullModels::normalisedRichClubAgainstAllGraphs()
{
    //   2 - 0 - 3        degrees 3, 3, 2, 2, 2, 2: only the hubs 0 and 1
    //   |   |   |        have degree > 2, so phi(2) is 1 when they are joined
    //   4 - 1 - 5        and 0 otherwise; levels 0 and 1 hold every node
    const Eigen::MatrixXf W =
        graph(6, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {1, 4, 1}, {1, 5, 1}, {2, 4, 1}, {3, 5, 1}});
    const Eigen::VectorXf degrees = tessela::degree(W);
    // The swaps sample the graphs of these degrees evenly; average phi over all of them.
    std::vector<std::pair<int, int>> pairs;
    for (int j = 1; j < 6; ++j)
        for (int i = 0; i < j; ++i)
            pairs.push_back({i, j});
    Eigen::VectorXd mean = Eigen::VectorXd::Zero(3);
    int graphs = 0;
    for (unsigned mask = 0; mask < (1u << pairs.size()); ++mask) {
        Eigen::MatrixXf G = Eigen::MatrixXf::Zero(6, 6);
        for (size_t e = 0; e < pairs.size(); ++e)
            if (mask & (1u << e))
                G(pairs[e].first, pairs[e].second) = G(pairs[e].second, pairs[e].first) = 1;
        if (tessela::degree(G) != degrees)
            continue;
        mean += tessela::rich_club(G, false).cast<double>();
        ++graphs;
    }
    mean /= graphs;
    QVERIFY(mean[2] > 0.1 && mean[2] < 0.9); // the hubs are joined in some graphs only

    const Eigen::VectorXf normalised = tessela::rich_club_normalised(W, false, 4000, 3);
    const Eigen::VectorXf phi = tessela::rich_club(W, false);
    QCOMPARE(normalised.size(), Eigen::Index(3));
    for (Eigen::Index k = 0; k < 3; ++k) {
        const double expected = phi[k] / mean[k];
        QVERIFY2(std::abs(normalised[k] - expected) < 0.03 * expected,
                 qPrintable(QString("level %1: %2, expected %3").arg(k).arg(double(normalised[k])).arg(expected)));
    }
}

void TestTesselaNullModels::normalisedRichClubWithoutSwaps()
{
    // A complete graph is its own only randomisation.
    for (const bool weighted : {false, true})
        COMPARE_VEC(tessela::rich_club_normalised(randomGraph(7, 1.0, 9), weighted, 5, 0),
                    Eigen::VectorXf(Eigen::VectorXf::Ones(6)));
    // No level has two nodes above it.
    QCOMPARE(tessela::rich_club_normalised(Eigen::MatrixXf::Zero(4, 4), false, 5, 0).size(), Eigen::Index(0));
    // Without randomisations there is nothing to divide by.
    QVERIFY(tessela::rich_club_normalised(complete(4, 1.0f), false, 0, 0).array().isNaN().all());
}

void TestTesselaNullModels::normalisedRichClubIndependentOfThreads()
{
    const Eigen::MatrixXf W = randomGraph(40, 0.2, 8);
    for (const bool weighted : {false, true}) {
        const Eigen::VectorXf one = tessela::rich_club_normalised(W, weighted, 16, 5, 1);
        QVERIFY(tessela::rich_club_normalised(W, weighted, 16, 5, 4) == one);
        QVERIFY(tessela::rich_club_normalised(W, weighted, 16, 6, 4) != one);
    }
}

void TestTesselaNullModels::proportionalThreshold_data()
{
    QTest::addColumn<double>("density");
    QTest::addColumn<Eigen::MatrixXf>("kept");

    // Weights 0.1 .. 0.6 on the six pairs of 4 nodes, plus a tie.
    //   0-1 .6, 0-2 .5, 0-3 .4, 1-2 .4, 1-3 .2, 2-3 -1 (no edge)
    QTest::newRow("half: 3 of 6 pairs, the tie to the smaller pair")
        << 0.5 << graph(4, {{0, 1, .6f}, {0, 2, .5f}, {0, 3, .4f}});
    QTest::newRow("rounds to nearest: 0.25 of 6 is 2") << 0.25 << graph(4, {{0, 1, .6f}, {0, 2, .5f}});
    QTest::newRow("more than there are edges") << 1.0
                                               << graph(4, {{0, 1, .6f}, {0, 2, .5f}, {0, 3, .4f}, {1, 2, .4f}, {1, 3, .2f}});
    QTest::newRow("zero") << 0.0 << Eigen::MatrixXf(Eigen::MatrixXf::Zero(4, 4));
}

void TestTesselaNullModels::proportionalThreshold()
{
    QFETCH(double, density);
    QFETCH(Eigen::MatrixXf, kept);
    // Only the upper triangle is read: the lower one holds noise.
    Eigen::MatrixXf W = graph(4, {{0, 1, .6f}, {0, 2, .5f}, {0, 3, .4f}, {1, 2, .4f}, {1, 3, .2f}, {2, 3, -1}});
    W(3, 0) = 9.0f;
    W.diagonal().setConstant(5.0f);
    QCOMPARE(tessela::density::proportional_threshold(W, density), kept);
}

void TestTesselaNullModels::densitySteps_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("step");
    QTest::addColumn<std::vector<double>>("expected");
    QTest::addColumn<QString>("error");

    QTest::newRow("defaults") << 0.05 << 0.40 << 0.05
                              << std::vector<double>{0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.40} << "";
    QTest::newRow("end not on a step") << 0.1 << 0.35 << 0.1 << std::vector<double>{0.1, 0.2, 0.3} << "";
    QTest::newRow("one density") << 0.2 << 0.2 << 0.05 << std::vector<double>{0.2} << "";
    QTest::newRow("from 0") << 0.0 << 0.4 << 0.05 << std::vector<double>{}
                            << "densities must satisfy 0 < from <= to <= 1";
    QTest::newRow("to above 1") << 0.1 << 1.5 << 0.1 << std::vector<double>{}
                                << "densities must satisfy 0 < from <= to <= 1";
    QTest::newRow("reversed") << 0.4 << 0.1 << 0.05 << std::vector<double>{}
                              << "densities must satisfy 0 < from <= to <= 1";
    QTest::newRow("step 0") << 0.1 << 0.4 << 0.0 << std::vector<double>{}
                            << "the density step must be greater than 0";
    QTest::newRow("too many") << 1e-9 << 1.0 << 1e-9 << std::vector<double>{} << "more than 10000 densities";
}

void TestTesselaNullModels::densitySteps()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, step);
    QFETCH(std::vector<double>, expected);
    QFETCH(QString, error);
    std::string message;
    const std::vector<double> got = tessela::density::steps(from, to, step, message);
    QCOMPARE(QString::fromStdString(message), error);
    QCOMPARE(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k)
        QVERIFY(std::abs(got[k] - expected[k]) < 1e-12);
}

void TestTesselaNullModels::sweepWithAreaUnderCurve()
{
    // Trapezoids: (0, 0), (1, 2), (3, 2) enclose 1 + 4.
    QCOMPARE(tessela::density::area_under_curve({0, 1, 3}, {0, 2, 2}), 5.0);
    QCOMPARE(tessela::density::area_under_curve({0.5}, {3}), 0.0);

    // The mean degree of a graph thresholded at density d is d (n - 1) when
    // every pair is an edge; its area over [0.1, 0.5] is then 0.12 (n - 1).
    const int n = 21;
    const Eigen::MatrixXf W = randomGraph(n, 1.0, 3);
    std::string error;
    const std::vector<double> densities = tessela::density::steps(0.1, 0.5, 0.1, error);
    const auto meanDegree = [](const Eigen::MatrixXf &A) {
        return Eigen::VectorXf::Constant(1, tessela::degree(A).mean()).eval();
    };
    const tessela::density::Sweep s = tessela::density::sweep(W, densities, meanDegree);
    QCOMPARE(s.values.rows(), Eigen::Index(5));
    QCOMPARE(s.values.cols(), Eigen::Index(1));
    for (size_t k = 0; k < densities.size(); ++k)
        QVERIFY(std::abs(s.values(Eigen::Index(k), 0) - float(densities[k] * (n - 1))) < 1e-5f);
    QVERIFY(std::abs(s.area[0] - 0.12f * (n - 1)) < 1e-5f);

    // Per node: one column per node, each with its own area.
    const tessela::density::Sweep nodes = tessela::density::sweep(W, densities, tessela::degree, 1);
    QCOMPARE(nodes.values.cols(), Eigen::Index(n));
    QCOMPARE(nodes.values.row(2), tessela::degree(tessela::density::proportional_threshold(W, 0.3)).transpose());
}

QTEST_GUILESS_MAIN(TestTesselaNullModels)
#include "tst_tessela_nullmodels.moc"

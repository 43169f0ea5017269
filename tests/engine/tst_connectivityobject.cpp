/*
 * Exercises a connectivity result on its own: building spanning trees from its matrices, reading
 * condition names, seed labels and intervals through the subject it holds, and opening and closing
 * its results window. Each test makes its own result, so the tests share only the dialog factory,
 * which initTestCase installs through a free function. showUI() opens a window only while a
 * factory is set, so a test that clears it has to put it back.
 */
#include "core/protocol.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"
#include "engine/graphlibrary.h"
#include "results/connectivityobjectui.h"

#include <QPointer>
#include <QTest>

#include <memory>

namespace {

// Symmetric, since each weight depends on i + j alone, with a zero diagonal and other weights from
// 1/11 to 1, so every pair of nodes has an edge. For n = 5 and seed 0, m(0, 1) is (2 * 3) % 11 + 1
// = 7, over 11.
Eigen::MatrixXf weights(int n, int seed)
{
    Eigen::MatrixXf m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m(i, j) = i == j ? 0.0f : float(((i + j + 1) * (seed + 3)) % 11 + 1) / 11.0f;
    return m;
}

} // namespace

class TestConnectivityObject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // What the main dialog does for its results.
        setResultsDialogFactory(&ConnectivityObjectUI::factory());
    }

    void treesFollowTheMatrices()
    {
        const QVector<Eigen::MatrixXf> matrices{weights(5, 0), weights(5, 1), weights(5, 2)};
        ConnectivityObject result(QStringLiteral("Subject 1"));
        result.setMatrices(matrices);
        QVERIFY(!result.hasMst());

        // The second call must replace the trees or leave them alone: three matrices give three
        // trees, not six.
        result.buildMst();
        result.buildMst();
        QVERIFY(result.hasMst());
        QCOMPARE(result.mstMatrices().size(), 3);
        QCOMPARE(result.mstIntMatrices().size(), 3);
        for (int i = 0; i < 3; ++i) {
            // The reference comes from the library with the same flags, and the match is exact, so
            // a change of flags in buildMst() shows up here.
            const auto tree = tessela::mst::minimum_spanning_tree(matrices.at(i), false, true);
            QVERIFY(result.mstMatrices().at(i) == tree.first);
            QVERIFY(result.mstIntMatrices().at(i) == tree.second);
            // A tree over 5 nodes has 4 edges, each stored in both triangles, hence 8 nonzero
            // entries.
            QCOMPARE(result.mstIntMatrices().at(i).count(), Eigen::Index(2 * (5 - 1)));
        }
        QVERIFY(result.matrices() == matrices); // the source matrices are untouched
    }

    void treesOfNoMatrices()
    {
        ConnectivityObject result(QStringLiteral("empty"));
        result.buildMst();
        // True even with nothing to build, so hasMst() does not promise that mstMatrices() has a
        // first element.
        QVERIFY(result.hasMst());
        QVERIFY(result.mstMatrices().isEmpty());
        QVERIFY(result.mstIntMatrices().isEmpty());
    }

    // The map is keyed by the first volume of each interval, so a condition with two intervals
    // appears twice, and the keys put the conditions in the order of the run.
    void conditionNamesComeFromTheSubject()
    {
        ConnectivityObject result(QStringLiteral("Subject 1"));
        QVERIFY(result.conditionNames().isEmpty());

        Protocol protocol;
        Condition rest;
        rest.name = QStringLiteral("Rest");
        rest.index = 0;
        rest.intervals = {{1, 10}, {31, 40}};
        Condition task;
        task.name = QStringLiteral("Task");
        task.index = 1;
        task.intervals = {{11, 30}};
        protocol.addCondition(rest);
        protocol.addCondition(task);
        auto subject = std::make_shared<Subject>();
        subject->setProtocol(protocol);
        result.setSubject(subject);

        const QMap<int, QString> expected{{1, "Rest"}, {11, "Task"}, {31, "Rest"}};
        QCOMPARE(result.conditionNames(), expected);
    }

    void keepsItsSubjectAlive()
    {
        auto subject = std::make_shared<Subject>();
        subject->setName(QStringLiteral("kept"));
        // A weak pointer adds no owner, so once the test drops its own handle, only the result can
        // be keeping the subject alive.
        const std::weak_ptr<Subject> watch = subject;
        ConnectivityObject result(QStringLiteral("kept"));
        result.setSubject(subject);
        subject.reset();
        QVERIFY(!watch.expired());
        QCOMPARE(result.subject()->name(), QStringLiteral("kept"));
        QCOMPARE(result.subjectHandle().get(), result.subject());
    }

    void resultsWindowLifetime()
    {
        ConnectivityObject result(QStringLiteral("Subject 1"));
        QVERIFY(!ConnectivityObjectUI::dialogOf(&result));

        result.showUI();
        // QPointer turns null when the window is destroyed, which is how the end of the window is
        // seen below; a plain pointer would dangle.
        QPointer<ConnectivityObjectUI> first = ConnectivityObjectUI::dialogOf(&result);
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QCOMPARE(first->objectName(), QStringLiteral("ConnectivityObjectUI"));
        QVERIFY(!first->parentWidget());
        QCOMPARE(first->connectivityObject(), &result);

        // Showing again must reuse the open window, not make a second one.
        result.showUI();
        QCOMPARE(ConnectivityObjectUI::dialogOf(&result), first.data());

        first->close();
        // Polls with the event loop running, so the window may be deleted some time after close()
        // returns.
        QTRY_VERIFY(first.isNull());
        QVERIFY(!ConnectivityObjectUI::dialogOf(&result));

        result.showUI();
        QVERIFY(ConnectivityObjectUI::dialogOf(&result));
        QVERIFY(ConnectivityObjectUI::dialogOf(&result)->isVisible());
    }

    void noWindowWithoutFactory()
    {
        setResultsDialogFactory(nullptr);
        ConnectivityObject result(QStringLiteral("Subject 1"));
        result.showUI();
        QVERIFY(!ConnectivityObjectUI::dialogOf(&result));
        // Qt Test runs the slots in the order of declaration, and
        // destroyingTheResultClosesItsWindow still needs the factory.
        setResultsDialogFactory(&ConnectivityObjectUI::factory());
    }

    void resultWithoutSubject()
    {
        QVERIFY(intervalsOf(nullptr).isEmpty());
        ConnectivityObject result(QStringLiteral("r"));
        QVERIFY(intervalsOf(&result).isEmpty());
        QVERIFY(seedLabels(&result).isEmpty());
        QVERIFY(!usesProtocol(&result));
        QVERIFY(!resultOfWindow(nullptr));
        QVERIFY(!resultOfWindow(&result)); // a result is no window
    }

    void seedLabelsFollowSeeds()
    {
        auto subject = std::make_shared<Subject>();
        subject->setVoiNames({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        ConnectivityObject result(QStringLiteral("r"));
        result.setSubject(subject);
        QCOMPARE(seedLabels(&result), subject->voiNames());

        // Seeds are zero-based indices into the region names, and their order is kept: {2, 0}
        // gives C, A. With no seeds set, as above, all names are returned.
        subject->setSeeds({2, 0});
        QCOMPARE(seedLabels(&result), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));

        Protocol p;
        Condition rest;
        rest.name = QStringLiteral("Rest");
        rest.index = 0;
        rest.intervals = {{5, 9}};
        rest.intervalCount = 1;
        p.addCondition(rest);
        subject->setProtocol(p);
        subject->setUseProtocol(true);
        QVERIFY(usesProtocol(&result));
        QCOMPARE(intervalsOf(&result).firstVolumes(), (QVector<int>{5}));
    }

    void destroyingTheResultClosesItsWindow()
    {
        auto *result = new ConnectivityObject(QStringLiteral("Subject 1"));
        result->showUI();
        QPointer<ConnectivityObjectUI> window = ConnectivityObjectUI::dialogOf(result);
        // Without this check a window that never opened would pass the last one too.
        QVERIFY(window);
        delete result;
        // Checked straight after the delete with no event loop in between, so the window has to be
        // gone by the time the destructor returns.
        QVERIFY(window.isNull());
    }
};

QTEST_MAIN(TestConnectivityObject)
#include "tst_connectivityobject.moc"

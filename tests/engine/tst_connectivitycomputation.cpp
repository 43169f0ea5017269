// The plug-in's side of the computation: a subject's profile as the core's
// choice, the result object, and lost dumps reported without a host.

#include "core/protocol.h"
#include "data/subject.h"
#include "engine/connectivitycomputation.h"
#include "engine/connectivityobject.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestConnectivityComputation : public QObject
{
    Q_OBJECT

private slots:
    // Each refused row has one code out of range and the other in range, so the refusal can only
    // come from the code it names. Measures are accepted from 1 to 4, which is why 0 and 5 sit
    // just outside both ends; matrix values 0, 1 and 2 pass and 3 does not.
    void profileCodesBecomeAChoice_data()
    {
        QTest::addColumn<int>("measure");
        QTest::addColumn<int>("values");
        QTest::addColumn<QString>("refusal"); // empty: accepted

        QTest::newRow("correlation, absolute") << 1 << 0 << QString();
        QTest::newRow("partial correlation, negative") << 2 << 2 << QString();
        QTest::newRow("measure 0") << 0 << 0 << QStringLiteral("Unknown connectivity measure 0. Aborting.");
        QTest::newRow("covariance, positive") << 3 << 1 << QString();
        QTest::newRow("tangent, absolute") << 4 << 0 << QString();
        QTest::newRow("measure 5") << 5 << 1 << QStringLiteral("Unknown connectivity measure 5. Aborting.");
        QTest::newRow("values 3") << 1 << 3 << QStringLiteral("Unknown matrix values 3. Aborting.");
    }

    void profileCodesBecomeAChoice()
    {
        QFETCH(int, measure);
        QFETCH(int, values);
        QFETCH(QString, refusal);

        Subject subject;
        subject.setMeasure(measure);
        subject.setMatrixValues(values);
        // The seeds are out of ascending order on purpose: a conversion that sorted them would
        // return {0, 2} and fail the comparison below.
        subject.setSeeds({2, 0});
        subject.setUseProtocol(true);
        subject.setComputeMst(false);
        const core::Result<core::AnalysisChoice> choice = connectivity::analysisChoice(subject);
        // A row is accepted exactly when its refusal text is empty. Refused rows compare the
        // reason and return, because such a result holds no value to read.
        QCOMPARE(choice.ok(), refusal.isEmpty());
        if (!choice) {
            QCOMPARE(choice.error().reason, refusal);
            return;
        }
        // The enum values are turned back into profile codes, so the row's own numbers serve as
        // the expectation: 2 and 2 must come back as 2 and 2.
        QCOMPARE(core::measureCode(choice.value().measure), measure);
        QCOMPARE(core::valuesCode(choice.value().values), values);
        QCOMPARE(choice.value().seeds, (QVector<int>{2, 0}));
        QVERIFY(choice.value().scope == core::Scope::PerInterval);
        QVERIFY(!choice.value().spanningTrees);
    }

    void subjectDataNamesItsFiles()
    {
        Subject subject;
        subject.setName(QStringLiteral("S"));
        subject.setVtcPath(QStringLiteral("/d/run.vtc"));
        subject.setVoiPath(QStringLiteral("/d/regions.voi"));
        subject.setPrtPath(QStringLiteral("task.prt"));
        subject.setVoiNames({QStringLiteral("A"), QStringLiteral("B (empty)")});
        // One matrix per region: the row counts may differ, here 2 and 1, while the 5 columns are
        // shared.
        subject.setTimeSeries({Eigen::MatrixXf::Ones(2, 5), Eigen::MatrixXf::Zero(1, 5)});
        // Indices count from 0, so 1 marks the second region. Its name must still pass through
        // unchanged, suffix included.
        subject.setEmptyVois({1});
        const core::SubjectData data = subject.analysisData();
        QCOMPARE(data.name, QStringLiteral("S"));
        QCOMPARE(data.timeCoursesFile, QStringLiteral("/d/run.vtc"));
        QCOMPARE(data.regionsFile, QStringLiteral("/d/regions.voi"));
        QCOMPARE(data.protocolFile, QStringLiteral("task.prt"));
        QCOMPARE(data.regionNames, subject.voiNames());
        QCOMPARE(data.timeCourses.size(), 2);
        QCOMPARE(data.emptyRegions, QVector<int>{1});
    }

    // Runs the same subject with and without trees and compares the result object with what the
    // pipeline returned. No fixed numbers are needed, so random series will do.
    void resultTakesTheTreesItWasGiven()
    {
        auto subject = std::make_shared<Subject>();
        subject->setName(QStringLiteral("Subject 1"));
        subject->setVoiNames({"A", "B", "C"});
        subject->setTimeSeries({Eigen::MatrixXf::Random(1, 12), Eigen::MatrixXf::Random(2, 12),
                                Eigen::MatrixXf::Random(1, 12)});
        for (const bool trees : {true, false}) {
            subject->setComputeMst(trees);
            const auto choice = connectivity::analysisChoice(*subject);
            QVERIFY(choice.ok());
            const auto computed = core::Pipeline(subject->analysisData(), choice.value()).run();
            QVERIFY(computed.ok());
            // The pointer deletes the result at the end of each pass, while the shared subject
            // goes on into the next one.
            std::unique_ptr<ConnectivityObject> result(connectivity::createResult(subject, computed.value(), nullptr));
            QCOMPARE(result->name(), QStringLiteral("Subject 1"));
            QCOMPARE(result->subject(), subject.get());
            QVERIFY(result->matrices() == computed.value().matrices);
            QCOMPARE(result->hasMst(), trees);
            // The whole run gives one matrix here, hence one tree if trees were asked for and an
            // empty list if not.
            QCOMPARE(result->mstMatrices().size(), trees ? 1 : 0);
            if (trees) {
                QVERIFY(result->mstMatrices() == computed.value().trees);
                QVERIFY(result->mstIntMatrices() == computed.value().treeEdges);
            }
        }
    }

    // Without a host the lost files become one warning naming the folder, once.
    void lostDumpsWarnedOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Only the parent directory exists. The folder itself is never created, so each write into
        // it fails.
        const QString folder = dir.filePath(QStringLiteral("gone"));
        const connectivity::DumpWriter dumps(folder);
        dumps.writeSeries(Eigen::MatrixXf::Ones(2, 3));
        dumps.writeMatrices({Eigen::MatrixXf::Ones(2, 2), Eigen::MatrixXf::Ones(2, 2)}, QString());
        // One series file and two matrix files make 3. The count changes although the writer is
        // const.
        QCOMPARE(dumps.lostFiles(), 3);

        // Static, because a message handler is a plain function pointer and its lambda can't
        // capture anything. Being static it outlives a call, so it is cleared before use.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtWarningMsg)
                    warnings.append(text);
            });
        dumps.reportLostFiles();
        // The first report sets the count back to 0, so this second one has nothing to say and the
        // list must still hold a single warning.
        dumps.reportLostFiles();
        // The old handler goes back before the comparisons: a failing QCOMPARE returns at once and
        // would otherwise leave this one installed.
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, QStringList{QStringLiteral("Weftmap: could not write 3 dump file(s) into the dump "
                                                      "folder \"%1\".").arg(folder)});
        QCOMPARE(dumps.lostFiles(), 0);
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_GUILESS_MAIN(TestConnectivityComputation)
#include "tst_connectivitycomputation.moc"

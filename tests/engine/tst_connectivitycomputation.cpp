// The plug-in's side of the computation: a subject's profile as the core's
// choice, the result object, and lost dumps reported without a host.

#include "core/denoise/strategy.h"
#include "core/protocol.h"
#include "data/subject.h"
#include "engine/connectivitycomputation.h"
#include "engine/connectivityobject.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Exercises the path from a Subject's settings to what the core computes and what comes back.
// Setters fill the subject, planDenoising adds a denoising plan to the core's data or returns an
// error, and analysisChoice turns the settings into the choice a core Pipeline runs on.
// createResult then wraps the computed matrices and trees together with the subject they came
// from. The slots build their own subjects, so they can run in any order, but inside a slot the
// steps often build on the settings left by the step before. The last slot stands apart and checks
// how failed dump writes are counted and reported.
class TestConnectivityComputation : public QObject
{
    Q_OBJECT

private slots:
    // What Compute refuses before the core plans the denoising: a choice that
    // reads a table without one, a filter without the repetition time; the
    // core's own refusals name their file; nothing chosen, nothing planned.
    void denoisingRefusals()
    {
        Subject subject;
        subject.setName(QStringLiteral("anna"));
        subject.setVtcPath(QStringLiteral("run.vtc"));
        subject.setTimeSeries({Eigen::MatrixXf::Random(2, 50), Eigen::MatrixXf::Random(3, 50)});
        core::SubjectData data;
        QStringList warnings;
        QVERIFY(!connectivity::planDenoising(subject, &data, &warnings).isSet());
        QVERIFY(!data.denoising);

        // The preset alone is enough to require a confounds table; no filter or confound column
        // has been set yet.
        subject.denoise().strategy = core::denoise::presetStrategy(core::denoise::StrategyName::Simple);
        QCOMPARE(connectivity::planDenoising(subject, &data, &warnings).reason,
                 QStringLiteral("anna: its denoising reads a confounds table (a strategy, confound columns or "
                                "censoring): choose the subject's confounds file on the Data tab. Aborting."));
        // Resetting the whole options object drops the strategy, so the missing confounds file no
        // longer applies and the filter is what gets refused.
        subject.denoise() = core::denoise::DenoiseOptions();
        subject.denoise().highPassHz = 0.01;
        QCOMPARE(connectivity::planDenoising(subject, &data, &warnings).reason,
                 QStringLiteral("anna: its temporal filter needs the run's repetition time: give it beside the filter "
                                "(TR). Aborting."));
        // With a repetition time of 2 s the run is sampled at 0.5 Hz, so its Nyquist frequency is
        // 0.25 Hz and a low-pass of 0.3 Hz lies above it.
        subject.setRepetitionTime(2);
        subject.denoise().lowPassHz = 0.3;
        const core::Error nyquist = connectivity::planDenoising(subject, &data, &warnings);
        // This refusal carries the time course file in its own field, whereas the two before it
        // put the subject's name into the reason text.
        QCOMPARE(nyquist.file, QStringLiteral("run.vtc"));
        QVERIFY2(nyquist.reason.contains(QStringLiteral("Nyquist")), qPrintable(nyquist.toString()));
        // Zero switches the low-pass off and leaves the 0.01 Hz high-pass, which the plan carries
        // out with cosine regressors, hence a count above zero.
        subject.denoise().lowPassHz = 0;
        QVERIFY(!connectivity::planDenoising(subject, &data, &warnings).isSet());
        QVERIFY(data.denoising && data.denoising->cosines > 0);
        QVERIFY(warnings.isEmpty());
    }

    // A code that names nothing is refused as it is read into the profile,
    // which keeps its choice; Compute never meets it.
    void profileCodesBecomeAChoice_data()
    {
        QTest::addColumn<int>("measure");
        QTest::addColumn<int>("values");
        QTest::addColumn<bool>("measureTaken");
        QTest::addColumn<bool>("valuesTaken");

        QTest::newRow("correlation, absolute") << 1 << 0 << true << true;
        QTest::newRow("partial correlation, negative") << 2 << 2 << true << true;
        // A row with a refused code pairs it with an accepted one, so the two setters are seen to
        // decide independently. Measures run from 1 to 4, values from 0 to 2, so 0 is refused for
        // one and accepted for the other.
        QTest::newRow("measure 0") << 0 << 0 << false << true;
        QTest::newRow("covariance, positive") << 3 << 1 << true << true;
        QTest::newRow("tangent, absolute") << 4 << 0 << true << true;
        QTest::newRow("measure 5") << 5 << 1 << false << true;
        QTest::newRow("values 3") << 1 << 3 << true << false;
        QTest::newRow("values -1") << 1 << -1 << true << false;
    }

    void profileCodesBecomeAChoice()
    {
        QFETCH(int, measure);
        QFETCH(int, values);
        QFETCH(bool, measureTaken);
        QFETCH(bool, valuesTaken);

        Subject subject;
        // Start from codes that differ from the defaults of a refused row's input, so a kept
        // choice can be told from an overwritten one: for measure 0 the setter returns false and
        // the subject still reports 3.
        QVERIFY(subject.setMeasure(3) && subject.setMatrixValues(2));
        QCOMPARE(subject.setMeasure(measure), measureTaken);
        QCOMPARE(subject.setMatrixValues(values), valuesTaken);
        subject.setSeeds({2, 0});
        subject.setUseProtocol(true);
        subject.setComputeMst(false);
        QCOMPARE(subject.measure(), measureTaken ? measure : 3);
        QCOMPARE(subject.matrixValues(), valuesTaken ? values : 2);

        const core::Result<core::AnalysisChoice> choice = connectivity::analysisChoice(subject);
        QVERIFY(choice.ok());
        QCOMPARE(core::measureCode(choice.value().measure), subject.measure());
        QCOMPARE(core::valuesCode(choice.value().values), subject.matrixValues());
        // Seeds reach the core in the order given, not sorted.
        QCOMPARE(choice.value().seeds, (QVector<int>{2, 0}));
        QVERIFY(choice.value().scope == core::Scope::PerInterval);
        QVERIFY(!choice.value().spanningTrees);
        // The subject is still in seed to seed mode, where -1 stands for no voxel region.
        QCOMPARE(choice.value().voxelRegion, -1);
    }

    // The mode is reachable both as a number and as an enum: 1 is seed to seed, the default, and 2
    // is voxel to voxel. A refused number leaves the mode as it was.
    void regionModeCodes()
    {
        Subject subject;
        QCOMPARE(subject.voiSelectionMode(), 1);
        for (const int refused : {0, 3, -1}) {
            QVERIFY(!subject.setVoiSelectionMode(refused));
            QVERIFY(subject.regionMode() == RegionMode::SeedToSeed);
        }
        QVERIFY(subject.setVoiSelectionMode(2));
        QVERIFY(subject.regionMode() == RegionMode::VoxelToVoxel);
        QCOMPARE(subject.voiSelectionMode(), 2);
        QVERIFY(subject.setVoiSelectionMode(1));
        QCOMPARE(subject.voiSelectionMode(), 1);
    }

    // The box's region is kept in seed to seed, computed only in voxel to voxel.
    void voxelRegionFollowsTheMode()
    {
        Subject subject;
        subject.setTimeSeries({Eigen::MatrixXf::Ones(2, 5), Eigen::MatrixXf::Ones(3, 5)});
        // The box counts regions from 1 and the core from 0, so 2 here becomes voxelRegion 1 once
        // the mode is voxel to voxel.
        subject.setVoxelVoi(2);
        QVERIFY(subject.setMeasure(2));
        QCOMPARE(connectivity::analysisChoice(subject).value().voxelRegion, -1);
        QCOMPARE(subject.voxelVoi(), 2);

        subject.setRegionMode(RegionMode::VoxelToVoxel);
        const core::AnalysisChoice voxels = connectivity::analysisChoice(subject).value();
        QCOMPARE(voxels.voxelRegion, 1);
        // Measure 2, partial correlation, was set above, yet the voxel to voxel choice comes out
        // as plain correlation.
        QVERIFY(voxels.measure == core::Measure::Correlation);

        // Zero is stored as -1, no region chosen. With two regions that is refused; with a single
        // one the choice falls to it, index 0.
        subject.setVoxelVoi(0);
        QCOMPARE(subject.voxelVoi(), -1);
        QVERIFY(!connectivity::analysisChoice(subject).ok());
        subject.setTimeSeries({Eigen::MatrixXf::Ones(2, 5)});
        QCOMPARE(connectivity::analysisChoice(subject).value().voxelRegion, 0);
    }

    // Dynamic takes precedence over the protocol: with both on the scope is Windows, and the
    // protocol survives as windowConditions. Switching the protocol off first therefore keeps
    // Windows, and the whole run returns once dynamic is off too.
    void useProtocolAndDynamicMakeTheScope()
    {
        Subject subject;
        QVERIFY(subject.choice().scope == core::Scope::WholeRun);
        subject.setUseProtocol(true);
        QVERIFY(subject.choice().scope == core::Scope::PerInterval);
        subject.setDynamic(true);
        QVERIFY(subject.choice().scope == core::Scope::Windows);
        QVERIFY(subject.choice().windowConditions && subject.useProtocol());
        subject.setUseProtocol(false);
        QVERIFY(subject.choice().scope == core::Scope::Windows);
        QVERIFY(!subject.choice().windowConditions && !subject.useProtocol());
        subject.setDynamic(false);
        QVERIFY(subject.choice().scope == core::Scope::WholeRun);
    }

    void subjectDataNamesItsFiles()
    {
        Subject subject;
        subject.setName(QStringLiteral("S"));
        subject.setVtcPath(QStringLiteral("/d/run.vtc"));
        subject.setVoiPath(QStringLiteral("/d/regions.voi"));
        subject.setPrtPath(QStringLiteral("task.prt"));
        subject.setVoiNames({QStringLiteral("A"), QStringLiteral("B (empty)")});
        // The empty region keeps its place as a row of zeros, so two time courses still line up
        // with two names and emptyRegions can point at index 1.
        subject.setTimeSeries({Eigen::MatrixXf::Ones(2, 5), Eigen::MatrixXf::Zero(1, 5)});
        subject.setEmptyVois({1});
        const core::SubjectData data = subject.data();
        QCOMPARE(data.name, QStringLiteral("S"));
        QCOMPARE(data.timeCoursesFile, QStringLiteral("/d/run.vtc"));
        QCOMPARE(data.regionsFile, QStringLiteral("/d/regions.voi"));
        QCOMPARE(data.protocolFile, QStringLiteral("task.prt"));
        QCOMPARE(data.regionNames, subject.voiNames());
        QCOMPARE(data.timeCourses.size(), 2);
        QCOMPARE(data.emptyRegions, QVector<int>{1});
    }

    void resultTakesTheTreesItWasGiven()
    {
        auto subject = std::make_shared<Subject>();
        subject->setName(QStringLiteral("Subject 1"));
        subject->setVoiNames({"A", "B", "C"});
        subject->setTimeSeries({Eigen::MatrixXf::Random(1, 12), Eigen::MatrixXf::Random(2, 12),
                                Eigen::MatrixXf::Random(1, 12)});
        // Running the same subject with trees on and off shows that hasMst follows what was
        // computed. No protocol or dynamic setting is made, so the scope is the whole run and one
        // tree matrix is expected.
        for (const bool trees : {true, false}) {
            subject->setComputeMst(trees);
            const auto choice = connectivity::analysisChoice(*subject);
            QVERIFY(choice.ok());
            const auto computed = core::Pipeline(subject->data(), choice.value()).run();
            QVERIFY(computed.ok());
            std::unique_ptr<ConnectivityObject> result(connectivity::createResult(subject, computed.value(), nullptr));
            QCOMPARE(result->name(), QStringLiteral("Subject 1"));
            QCOMPARE(result->subject(), subject.get());
            QVERIFY(result->matrices() == computed.value().matrices);
            QCOMPARE(result->hasMst(), trees);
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
        // The parent exists but this subfolder is never created, which makes the writes fail.
        const QString folder = dir.filePath(QStringLiteral("gone"));
        const connectivity::DumpWriter dumps(folder);
        dumps.writeSeries(Eigen::MatrixXf::Ones(2, 3));
        dumps.writeMatrices({Eigen::MatrixXf::Ones(2, 2), Eigen::MatrixXf::Ones(2, 2)}, QString());
        // One series file and two matrix files make three lost files.
        QCOMPARE(dumps.lostFiles(), 3);

        // The handler must be a plain function pointer, so the lambda cannot capture; a static
        // list is reachable without capturing.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtWarningMsg)
                    warnings.append(text);
            });
        dumps.reportLostFiles();
        // The first report resets the count, so the second has nothing to say.
        dumps.reportLostFiles();
        // Restore the handler before comparing: a failing QCOMPARE returns at once and would leave
        // the lambda installed for the whole process.
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, QStringList{QStringLiteral("Weftmap: could not write 3 dump file(s) into the dump "
                                                      "folder \"%1\".").arg(folder)});
        QCOMPARE(dumps.lostFiles(), 0);
        QVERIFY(!QFileInfo::exists(folder));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestConnectivityComputation)
#include "tst_connectivitycomputation.moc"

// The estimator controls of the main dialog (Covariance, Tangent, shrinkage,
// Fisher z, Static/Dynamic and "configure") and the log line for segments
// left empty, driven through the widgets with subjects from the substitute host.

#include "support/maindialogfixture.h"

#include "core/estimators/estimators.h"
#include "core/estimators/tangent.h"
#include "core/measures.h"
#include "core/validation.h"
#include "data/subject.h"
#include "dialog/weftmap.h"
#include "engine/connectivityobject.h"
#include "engine/graphlibrary.h"
#include "plugin/module/weftmap_plugin.h"
#include "plugin/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Five one-voxel regions in the 4 x 2 x 1 box of support/boxrun.h; each
// subject's phase makes its run its own.
float voxelValue(int phase, int k, int t)
{
    // The sine's frequency grows with k, so the voxels' courses differ in shape. The last term
    // does not depend on t: it shifts a voxel's mean but not its covariance with others.
    return float(std::sin(0.37 * (k + 1) * (t + 1) + k + phase) + 0.05 * k * t - 0.3 * phase * (k % 3));
}

// What the plugin should extract: one row per region, one column per volume. Region r holds just
// voxel r, so its course is that voxel's.
Eigen::MatrixXf seedSeries(int phase, int volumes)
{
    Eigen::MatrixXf s(5, volumes);
    for (int r = 0; r < 5; ++r)
        for (int t = 0; t < volumes; ++t)
            s(r, t) = voxelValue(phase, r, t);
    return s;
}

// Brings a plain estimate into the form in which results store it: absolute values first, then the
// library's in-place treatment. The argument is taken by value, so the caller's matrix stays as it
// was.
Eigen::MatrixXf treated(Eigen::MatrixXf m)
{
    m = m.cwiseAbs();
    tessela::treatment(m);
    return m;
}

// The sizes are compared first because Eigen cannot subtract matrices of different shape; && then
// skips the difference. Both matrices need at least one element, as maxCoeff() has no answer for
// none.
bool close(const Eigen::MatrixXf &a, const Eigen::MatrixXf &b)
{
    return a.rows() == b.rows() && a.cols() == b.cols() && ((a - b).cwiseAbs().maxCoeff() < 1e-5f);
}

} // namespace

// Each test adds subjects, sets the controls, presses Compute and compares the stored matrices
// with the estimators called directly on seedSeries(). QObject has to be the first base, as moc
// requires.
class TestEstimatorSlots : public QObject, private MainDialogFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptySegmentsAreLogged();
    void covarianceWithShrinkage();
    void fisherZOnlyForCorrelations();
    void fisherZKeptButNotAppliedToCovariance();
    void dynamicWindowsThroughConfigure();
    void tangentComputesTheGroup();

private:
    int addSubject(int phase, int volumes, const QString &linkedPrt = QString());
    void compute() { QTest::mouseClick(widget<QPushButton>("btn_Compute"), Qt::LeftButton); }
    // Numbers the files that addSubject() writes; it is not reset between tests.
    int runs = 0;
};

// Runs once, before the first test; if the host cannot be bound, Qt Test runs none of them.
void TestEstimatorSlots::initTestCase()
{
    QVERIFY(bindHost());
}

// Every test gets a newly opened dialog, so ticks and choices made in one do not reach the next.
void TestEstimatorSlots::init()
{
    QVERIFY(openDialog());
}

void TestEstimatorSlots::cleanup()
{
    closeDialog();
}

// Writes a run and a region file, then hands both to the fixture. The counter gives each pair its
// own names (run1.vtc, run2.vtc), so a second subject in the same test does not overwrite the
// first. The base version is called by its qualified name because this one hides it.
int TestEstimatorSlots::addSubject(int phase, int volumes, const QString &linkedPrt)
{
    boxrun::Box box;
    box.volumes = volumes;
    box.linkedProtocol = linkedPrt;
    ++runs;
    return MainDialogFixture::addSubject(
        writeRun(QStringLiteral("run%1.vtc").arg(runs), box, [phase](int k, int t) { return voxelValue(phase, k, t); }),
        writeRegions(QStringLiteral("regions%1.voi").arg(runs), box, {{0}, {1}, {2}, {3}, {4}}));
}

void TestEstimatorSlots::emptySegmentsAreLogged()
{
    // Partial correlation of 5 seeds: the 2-volume interval is too short for
    // any measure, the 5-volume one has not more volumes than seeds.
    fixtures::writePrt(*dir, QStringLiteral("task.prt"),
                       {{"Rest", {{1, 20}, {28, 40}}}, {"Cue", {{21, 22}}}, {"Task", {{23, 27}}}});
    // Sorted by volume, the protocol gives four segments: Rest 1-20, Cue 21-22, Task 23-27 and
    // Rest 28-40. That is why the log speaks of index 1 and 2.
    addSubject(0, 40, QStringLiteral("task.prt"));
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(true);
    selectProfile(QStringLiteral("Subject 1"));
    widget<QRadioButton>("rbtn_PartialCorrelation")->click();
    compute();

    QCOMPARE(results().size(), 1);
    QVERIFY2(log().contains(QStringLiteral(
                 "Plugin> Subject 1: 2 of 4 segments left empty (NaN): index 1 \"Cue\" (2 volumes, 5 seeds): fewer "
                 "than 3 volumes; index 2 \"Task\" (5 volumes, 5 seeds): not more volumes than seeds.")),
             qPrintable(log()));
    const QVector<Eigen::MatrixXf> matrices = results().first()->matrices();
    // Empty segments keep their place, so matrix k still belongs to segment k.
    QCOMPARE(matrices.size(), 4);
    const Eigen::MatrixXf series = seedSeries(0, 40);
    // Volumes 1-20 are columns 0 to 19 of the series.
    QVERIFY(close(matrices.at(0), treated(computePartialCorrelation(series.middleCols(0, 20)))));
    for (int k : {1, 2}) {
        const Eigen::MatrixXf &m = matrices.at(k);
        // Only entries off the diagonal must be NaN; the diagonal is left open.
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                QVERIFY(i == j || std::isnan(m(i, j)));
    }
}

void TestEstimatorSlots::covarianceWithShrinkage()
{
    addSubject(1, 30);
    selectProfile(QStringLiteral("Subject 1"));
    widget<QRadioButton>("rbtn_Covariance")->click();
    widget<QCheckBox>("chkBox_LedoitWolf")->click();
    compute();
    QCOMPARE(results().size(), 1);
    const Eigen::MatrixXf expected = treated(estimators::ledoitWolf(seedSeries(1, 30)).covariance);
    QVERIFY(close(results().first()->matrices().first(), expected));
    // The subject records which measure was computed; 3 is the value after Covariance.
    QCOMPARE(results().first()->subject()->measure(), 3);
}

void TestEstimatorSlots::fisherZOnlyForCorrelations()
{
    addSubject(2, 30);
    selectProfile(QStringLiteral("Subject 1"));
    auto *fisher = widget<QCheckBox>("chkBox_FisherZ");
    widget<QRadioButton>("rbtn_Covariance")->click();
    QVERIFY(!fisher->isEnabled());
    widget<QRadioButton>("rbtn_Correlation")->click();
    QVERIFY(fisher->isEnabled());
    fisher->click();
    compute();
    // fisherZ() changes the correlations in place, and it is applied before treated(), not after.
    Eigen::MatrixXf z = estimators::correlation(seedSeries(2, 30));
    estimators::fisherZ(z);
    QVERIFY(close(results().first()->matrices().first(), treated(z)));
}

// The box keeps its tick while covariance greys it out; the core, which
// refuses Fisher's z of a covariance, is asked for none.
void TestEstimatorSlots::fisherZKeptButNotAppliedToCovariance()
{
    addSubject(2, 30);
    selectProfile(QStringLiteral("Subject 1"));
    auto *fisher = widget<QCheckBox>("chkBox_FisherZ");
    // The tick has to come before covariance is chosen: click() does nothing on a disabled box.
    fisher->click();
    widget<QRadioButton>("rbtn_Covariance")->click();
    QVERIFY(fisher->isChecked() && !fisher->isEnabled());
    compute();
    QCOMPARE(results().size(), 1);
    QVERIFY(close(results().first()->matrices().first(), treated(estimators::covariance(seedSeries(2, 30)))));
}

// The window length and step are set in the dialog behind the configure button, and each window
// takes the name of the condition that fills most of it. Window 6-15 has 7 volumes in Rest (6-12)
// and 3 in Task (13-15), so it is named Rest.
void TestEstimatorSlots::dynamicWindowsThroughConfigure()
{
    fixtures::writePrt(*dir, QStringLiteral("task.prt"), {{"Rest", {{1, 12}}}, {"Task", {{13, 30}}}});
    addSubject(3, 30, QStringLiteral("task.prt"));
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(true);
    selectProfile(QStringLiteral("Subject 1"));
    // Registered before the button is clicked, since that click opens the dialog it answers.
    // Problems are reported by returning Rejected, because QVERIFY expands to a plain return and
    // cannot be used in a lambda that returns int.
    script->handle([](QDialog &d) {
        auto *length = d.findChild<QSpinBox *>(QStringLiteral("spin_WindowLength"));
        auto *step = d.findChild<QSpinBox *>(QStringLiteral("spin_WindowStep"));
        // The boxes offer what the core accepts.
        if (length->minimum() != core::limits::FewestWindowVolumes || length->maximum() != core::limits::MostWindowVolumes
            || step->minimum() != core::limits::FewestWindowStep || step->maximum() != core::limits::MostWindowVolumes)
            return int(QDialog::Rejected);
        // With 30 volumes, length 10 and step 5 make (30 - 10) / 5 + 1 = 5 windows.
        length->setValue(10);
        step->setValue(5);
        d.findChild<QComboBox *>(QStringLiteral("cbox_WindowTaper"))->setCurrentIndex(1);
        // 30 volumes: windows from 1, 6, 11, 16, 21.
        if (!d.findChild<QLabel *>(QStringLiteral("lbl_WindowCount"))->text().startsWith(QStringLiteral("5 window")))
            return int(QDialog::Rejected);
        return int(QDialog::Accepted);
    });
    widget<QPushButton>("btn_ConfigureDynamic")->click();
    // Accepting the dialog must also switch to Dynamic, as the test never clicks that button
    // itself.
    QVERIFY(widget<QRadioButton>("rdBtn_Dynamic")->isChecked());
    compute();

    QCOMPARE(results().size(), 1);
    const QVector<Eigen::MatrixXf> matrices = results().first()->matrices();
    // One matrix per window, not per interval: the protocol has just two.
    QCOMPARE(matrices.size(), 5);
    const Eigen::MatrixXf series = seedSeries(3, 30);
    for (int w = 0; w < 5; ++w) {
        // Window w starts at column 5 * w: w = 2 takes columns 10 to 19, volumes 11-20. The
        // Hamming weights match the taper picked by index 1.
        const Eigen::MatrixXf expected =
            treated(estimators::correlation(series.middleCols(5 * w, 10), estimators::hammingWeights(10)));
        QVERIFY2(close(matrices.at(w), expected), qPrintable(QString::number(w)));
    }
    // Window 11-20 lies 2 volumes in Rest and 8 in Task.
    QCOMPARE(results().first()->conditionNames().values(), (QStringList{"Rest", "Rest", "Task", "Task", "Task"}));
    // What the views list and label the windows by.
    QCOMPARE(intervalsOf(results().first()).labels(),
             (QStringList{"vols 1-10", "vols 6-15", "vols 11-20", "vols 16-25", "vols 21-30"}));
}

// The tangent space needs a mean over the group, so one Compute must yield a result for both
// subjects although only Subject 1 is selected.
void TestEstimatorSlots::tangentComputesTheGroup()
{
    addSubject(4, 40);
    addSubject(5, 40);
    selectProfile(QStringLiteral("Subject 1"));
    widget<QRadioButton>("rbtn_Tangent")->click();
    compute();

    QCOMPARE(results().size(), 2);
    QVERIFY2(log().contains(QStringLiteral("Plugin> Tangent space at the geometric mean of 2 covariance matrices of "
                                           "Subject 1, Subject 2")),
             qPrintable(log()));
    // The covariances go in by order of subject, because vectors[s] is compared with the result at
    // position s.
    const core::Result<estimators::TangentSpace> space =
        estimators::tangentSpace({estimators::covariance(seedSeries(4, 40)), estimators::covariance(seedSeries(5, 40))});
    // Success is checked before value() is read.
    QVERIFY(space.ok());
    for (int s = 0; s < 2; ++s)
        QVERIFY(close(results().at(s)->matrices().first(), treated(space.value().vectors[std::size_t(s)])));
}

QTEST_MAIN(TestEstimatorSlots)
#include "tst_estimatorslots.moc"

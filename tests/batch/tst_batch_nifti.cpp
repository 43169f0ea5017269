// weftmap-batch on NIfTI input: a small BIDS folder written with the NIfTI
// writer, `bids` on it, `run` on the study it writes, confound regression
// against a direct least-squares fit (NIfTI and host-file subjects), what
// --skip-existing notices, and the errors of the new keys and of `bids`.

#include "batchfixture.h"
#include "nifti/niftifixtures.h"
#include "support/fulldisk.h"

#include "tools/batch/studyfile.h"

#include <Eigen/Dense>

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <limits>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// With the repetition time of 2 s that the tests arrange, 40 volumes make a run of 80 s. The
// expected event intervals, the warning texts and the cosine counts below are worked out from
// these two numbers, and directDesign() builds its rows from this constant, so changing it means
// reworking them.
constexpr int Volumes = 40;
// Kept as qint64 so that products such as t * Voxels, used to index the stored values, are formed
// in 64 bits.
constexpr qint64 Voxels = fixtures::Nx * fixtures::Ny * fixtures::Nz;

// The runs of the folder: index, path below the root, and whether the run
// has a sidecar (otherwise its repetition time is pixdim[4]).
struct BidsRun
{
    // Relative to the folder root. Together with `base` it gives the stem to which runPath(),
    // confoundsPath() and init() append their endings for the image, the confounds table and the
    // sidecar.
    QString folder;
    QString base;
    bool gzip;
    bool sidecar;
    QString subject; // the study subject it becomes
};
// The position in this array is the run number passed to motion(), voxelValue() and
// confoundsTable(), so reordering changes the data. bidsFolderEndToEnd() also compares the study's
// subjects with this array index by index. Between them the entries cover compressed and plain
// images, a run with and without a session, and both sources of the repetition time.
const BidsRun Runs[] = {
    {"sub-01/func", "sub-01_task-motor_run-1", true, true, "sub-01_task-motor_run-1"},
    {"sub-01/func", "sub-01_task-motor_run-2", false, true, "sub-01_task-motor_run-2"},
    {"sub-02/ses-a/func", "sub-02_ses-a_task-motor", true, false, "sub-02_ses-a_task-motor"},
};

// A motion artefact that the confounds table records.
double motion(int run, int t)
{
    // A slow sine plus a small sawtooth of 0 to 0.4. For run 0 and volume 3 the second term is 21
    // % 5 = 1, so 0.1. Being a pure function of run and volume, it gives the voxels and the
    // confounds table the same artefact without any shared state.
    return std::sin(0.21 * t + run) + 0.1 * ((t * 7 + run) % 5);
}

// Run `run`, voxel v, volume t: a signal of its own, the artefact and a drift.
double voxelValue(int run, qint64 v, int t)
{
    // The artefact enters with the same weight in each voxel and the drift is linear in t. Both
    // lie in the span of the design's trans_x and trend columns, so a correct regression takes
    // them out of the region means and leaves what remains of the sine terms.
    return 10 + 3 * std::sin(0.37 * double(v + 1) * (t + 1) + run) + 2 * motion(run, t) + 0.05 * t;
}

// Voxel 1 (label 1) of the first run is NaN in volumes 3 to 5.
bool isNan(int run, qint64 v, int t)
{
    // One voxel in three volumes gives the three NaN values that bidsFolderEndToEnd() expects to
    // see counted in a warning. regionMeans() and writeRun() both ask this function, so the file
    // and the expected means leave out the same values.
    return run == 0 && v == 1 && t >= 3 && t <= 5;
}

// The regions as the labels file lists them; label 4 has no voxels.
const QVector<qint64> RegionLabels{1, 2, 4, 3};
// The rows follow the order of RegionLabels, which is deliberately not ascending. Label 4 comes
// third, so the empty region is row 2 of each result and the regions with voxels are rows 0, 1 and
// 3, the indices used in the precision tests.
const QByteArray LabelsFile = "index\tname\n1\tLeft\n2\tRight front\n4\tNowhere\n3\tRight back\n";

// Regions x volumes: the voxel means, NaN values left out; 0 for the empty region.
Eigen::MatrixXd regionMeans(int run)
{
    // The accumulation is in double so that rounding here stays far below the tolerances the
    // tool's single-precision output is compared with.
    Eigen::MatrixXd means = Eigen::MatrixXd::Zero(RegionLabels.size(), Volumes);
    for (int r = 0; r < RegionLabels.size(); ++r) {
        for (int t = 0; t < Volumes; ++t) {
            double sum = 0;
            int n = 0;
            for (qint64 z = 0; z < fixtures::Nz; ++z)
                for (qint64 y = 0; y < fixtures::Ny; ++y)
                    for (qint64 x = 0; x < fixtures::Nx; ++x) {
                        // x runs fastest, then y, then z. This is the same voxel number v that
                        // writeRun() passes to voxelValue(), so the atlas label at (x, y, z) meets
                        // the value stored for that voxel.
                        const qint64 v = x + fixtures::Nx * (y + fixtures::Ny * z);
                        // A NaN voxel is dropped from both the sum and the count. In volumes 3 to
                        // 5 of run 0 the mean of region "Left" is therefore taken over one voxel
                        // fewer, not over a voxel counted as 0.
                        if (fixtures::atlasLabel(x, y, z) == RegionLabels.at(r) && !isNan(run, v, t)) {
                            sum += voxelValue(run, v, t);
                            ++n;
                        }
                    }
            // Label 4 matches no voxel, so n stays 0 and the guard gives 0 where 0 / 0 would give
            // NaN.
            means(r, t) = n > 0 ? sum / n : 0.0;
        }
    }
    return means;
}

// A confounds table: trans_x records the artefact, framewise_displacement
// starts with n/a as the derivatives of preprocessing do, csf is noise.
QByteArray confoundsTable(int run, int rows)
{
    // The header's column order has to match the order in which the loop below appends the cells.
    // The file tests choose columns by these names, by the pattern trans_*, or by names that are
    // absent on purpose.
    QByteArray text = "trans_x\trot_x\tcsf\tframewise_displacement\n";
    // `rows` may be smaller than Volumes; subjectErrors_data() passes 30 to get a table that is
    // too short for its run.
    for (int t = 0; t < rows; ++t) {
        // Seventeen significant digits are enough for a double to survive the trip through text
        // unchanged, so the tool reads the very numbers that the expected design is built from.
        text += QByteArray::number(motion(run, t), 'g', 17) + '\t' + QByteArray::number(std::cos(0.5 * t), 'g', 17)
                + '\t' + QByteArray::number(((t * 13) % 7) / 7.0, 'g', 17) + '\t'
                + (t == 0 ? QByteArray("n/a") : QByteArray::number(0.1 * ((t * 5 + run) % 9), 'g', 17)) + '\n';
    }
    return text;
}

// The design written out from its definition, column by column: intercept,
// the chosen columns demeaned over their numeric cells with n/a as 0, the
// trend, and the cosines cos(pi (t + 1/2) k / T) for k = 1..floor(2 T TR f).
Eigen::MatrixXd directDesign(const QVector<QVector<double>> &confounds, bool trend, double tr, double highPass)
{
    // With 40 volumes of 2 s and a cut-off of 0.02 Hz this is floor(2 * 40 * 2 * 0.02) =
    // floor(3.2) = 3. A cut-off of 0 means no high-pass and gives no cosine columns.
    const int cosines = highPass > 0 ? int(std::floor(2.0 * Volumes * tr * highPass)) : 0;
    // For the end-to-end test this is 1 intercept + 2 confounds + 1 trend + 3 cosines = 7 columns.
    // `c` below has to pass through exactly this many, because X is allocated uninitialised and
    // each column is filled once.
    const int columns = 1 + confounds.size() + (trend ? 1 : 0) + cosines;
    Eigen::MatrixXd X(Volumes, columns);
    int c = 0;
    X.col(c++).setOnes();
    // The mean is taken over the numeric cells alone. framewise_displacement has 39 of them among
    // 40 rows, so its sum is divided by 39.
    for (const QVector<double> &column : confounds) {
        double sum = 0;
        int numeric = 0;
        for (double value : column) {
            if (!std::isnan(value)) {
                sum += value;
                ++numeric;
            }
        }
        // After demeaning, 0 is the column's mean, so an n/a cell pulls the fit neither way. Each
        // column must hold at least Volumes entries, since it is read up to that index.
        for (int t = 0; t < Volumes; ++t)
            X(t, c) = std::isnan(column.at(t)) ? 0.0 : column.at(t) - sum / numeric;
        ++c;
    }
    // The trend is the plain volume number, 0 to 39, and is not demeaned. With an intercept in the
    // design a shift of this column changes only the coefficients, not the residuals that are
    // compared.
    if (trend) {
        for (int t = 0; t < Volumes; ++t)
            X(t, c) = t;
        ++c;
    }
    // Column k completes k half cycles over the run. For k = 3 in 80 s that is 3 / 160 = 0.01875
    // Hz, still below 0.02 Hz; k = 4 would be 0.025 Hz and lies above the cut-off.
    for (int k = 1; k <= cosines; ++k, ++c) {
        for (int t = 0; t < Volumes; ++t)
            X(t, c) = std::cos(M_PI * (t + 0.5) * k / Volumes);
    }
    return X;
}

// Rows x volumes residuals of the normal equations, solved in double.
Eigen::MatrixXd directResiduals(const Eigen::MatrixXd &X, const Eigen::MatrixXd &series)
{
    // Series come in as regions x volumes, while the design has volumes as rows, hence the
    // transpose here and the one back in the return value.
    const Eigen::MatrixXd Y = series.transpose();
    // One factorisation of X'X serves all regions, since each is a column of Y. It needs the
    // columns of X to be linearly independent. Written with other means than the tool's output, it
    // acts as the reference the tool is measured against.
    const Eigen::MatrixXd beta = (X.transpose() * X).ldlt().solve(X.transpose() * Y);
    return (Y - X * beta).transpose();
}

// Text for a failed comparison. The shapes are checked first because Eigen does not allow
// subtracting matrices of different sizes; a mismatch is reported as the two shapes instead.
QString largestDifference(const Eigen::MatrixXf &got, const Eigen::MatrixXd &expected)
{
    if (got.rows() != expected.rows() || got.cols() != expected.cols())
        return QStringLiteral("%1 x %2, expected %3 x %4")
            .arg(got.rows()).arg(got.cols()).arg(expected.rows()).arg(expected.cols());
    return QString::number((got.cast<double>() - expected).cwiseAbs().maxCoeff(), 'g', 3);
}

// The size tests come first and short-circuit, so the subtraction is reached with equal shapes
// only. The tolerance is absolute and applies to the worst single element, not to an average.
bool close(const Eigen::MatrixXf &got, const Eigen::MatrixXd &expected, double tolerance)
{
    return got.rows() == expected.rows() && got.cols() == expected.cols()
           && (got.cast<double>() - expected).cwiseAbs().maxCoeff() <= tolerance;
}

// QJsonObject hands out its keys in sorted order, so the lists this is compared with have to be
// written alphabetically.
QStringList keysOf(const QJsonObject &object)
{
    return object.keys();
}

using Setup = std::function<void(const QString &root, QJsonObject &study, QJsonObject &subject)>;
using FolderSetup = std::function<void(const QString &root, QStringList &arguments)>;

} // namespace

// QTest::addColumn and QFETCH move values through Qt's meta-type system, which does not know these
// std::function types by itself. The macro has to stand at global scope, outside the unnamed
// namespace that holds the aliases.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(FolderSetup)

class TestBatchNifti : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for a data-driven one, before each row. A
    // row may therefore damage, replace or delete files of the folder without affecting the next.
    void init();

    void bidsFolderEndToEnd();
    void bidsStrategy();
    void hostFilesDenoised();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it: the first
    // fills a table of rows and the second runs once per row, fetching the columns by name.
    void agreesWithADoublePipeline_data();
    void agreesWithADoublePipeline();
    void valuesLostToPrecisionAreNamed_data();
    void valuesLostToPrecisionAreNamed();
    void skipExistingSeesChangedInputs_data();
    void skipExistingSeesChangedInputs();
    void subjectErrors_data();
    void subjectErrors();
    void eventsLeftOut_data();
    void eventsLeftOut();
    void studyFileErrors_data();
    void studyFileErrors();
    void bidsErrors_data();
    void bidsErrors();
    void bidsSaysWhatItLeavesOut_data();
    void bidsSaysWhatItLeavesOut();
    void bidsReplacesOnlyARegularFile_data();
    void bidsReplacesOnlyARegularFile();

private:
    // The input folder, the study's folder and the output folder are siblings in the temporary
    // directory, which is why paths in the study file start with "../bids/". These helpers
    // dereference `dir`, so they can be used only once init() has set it.
    QString root() const { return dir->filePath(QStringLiteral("bids")); }
    QString studyPath() const { return dir->filePath(QStringLiteral("study/study.json")); }
    QString out() const { return dir->filePath(QStringLiteral("out")); }
    QString runPath(int run) const
    {
        // The extension has to follow the `gzip` flag, since the same path is used for writing the
        // image and for the expected "bold" entry.
        return root() + '/' + Runs[run].folder + '/' + Runs[run].base + (Runs[run].gzip ? "_bold.nii.gz" : "_bold.nii");
    }
    QString confoundsPath(int run) const
    {
        return root() + '/' + Runs[run].folder + '/' + Runs[run].base + "_desc-confounds_timeseries.tsv";
    }
    // With a timeStep of 0 the header's repetition time is chosen from whether the run has a
    // sidecar. A QVERIFY that fails in here marks the test as failed but returns from this helper,
    // not from its caller.
    void writeRun(int run, double timeStep = 0) const;
    QStringList bidsArguments() const;
    // A study of the first run alone, written by hand.
    QJsonObject firstRunStudy() const;
    // That study, changed by `setup`, as the study file.
    bool writeFirstRunStudy(const Setup &setup) const;

    // Owns the temporary directory. Replacing or destroying it removes the directory with
    // everything a test has written below it.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestBatchNifti::writeRun(int run, double timeStep) const
{
    // The values are laid out volume after volume, so voxel v of volume t is element t * Voxels +
    // v. Other tests index or fill their own vectors on the same rule.
    std::vector<double> stored;
    for (int t = 0; t < Volumes; ++t)
        for (qint64 v = 0; v < Voxels; ++v)
            stored.push_back(isNan(run, v, t) ? std::numeric_limits<double>::quiet_NaN() : voxelValue(run, v, t));
    // Runs with a sidecar get 3 s in the header and 2 s in the JSON file, and the run without one
    // gets 2 s in the header. The right time is thus 2 s for all three, and one set of expected
    // numbers serves them; a tool that believed the header would miscount the cosines.
    core::nifti::NiftiImageLayout layout = fixtures::runLayout(Volumes);
    // Runs with a sidecar get a header that contradicts it: the sidecar wins.
    layout.timeStep = timeStep > 0 ? timeStep : Runs[run].sidecar ? 3.0 : 2.0;
    QVERIFY(!core::nifti::writeNifti(runPath(run), layout, stored).isSet());
}

void TestBatchNifti::init()
{
    // The new directory is made before the assignment drops the previous one, so two rows never
    // share a path.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir().mkpath(root() + "/atlas") && QDir().mkpath(dir->filePath("study")));
    // writeNifti() returns an error object, and isSet() is true when writing failed, hence the
    // negation here and at its other calls.
    QVERIFY(!core::nifti::writeNifti(root() + "/atlas/atlas.nii.gz", fixtures::atlasLayout(), fixtures::atlasValues()).isSet());
    QVERIFY(batchfixture::writeJson(root() + "/dataset_description.json", QJsonObject{{"Name", "test"}}));
    QVERIFY(corvana::writeBytes(root() + "/atlas/labels.tsv", LabelsFile));
    for (int run = 0; run < 3; ++run) {
        QVERIFY(QDir().mkpath(root() + '/' + Runs[run].folder));
        writeRun(run);
        const QString stem = root() + '/' + Runs[run].folder + '/' + Runs[run].base;
        // The third run gets no JSON file, so its repetition time has to come from pixdim[4].
        if (Runs[run].sidecar)
            QVERIFY(corvana::writeBytes(stem + "_bold.json", "{\"RepetitionTime\": 2.0, \"TaskName\": \"motor\"}\n"));
        QVERIFY(corvana::writeBytes(confoundsPath(run), confoundsTable(run, Volumes)));
    }
    // The first run has its own events, the last one reaching past the run;
    // the others take the task's events at the top.
    QVERIFY(corvana::writeBytes(root() + "/sub-01/func/sub-01_task-motor_run-1_events.tsv",
                                "onset\tduration\ttrial_type\n0\t20\trest\n20\t20\ttap\n40\t20\trest\n60\t30\ttap\n"));
    // A file at the top of the folder that names only the task applies to runs of that task
    // without a closer events file, here the second and third. Two blocks of 40 s fill the 80 s
    // exactly, so these runs give no warning about events.
    QVERIFY(corvana::writeBytes(root() + "/task-motor_events.tsv", "onset\tduration\ttrial_type\n0\t40\trest\n40\t40\ttap\n"));
}

QStringList TestBatchNifti::bidsArguments() const
{
    // Tests edit this list by position. Options are inserted at index 1, directly after the
    // command, "--labels" is directly followed by its value, and the study path is last, where one
    // row of bidsErrors_data() looks for it. Keep these places when adding arguments.
    return {"bids", root(), "--atlas", root() + "/atlas/atlas.nii.gz", "--labels", root() + "/atlas/labels.tsv",
            "--denoise", "trans_*,framewise_displacement", "--denoise", "detrend,high_pass=0.02", "--use-protocol",
            "-o", studyPath()};
}

QJsonObject TestBatchNifti::firstRunStudy() const
{
    // Paths in a study file are relative to the folder of the study file, so this one climbs out
    // of "study" into its sibling "bids".
    const QString base = "../bids/sub-01/func/sub-01_task-motor_run-1";
    const QJsonObject subject{{"name", "r1"},
                              {"bold", base + "_bold.nii.gz"},
                              {"atlas", "../bids/atlas/atlas.nii.gz"},
                              {"labels", "../bids/atlas/labels.tsv"},
                              {"events", base + "_events.tsv"},
                              {"confounds", base + "_desc-confounds_timeseries.tsv"}};
    // A small valid study: intervals from the events and a denoising by trans_x and a trend. The
    // error tests each break one thing in it, so it has to stay free of mistakes itself, or those
    // tests would count a second error.
    return QJsonObject{{"subjects", QJsonArray{subject}},
                       {"use_protocol", true},
                       {"mst", false},
                       {"denoise", QJsonObject{{"confounds", QJsonArray{"trans_x"}}, {"detrend", true}}}};
}

bool TestBatchNifti::writeFirstRunStudy(const Setup &setup) const
{
    // QJsonArray and QJsonObject hand out copies, so changing `subject` does not touch `study`.
    // `setup` receives both, and the subject is put back afterwards. That last insert replaces the
    // whole list, so anything a setup writes under "subjects" of the study is lost.
    QJsonObject study = firstRunStudy();
    QJsonObject subject = study.value("subjects").toArray().at(0).toObject();
    setup(root(), study, subject);
    study.insert("subjects", QJsonArray{subject});
    return batchfixture::writeJson(studyPath(), study);
}

// A strategy's preset is written out key by key, and --denoise adds to it.
void TestBatchNifti::bidsStrategy()
{
    // Neither --use-protocol nor a list of confounds is given: the settings checked below can come
    // only from the preset, apart from the cut-off.
    const batchfixture::ToolRun run =
        batchfixture::runTool({"bids", root(), "--atlas", root() + "/atlas/atlas.nii.gz", "--labels",
                               root() + "/atlas/labels.tsv", "--strategy", "scrubbing", "--denoise", "high_pass=0.01",
                               "-o", studyPath()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    // The values from "motion" to "scrub" were not on the command line, so finding them here shows
    // that the preset was expanded into the file. The option is spelled high_pass, while the key
    // it becomes is high_pass_hz.
    const QJsonObject denoise = batchfixture::readJson(studyPath()).value("denoise").toObject();
    QCOMPARE(denoise.value("strategy").toString(), QStringLiteral("scrubbing"));
    QCOMPARE(denoise.value("motion").toString(), QStringLiteral("full"));
    QCOMPARE(denoise.value("wm_csf").toString(), QStringLiteral("full"));
    QCOMPARE(denoise.value("global_signal").toString(), QStringLiteral("none"));
    QCOMPARE(denoise.value("fd_threshold").toDouble(), 0.2);
    QCOMPARE(denoise.value("std_dvars_threshold").toDouble(), 3.0);
    QCOMPARE(denoise.value("scrub").toInt(), 5);
    QCOMPARE(denoise.value("high_pass_hz").toDouble(), 0.01);
}

void TestBatchNifti::bidsFolderEndToEnd()
{
    // The first of two tool calls. It only writes the study file; nothing is computed until the
    // second call reads that file, so a study the one writes and the other cannot read fails here.
    batchfixture::ToolRun run = batchfixture::runTool(bidsArguments());
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    QVERIFY2(run.all().contains("wrote " + studyPath() + ": 3 runs (3 with events)"), qPrintable(run.all()));

    // One subject per run, named from its entities, paths relative to the study.
    const QJsonObject study = batchfixture::readJson(studyPath());
    QCOMPARE(study.value("use_protocol"), QJsonValue(true));
    // The two --denoise options of the command line end up in one object. Patterns are kept as
    // typed, trans_* here, and are matched against the table's columns only when the study is run,
    // as the record further down shows.
    QCOMPARE(study.value("denoise").toObject(),
             (QJsonObject{{"confounds", QJsonArray{"trans_*", "framewise_displacement"}},
                          {"detrend", true},
                          {"high_pass_hz", 0.02}}));
    const QJsonArray subjects = study.value("subjects").toArray();
    QCOMPARE(subjects.size(), 3);
    // The first run takes the events file next to it, the other two the one at the top of the
    // folder.
    const QString events[] = {"../bids/sub-01/func/sub-01_task-motor_run-1_events.tsv", "../bids/task-motor_events.tsv",
                              "../bids/task-motor_events.tsv"};
    for (int r = 0; r < 3; ++r) {
        const QJsonObject subject = subjects.at(r).toObject();
        QCOMPARE(subject.value("name").toString(), Runs[r].subject);
        QCOMPARE(subject.value("bold").toString(), QDir(dir->filePath("study")).relativeFilePath(runPath(r)));
        QCOMPARE(subject.value("atlas").toString(), QStringLiteral("../bids/atlas/atlas.nii.gz"));
        QCOMPARE(subject.value("labels").toString(), QStringLiteral("../bids/atlas/labels.tsv"));
        QCOMPARE(subject.value("events").toString(), events[r]);
        QCOMPARE(subject.value("confounds").toString(), QDir(dir->filePath("study")).relativeFilePath(confoundsPath(r)));
    }

    // `run` is reused, so the warnings checked at the end of the test are those of this call, not
    // those of `bids`.
    run = batchfixture::runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    QVERIFY(QFileInfo::exists(out() + "/study-results.json"));

    for (int r = 0; r < 3; ++r) {
        const QString folder = out() + '/' + Runs[r].subject;
        const QJsonObject record = batchfixture::readJson(folder + "/subject.json");

        // The saved time courses are the denoised ones: against the design
        // written out and solved directly. TR 2 s from the sidecar (which
        // overrides the header's 3 s) or from pixdim[4]: 3 cosines.
        QVector<QVector<double>> columns(2, QVector<double>(Volumes));
        // The same formulas as in confoundsTable(), with NaN standing for the n/a in the first
        // row, so that directDesign() treats the cell as missing.
        for (int t = 0; t < Volumes; ++t) {
            columns[0][t] = motion(r, t);
            columns[1][t] = t == 0 ? std::nan("") : 0.1 * ((t * 5 + r) % 9);
        }
        // The columns are trans_x and framewise_displacement, the two that the patterns match in
        // the table. rot_x and csf are in the file but must not enter the design.
        const Eigen::MatrixXd expected = directResiduals(directDesign(columns, true, 2.0, 0.02), regionMeans(r));
        const Eigen::MatrixXf series = batchfixture::readMatrix(folder + "/timeseries.csv");
        QVERIFY2(close(series, expected, 2e-5), qPrintable(Runs[r].subject + ": " + largestDifference(series, expected)));
        // Without the regression the artefact would remain.
        QVERIFY(!close(series, regionMeans(r), 0.1));
        // In the record the pattern trans_* has become the column it matched, trans_x. The count
        // of 3 cosines confirms the 2 s: with the header's 3 s it would be floor(2 * 40 * 3 *
        // 0.02) = 4 for the first two runs.
        QCOMPARE(record.value("denoising").toObject(),
                 (QJsonObject{{"confounds", QJsonArray{"trans_x", "framewise_displacement"}},
                              {"detrend", true},
                              {"cosines", 3},
                              {"high_pass_hz", 0.02},
                              {"repetition_time", 2}}));

        // Every input hashed, the sidecar too when there is one.
        const QJsonObject inputs = record.value("inputs").toObject();
        // Alphabetical, as keysOf() returns them. "sidecar" sorts after "labels" and so is
        // inserted behind it, only for runs that have one.
        QStringList keys{"atlas", "bold", "confounds", "events", "labels"};
        if (Runs[r].sidecar)
            keys.insert(keys.indexOf("labels") + 1, "sidecar");
        QCOMPARE(keysOf(inputs), keys);
        QCOMPARE(inputs.value("bold").toObject().value("size").toDouble(),
                 double(QFileInfo(runPath(r)).size()));
        // Index 2 is label 4 in the order of the labels file. A region without voxels is kept and
        // marked as empty, so the rows of the results still line up with the labels file.
        QCOMPARE(record.value("seeds").toArray().at(2).toObject().value("label").toString(),
                 QStringLiteral("Nowhere (empty)"));
    }

    // The events as intervals: the first run's own, cut to the run; the
    // task's events for the others.
    const QJsonArray first = batchfixture::readJson(out() + '/' + Runs[0].subject + "/subject.json").value("intervals").toArray();
    QCOMPARE(first.size(), 4);
    // Volumes are counted from 1 and both ends are included. The event starts at 60 s, which is 30
    // volumes of 2 s into the run, hence volume 31; it would last until 90 s but is cut at volume
    // 40.
    QCOMPARE(first.at(3).toObject(), (QJsonObject{{"first", 31}, {"last", 40}, {"condition", "tap"}}));
    const QJsonArray inherited = batchfixture::readJson(out() + '/' + Runs[2].subject + "/subject.json").value("intervals").toArray();
    QCOMPARE(inherited.size(), 2);
    // From 40 s to 80 s: 20 volumes come before it, so it covers volumes 21 to 40 and needs no
    // cutting.
    QCOMPARE(inherited.at(1).toObject(), (QJsonObject{{"first", 21}, {"last", 40}, {"condition", "tap"}}));

    // The first run's warnings on standard error and in its record.
    const QStringList expectedWarnings{"3 NaN voxel values inside the regions were left out of the means",
                                       "names label(s) 4 that the atlas", "reaches outside the run",
                                       "pixdim[4] gives a repetition time of 3 s, but RepetitionTime of"};
    const QJsonArray recorded = batchfixture::readJson(out() + '/' + Runs[0].subject + "/subject.json").value("warnings").toArray();
    // The prefix with the subject's name keeps warnings of the other runs out of the counts, since
    // some texts occur for several runs.
    const QStringList lines = run.lines.filter("warning: " + Runs[0].subject + ": ");
    for (const QString &warning : expectedWarnings) {
        // Exactly one line per warning. The three NaN values, for instance, have to be summed up
        // in one line and not reported volume by volume.
        QVERIFY2(lines.filter(warning).size() == 1, qPrintable(run.all()));
        QVERIFY2(QJsonDocument(recorded).toJson().contains(warning.toUtf8()), qPrintable(QJsonDocument(recorded).toJson()));
    }
    QVERIFY(lines.filter("events.tsv: line 5: ").size() == 1);
    // The other runs have neither NaN values nor clipped events; the one
    // with a sidecar hears of its header too.
    QCOMPARE(run.lines.filter("warning: " + Runs[1].subject + ": ").size(), 2);
    // This run has no sidecar to disagree with its header, so one warning is left, the one about
    // label 4, which comes from the labels and atlas that the runs share.
    QCOMPARE(run.lines.filter("warning: " + Runs[2].subject + ": ").size(), 1);
    // The repetition time used, and what gave it.
    for (const int r : {0, 2}) {
        // Run 0 and run 2 both report 2 s but from different sources; the "from" field is what
        // tells a maintainer of the study which one counted.
        const QJsonObject record = batchfixture::readJson(out() + '/' + Runs[r].subject + "/subject.json");
        QCOMPARE(record.value("repetition_time").toObject(),
                 (QJsonObject{{"seconds", 2.0}, {"from", Runs[r].sidecar ? "sidecar" : "pixdim[4]"}}));
    }
}

void TestBatchNifti::hostFilesDenoised()
{
    // Filled in by writeSubject(): the number of volumes, the voxels of each region and the phase
    // of the signal, from which the expected means are calculated below.
    batchfixture::SubjectFiles files;
    QVERIFY(batchfixture::writeSubject(dir->path(), "h1", files));
    // csf takes the values 0, 0.5, 1 and 1.5, which print exactly even without asking for 17
    // digits; the sine needs them.
    QByteArray table = "trans_x\tcsf\n";
    for (int t = 0; t < files.volumes; ++t)
        table += QByteArray::number(std::sin(0.4 * t), 'g', 17) + '\t' + QByteArray::number((t % 4) * 0.5) + '\n';
    QVERIFY(corvana::writeBytes(dir->filePath("h1/confounds.tsv"), table));
    QJsonObject subject = batchfixture::subjectEntry("h1");
    subject.insert("confounds", "h1/confounds.tsv");
    // The VTC's repetition time is 2000 ms: floor(2 * 30 * 2 * 0.03) = 3 cosines.
    const QJsonObject study{{"subjects", QJsonArray{subject}},
                            {"mst", false},
                            {"denoise", QJsonObject{{"confounds", QJsonArray{"trans_x", "csf"}},
                                                    {"detrend", true},
                                                    {"high_pass_hz", 0.03}}}};
    QVERIFY(batchfixture::writeJson(dir->filePath("host.json"), study));
    const batchfixture::ToolRun run = batchfixture::runTool({"run", dir->filePath("host.json"), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));

    // The sum runs over the voxel indices listed for the region, as host files define regions by
    // their voxels and not by labels in an atlas image.
    Eigen::MatrixXd means(files.regions.size(), files.volumes);
    for (int r = 0; r < files.regions.size(); ++r)
        for (int t = 0; t < files.volumes; ++t) {
            double sum = 0;
            for (const int k : files.regions.at(r))
                sum += batchfixture::voxelValue(files.phase, k, t);
            means(r, t) = sum / files.regions.at(r).size();
        }
    QVector<QVector<double>> columns(2, QVector<double>(files.volumes));
    for (int t = 0; t < files.volumes; ++t) {
        columns[0][t] = std::sin(0.4 * t);
        columns[1][t] = (t % 4) * 0.5;
    }
    // directDesign() counts the fixture's 40 volumes; this run has 30.
    QCOMPARE(files.volumes, 30);
    const int cosines = 3;
    // Seven columns: intercept, two confounds, trend and three cosines, for 30 volumes.
    Eigen::MatrixXd X(30, 1 + 2 + 1 + cosines);
    for (int t = 0; t < 30; ++t) {
        // The order is the one directDesign() uses. The confounds have no n/a cells here, so their
        // means are plain sums over 30. The trend is column 3 and cosine k goes to column 3 + k,
        // that is columns 4 to 6.
        X(t, 0) = 1;
        X(t, 1) = columns[0][t] - std::accumulate(columns[0].begin(), columns[0].end(), 0.0) / 30;
        X(t, 2) = columns[1][t] - std::accumulate(columns[1].begin(), columns[1].end(), 0.0) / 30;
        X(t, 3) = t;
        for (int k = 1; k <= cosines; ++k)
            X(t, 3 + k) = std::cos(M_PI * (t + 0.5) * k / 30);
    }
    const Eigen::MatrixXd expected = directResiduals(X, means);
    const Eigen::MatrixXf series = batchfixture::readMatrix(out() + "/h1/timeseries.csv");
    // Tighter than for the NIfTI runs; the slack is for the single precision and the text form of
    // the saved series.
    QVERIFY2(close(series, expected, 1e-5), qPrintable(largestDifference(series, expected)));
    const QJsonObject record = batchfixture::readJson(out() + "/h1/subject.json");
    QCOMPARE(record.value("denoising").toObject().value("cosines").toInt(), cosines);
    QCOMPARE(record.value("denoising").toObject().value("repetition_time").toDouble(), 2.0);
    // Host files have no sidecar entry: the repetition time of 2 s checked above is that of the
    // VTC.
    QCOMPARE(keysOf(record.value("inputs").toObject()), (QStringList{"confounds", "vmr", "voi", "vtc"}));
}

void TestBatchNifti::agreesWithADoublePipeline_data()
{
    // The raw row checks region means and correlation alone, the other adds the regression between
    // them, so a failure of just one row says which step lost the digits.
    QTest::addColumn<bool>("denoised");
    QTest::newRow("denoised") << true;
    QTest::newRow("raw") << false;
}

// Region means on a baseline of 10000 with fluctuations of about 1, in
// intervals of 4 and 5 volumes: the tool's correlations against the same
// stored values taken through region means, regression and correlation in
// double, as a float64 pipeline (nibabel and numpy) takes them. Rounding the
// means to single precision before denoising put them 1e-4 apart.
void TestBatchNifti::agreesWithADoublePipeline()
{
    QFETCH(bool, denoised);
    const QString folder = dir->filePath("double");
    QVERIFY(QDir().mkpath(folder));
    // A large baseline with small fluctuations is the hard case for rounding: near 10000
    // neighbouring single-precision numbers are about 0.001 apart, which is not small beside
    // fluctuations of about 1.
    const auto value = [](qint64 v, int t) {
        return 10000 + 0.3 * t + 2 * motion(0, t) + std::sin(0.37 * double(v + 1) * (t + 1))
               + 0.5 * std::cos(1.3 * double(v % 5) * t);
    };
    // The values are rounded to float before they are kept, so the reference below starts from the
    // same numbers as the tool. Without this the rounding of the file itself would show up as a
    // difference.
    std::vector<double> stored;
    for (int t = 0; t < Volumes; ++t)
        for (qint64 v = 0; v < Voxels; ++v)
            stored.push_back(double(float(value(v, t)))); // what the float32 file holds
    QVERIFY(!core::nifti::writeNifti(folder + "/bold.nii", fixtures::runLayout(Volumes), stored).isSet());
    QVERIFY(!core::nifti::writeNifti(folder + "/atlas.nii", fixtures::atlasLayout(), fixtures::atlasValues()).isSet());
    fixtures::labels123(*dir); // labels.tsv beside the folder
    QByteArray events = "onset\tduration\ttrial_type\n";
    // Blocks of 4 and 5 volumes alternate, 8 and 10 s long. Four pairs take 72 s and a ninth block
    // of 4 volumes ends at exactly 80 s, so nine events fill the run and none is cut. Short blocks
    // make the correlations sensitive to small errors in the series.
    for (int k = 0, onset = 0; onset < 2 * Volumes; ++k) {
        const int volumes = k % 2 == 0 ? 4 : 5;
        events += QByteArray::number(onset) + '\t' + QByteArray::number(2 * volumes) + (k % 2 ? "\tb\n" : "\ta\n");
        onset += 2 * volumes;
    }
    QVERIFY(corvana::writeBytes(folder + "/events.tsv", events));
    QVERIFY(corvana::writeBytes(folder + "/confounds.tsv", confoundsTable(0, Volumes)));
    // Absolute paths are used here, unlike in firstRunStudy(), so the study also runs with inputs
    // that are not given relative to it.
    QJsonObject study{{"subjects", QJsonArray{QJsonObject{{"name", "d1"},
                                                          {"bold", folder + "/bold.nii"},
                                                          {"atlas", folder + "/atlas.nii"},
                                                          {"labels", dir->filePath("labels.tsv")},
                                                          {"events", folder + "/events.tsv"},
                                                          {"confounds", folder + "/confounds.tsv"}}}},
                      {"use_protocol", true},
                      {"mst", false}};
    if (denoised)
        study.insert("denoise", QJsonObject{{"confounds", QJsonArray{"trans_x"}}, {"detrend", true}});
    else
        study.insert("subjects", QJsonArray{[&] {
                         // The raw study has no "denoise", and a confounds table that no setting
                         // uses is refused as an error (see studyFileErrors_data()), so the key
                         // has to go. The array holds copies, hence the rebuilt list.
                         QJsonObject subject = study.value("subjects").toArray().at(0).toObject();
                         subject.remove("confounds");
                         return subject;
                     }()});
    QVERIFY(batchfixture::writeJson(studyPath(), study));
    const batchfixture::ToolRun run = batchfixture::runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));

    // The same in double, from the stored values.
    Eigen::MatrixXd means = Eigen::MatrixXd::Zero(3, Volumes);
    // labels 1 to 3 belong to rows 0 to 2, and this labels file has no empty region, so n is above
    // 0 and the division needs no guard.
    for (int r = 0; r < 3; ++r) {
        for (int t = 0; t < Volumes; ++t) {
            double sum = 0;
            int n = 0;
            for (qint64 z = 0; z < fixtures::Nz; ++z)
                for (qint64 y = 0; y < fixtures::Ny; ++y)
                    for (qint64 x = 0; x < fixtures::Nx; ++x) {
                        if (fixtures::atlasLabel(x, y, z) == r + 1) {
                            // Reads the rounded values that were written, not value() again. t *
                            // Voxels skips whole volumes and the rest is the voxel number with x
                            // fastest.
                            sum += stored[size_t(t * Voxels + x + fixtures::Nx * (y + fixtures::Ny * z))];
                            ++n;
                        }
                    }
            means(r, t) = sum / n;
        }
    }
    QVector<QVector<double>> trans(1, QVector<double>(Volumes));
    for (int t = 0; t < Volumes; ++t)
        trans[0][t] = motion(0, t);
    // The cut-off of 0 leaves cosines out, so the repetition time passed here has no effect; the
    // design is intercept, trans_x and trend.
    const Eigen::MatrixXd series = denoised ? directResiduals(directDesign(trans, true, 2.0, 0), means) : means;

    const QString subject = out() + "/d1/";
    const QJsonObject record = batchfixture::readJson(subject + "subject.json");
    const QJsonArray intervals = record.value("intervals").toArray();
    const QJsonArray files = record.value("outputs").toObject().value("connectivity").toArray();
    // One connectivity file per interval, in the same order, which is what lets the loop below
    // pair them by index.
    QCOMPARE(files.size(), intervals.size());
    QVERIFY(intervals.size() >= 8);
    double largest = 0;
    for (int k = 0; k < intervals.size(); ++k) {
        const int first = intervals.at(k).toObject().value("first").toInt();
        const int last = intervals.at(k).toObject().value("last").toInt();
        // If neighbouring intervals were merged, the correlations would be taken over longer
        // blocks that hide the rounding this test looks for.
        QVERIFY(last - first + 1 <= 5);
        // `first` and `last` count from 1 and include both ends, so volumes 5 to 9 become 5
        // columns starting at index 4. The regression was done over the whole run; only the
        // correlation is taken per interval.
        Eigen::MatrixXd block = series.middleCols(first - 1, last - first + 1);
        // Pearson correlation written out: take each row's mean off, form the products of the
        // rows, divide by the product of their norms. The absolute value is taken because the
        // tool's matrix is compared as magnitudes.
        block.colwise() -= block.rowwise().mean();
        const Eigen::VectorXd norms = block.rowwise().norm();
        const Eigen::MatrixXd expected =
            ((block * block.transpose()).array() / (norms * norms.transpose()).array()).abs().matrix();
        const Eigen::MatrixXf got = batchfixture::readMatrix(subject + files.at(k).toString());
        QCOMPARE(got.rows(), Eigen::Index(3));
        // Only pairs of different regions are compared; the matrix is symmetric and its diagonal
        // says nothing about precision.
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                largest = std::max(largest, std::abs(double(got(i, j)) - expected(i, j)));
    }
    QVERIFY2(largest <= 1e-6, qPrintable(QString::number(largest, 'g', 3)));
}

void TestBatchNifti::valuesLostToPrecisionAreNamed_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("warnings"); // each on one line of standard error and in subject.json
    QTest::addColumn<QVector<int>>("nanSeeds"); // seeds whose correlations the warning says are NaN
    QTest::addColumn<bool>("stand");            // the correlations are those of the run as written first

    // The first run again, each value changed by `change` and written with `layout`.
    using Change = std::function<void(core::nifti::NiftiImageLayout &, std::vector<double> &)>;
    // Makes a setup that writes the first run's image anew. `change` is captured by value because
    // the row is used after this function has returned. It may alter the header, the values or
    // both before the file is written, and unlike writeRun() it starts from values without NaN.
    const auto rewritten = [](const Change &change) {
        return Setup([change](const QString &root, QJsonObject &, QJsonObject &) {
            std::vector<double> stored;
            for (int t = 0; t < Volumes; ++t)
                for (qint64 v = 0; v < Voxels; ++v)
                    stored.push_back(voxelValue(0, v, t));
            core::nifti::NiftiImageLayout layout = fixtures::runLayout(Volumes);
            change(layout, stored);
            QVERIFY(!core::nifti::writeNifti(root + "/sub-01/func/sub-01_task-motor_run-1_bold.nii.gz", layout, stored)
                         .isSet());
        });
    };
    // Leaves the stored values alone and changes only the header's scaling, so reading gives
    // stored * slope + intercept. Correlations do not depend on a positive scale or an offset,
    // which is why a tool with enough precision should return the old ones.
    const auto scaled = [&](double slope, double intercept) {
        return rewritten([slope, intercept](core::nifti::NiftiImageLayout &layout, std::vector<double> &) {
            layout.slope = slope;
            layout.intercept = intercept;
        });
    };
    // The empty region, label 4, has no values to lose and is not named.
    const QString all = "3 region(s) (\"Left\", \"Right front\", \"Right back\")";
    QTest::newRow("an infinite voxel")
        << rewritten([](core::nifti::NiftiImageLayout &, std::vector<double> &stored) {
               // Element 5 * Voxels is the first voxel of the volume with index 5, which is volume
               // 6 when counted from 1 as in the message.
               stored[size_t(5 * Voxels)] = std::numeric_limits<double>::infinity(); // voxel 0 (label 1), volume 6
           })
        << QStringList{"run-1_bold.nii.gz: region \"Left\" (label 1) holds 1 infinite voxel value(s), the first in "
                       "volume 6; its time course is not finite there and its correlations are NaN"}
        << QVector<int>{0} << false;
    // A stored value of about 10 becomes 10 * 1e38 + 1e38 = 1.1e39, above the 3.4e38 that single
    // precision can hold but far within double. The saved series overflows while the correlations
    // survive, so `stand` is true.
    QTest::newRow("scl_slope and scl_inter of 1e38")
        << scaled(1e38, 1e38)
        << QStringList{"scl_slope 1e+38 and scl_inter 1e+38 scale the means of " + all,
                       "beyond the range of single precision (3.4e+38), in which time courses are saved: "
                       "timeseries.csv holds such values as infinite; the correlations are computed in double "
                       "precision and stand"}
        << QVector<int>{} << true;
    // Near 1e38 neighbouring doubles are about 2e22 apart, so adding values of about 10 changes
    // nothing and each series becomes constant. Index 2 is missing from the seeds because it is
    // the empty region.
    QTest::newRow("scl_inter of 1e38")
        << scaled(1, 1e38)
        << QStringList{"scl_slope 1 and scl_inter 1e+38 leave the means of " + all
                       + " without their variation: the intercept is too large for the values it is added to, even "
                         "in double precision; their correlations are NaN or imprecise"}
        << QVector<int>{0, 1, 3} << false;
    // The message shows 1.4013e-45 because the header field is a float and this is the smallest
    // positive value it can hold, the nearest to 1e-45. Values scaled by it are tiny but still
    // normal numbers in double, so the correlations stand.
    QTest::newRow("scl_slope of 1e-45")
        << scaled(1e-45, 0)
        << QStringList{"scl_slope 1.4013e-45 and scl_inter 0 scale the means of " + all,
                       "below the normal range of single precision (1.18e-38), in which time courses are saved: "
                       "timeseries.csv keeps few or none of their digits; the correlations are computed in double "
                       "precision and stand"}
        << QVector<int>{} << true;
    // The square of 1e300 would be 1e600, beyond the largest double of about 1.8e308, so the sums
    // of the regression overflow. One bad cell spoils the whole design and with it each region,
    // unlike the infinite voxel above, which harms its own region alone.
    QTest::newRow("a confound of 1e300")
        << Setup([](const QString &root, QJsonObject &, QJsonObject &) {
               QList<QByteArray> lines = confoundsTable(0, Volumes).split('\n');
               QList<QByteArray> cells = lines[8].split('\t'); // row 7, line 9
               cells[0] = "1e300";
               lines[8] = cells.join('\t');
               QVERIFY(corvana::writeBytes(root + "/sub-01/func/sub-01_task-motor_run-1_desc-confounds_timeseries.tsv",
                                           lines.join('\n')));
           })
        << QStringList{"confounds_timeseries.tsv: line 9: column \"trans_x\" holds 1e+300, too large for the "
                       "regression (the sum of its squares exceeds double precision); every denoised time course is NaN"}
        << QVector<int>{0, 1, 3} << false;
}

// Values that single precision (or the regression in double) cannot hold
// gave NaN or 0 correlations with exit 0 and no word: each now gets a
// warning naming its cause, and the numbers are what the warning says. A
// scaling far outside single precision's range no longer changes them.
void TestBatchNifti::valuesLostToPrecisionAreNamed()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, warnings);
    QFETCH(QVector<int>, nanSeeds);
    QFETCH(bool, stand);
    // The run as the rows change it, without NaN voxels, unchanged.
    std::vector<double> stored;
    for (int t = 0; t < Volumes; ++t)
        for (qint64 v = 0; v < Voxels; ++v)
            stored.push_back(voxelValue(0, v, t));
    QVERIFY(!core::nifti::writeNifti(runPath(0), fixtures::runLayout(Volumes), stored).isSet());
    QVERIFY(writeFirstRunStudy([](const QString &, QJsonObject &, QJsonObject &) {}));
    // The reference run goes to a folder of its own, so that both sets of matrices are there to be
    // compared at the end.
    const batchfixture::ToolRun plain = batchfixture::runTool({"run", studyPath(), out() + "-plain"});
    QVERIFY2(plain.exitCode == 0, qPrintable(plain.all()));
    // Only now does the row's setup change the image or the table. Moving this before the first
    // run would make the test compare the changed data with itself.
    QVERIFY(writeFirstRunStudy(setup));
    const batchfixture::ToolRun run = batchfixture::runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QStringList lines = run.lines.filter("warning: r1: ");
    const QByteArray recorded = QJsonDocument(batchfixture::readJson(out() + "/r1/subject.json").value("warnings").toArray()).toJson();
    for (const QString &warning : warnings) {
        QVERIFY2(lines.filter(warning).size() == 1, qPrintable(run.all()));
        // The record is searched as JSON text, in which quotes are written with a backslash. The
        // expected text needs the same treatment, or names such as "Left" would not be found.
        QVERIFY2(recorded.contains(warning.toUtf8().replace('"', "\\\"")), qPrintable(recorded));
    }
    // The first interval, condition rest, covers volumes 1 to 10. That includes the infinite voxel
    // in volume 6 and the altered row 7 of the confounds.
    const Eigen::MatrixXf matrix = batchfixture::readMatrix(out() + "/r1/connectivity_0_rest.csv");
    QCOMPARE(matrix.rows(), Eigen::Index(4));
    // Each seed is checked against one other region, column 0, or column 1 for seed 0, because the
    // element of a region with itself would not show its correlation.
    for (const int seed : nanSeeds)
        QVERIFY2(std::isnan(matrix(seed, seed == 0 ? 1 : 0)), qPrintable(QString::number(seed)));
    if (stand) {
        const Eigen::MatrixXf first = batchfixture::readMatrix(out() + "-plain/r1/connectivity_0_rest.csv");
        // Compares the regions that have voxels and skips index 2, the empty one, and the
        // diagonal.
        for (const int i : {0, 1, 3})
            for (const int j : {0, 1, 3})
                QVERIFY2(i == j || std::abs(matrix(i, j) - first(i, j)) < 1e-6f,
                         qPrintable(QString("%1 %2: %3, first %4").arg(i).arg(j).arg(matrix(i, j)).arg(first(i, j))));
    }
}

void TestBatchNifti::skipExistingSeesChangedInputs_data()
{
    QTest::addColumn<Setup>("change");
    QTest::addColumn<QStringList>("computed"); // the others stay

    // The control row: with the study file written again but its content unchanged, all three
    // subjects have to be skipped.
    QTest::newRow("nothing changed") << Setup([](const QString &, QJsonObject &, QJsonObject &) {}) << QStringList();
    // Turns the trend off and drops the high-pass. These settings belong to the study and not to
    // one subject, so each run is out of date although none of its files changed.
    QTest::newRow("denoise settings") << Setup([](const QString &, QJsonObject &study, QJsonObject &) {
        study.insert("denoise", QJsonObject{{"confounds", QJsonArray{"trans_*", "framewise_displacement"}},
                                            {"detrend", false}});
    }) << QStringList{Runs[0].subject, Runs[1].subject, Runs[2].subject};
    // confoundsTable(5, ...) has the right number of rows but other values. Only the run whose
    // table it is may be computed again.
    QTest::newRow("confounds table") << Setup([](const QString &root, QJsonObject &, QJsonObject &) {
        corvana::writeBytes(root + "/sub-01/func/sub-01_task-motor_run-2_desc-confounds_timeseries.tsv",
                            confoundsTable(5, Volumes));
    }) << QStringList{Runs[1].subject};
    // Two runs take their events from this one file, so both have to notice. The first run has its
    // own events and stays.
    QTest::newRow("inherited events") << Setup([](const QString &root, QJsonObject &, QJsonObject &) {
        corvana::writeBytes(root + "/task-motor_events.tsv", "onset\tduration\ttrial_type\n0\t30\trest\n30\t50\ttap\n");
    }) << QStringList{Runs[1].subject, Runs[2].subject};
    // The repetition time is still 2.0 and only the task name is gone. The run is computed again
    // all the same: the check is on the content of the file, not on the value taken from it.
    QTest::newRow("sidecar changed") << Setup([](const QString &root, QJsonObject &, QJsonObject &) {
        corvana::writeBytes(root + "/sub-01/func/sub-01_task-motor_run-1_bold.json", "{\"RepetitionTime\": 2.0}\n");
    }) << QStringList{Runs[0].subject};
    // The run had no sidecar before, and the new one gives the 2 s the header already gave. An
    // input that has newly appeared counts as a change, so comparing just the files recorded
    // earlier would not be enough.
    QTest::newRow("sidecar added") << Setup([](const QString &root, QJsonObject &, QJsonObject &) {
        corvana::writeBytes(root + "/sub-02/ses-a/func/sub-02_ses-a_task-motor_bold.json", "{\"RepetitionTime\": 2.0}\n");
    }) << QStringList{Runs[2].subject};
    // The path leads to the same file with the same bytes, but is written differently. The entry
    // is the first subject's alone, so the other two are skipped.
    QTest::newRow("atlas given by another path") << Setup([](const QString &, QJsonObject &, QJsonObject &subject) {
        subject.insert("atlas", "../bids/atlas/../atlas/atlas.nii.gz");
    }) << QStringList{Runs[0].subject};
}

void TestBatchNifti::skipExistingSeesChangedInputs()
{
    QFETCH(Setup, change);
    QFETCH(QStringList, computed);

    // Three steps: `bids` writes the study, a first `run` fills the output folder, and then the
    // row's change is applied before the second `run` with --skip-existing. The change has to fall
    // between the two runs to be noticed.
    const batchfixture::ToolRun bids = batchfixture::runTool(bidsArguments());
    QVERIFY2(bids.exitCode == 0, qPrintable(bids.all()));
    const batchfixture::ToolRun first = batchfixture::runTool({"run", studyPath(), out()});
    QVERIFY2(first.exitCode == 0, qPrintable(first.all()));
    QJsonObject study = batchfixture::readJson(studyPath());
    QJsonArray subjects = study.value("subjects").toArray();
    QJsonObject entry = subjects.at(0).toObject();
    // `entry` is a copy of the first subject, so it is put back into the array, and the array into
    // the study, before the file is written again.
    change(root(), study, entry);
    subjects[0] = entry;
    study.insert("subjects", subjects);
    QVERIFY(batchfixture::writeJson(studyPath(), study));

    const batchfixture::ToolRun run = batchfixture::runTool({"run", studyPath(), out(), "--skip-existing"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    for (const BidsRun &bidsRun : Runs) {
        // Each run must give exactly one of the two status lines: a subject in `computed` ends in
        // "done", any other is reported as skipped. A subject recomputed for no reason fails the
        // test as much as one wrongly skipped.
        const bool again = computed.contains(bidsRun.subject);
        QVERIFY2(run.lines.filter(bidsRun.subject + (again ? ": done" : ": up to date, skipped")).size() == 1,
                 qPrintable(run.all()));
    }
}

void TestBatchNifti::subjectErrors_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("mentions");

    QTest::newRow("no events for the protocol") << Setup([](const QString &, QJsonObject &, QJsonObject &subject) {
        subject.remove("events");
    }) << QStringList{"run-1_bold.nii.gz", "no \"events\" file is given"};
    QTest::newRow("atlas on another grid") << Setup([](const QString &root, QJsonObject &, QJsonObject &subject) {
        core::nifti::NiftiImageLayout shifted = fixtures::atlasLayout();
        // Moves the atlas by 2 mm along x while its size and labels stay the same, so only a
        // comparison of the affines can tell that its voxels no longer match the run's.
        shifted.affine[0][3] += 2;
        core::nifti::writeNifti(root + "/atlas/shifted.nii.gz", shifted, fixtures::atlasValues());
        subject.insert("atlas", "../bids/atlas/shifted.nii.gz");
    }) << QStringList{"shifted.nii.gz", "2 mm apart", "resample the atlas"};
    // The table ends after 30 of 40 volumes. The message has to give both counts, so the reader
    // can see which file is short.
    QTest::newRow("confounds cut short") << Setup([](const QString &root, QJsonObject &, QJsonObject &) {
        corvana::writeBytes(root + "/sub-01/func/sub-01_task-motor_run-1_desc-confounds_timeseries.tsv",
                            confoundsTable(0, 30));
    }) << QStringList{"confounds_timeseries.tsv", "30 rows of confounds", "40 volumes"};
    QTest::newRow("no such confound column") << Setup([](const QString &, QJsonObject &study, QJsonObject &) {
        study.insert("denoise", QJsonObject{{"confounds", QJsonArray{"global_signal"}}});
    }) << QStringList{"confounds_timeseries.tsv", "no confound column \"global_signal\"", "trans_x, rot_x"};
    // The cut-off lies just below the Nyquist frequency and gives floor(2 * 40 * 2 * 0.24) = 38
    // cosines. With the intercept and csf that makes 40 columns for 40 volumes, which would leave
    // no residual at all.
    QTest::newRow("more cosines than volumes") << Setup([](const QString &, QJsonObject &study, QJsonObject &) {
        study.insert("denoise", QJsonObject{{"confounds", QJsonArray{"csf"}}, {"high_pass_hz", 0.24}});
    }) << QStringList{"run-1_bold.nii.gz", "fewer columns than volumes"};
    // At 2 s per volume the Nyquist frequency is 1 / (2 * 2) = 0.25 Hz, so this one is refused for
    // the frequency itself and not for the number of columns.
    QTest::newRow("high-pass above Nyquist") << Setup([](const QString &, QJsonObject &study, QJsonObject &) {
        study.insert("denoise", QJsonObject{{"confounds", QJsonArray{"csf"}}, {"high_pass_hz", 0.5}});
    }) << QStringList{"run-1_bold.nii.gz", "high-pass cut-off 0.5 Hz", "Nyquist frequency 0.25 Hz"};
    // The image lies at the top of the folder, where no sidecar accompanies it, and its header
    // says 0 s. Events and protocol are removed as well, because placing events also takes a
    // repetition time and the row is about the need of the high-pass.
    QTest::newRow("no repetition time for the high-pass") << Setup([](const QString &root, QJsonObject &study, QJsonObject &subject) {
        core::nifti::NiftiImageLayout layout = fixtures::runLayout(Volumes);
        layout.timeStep = 0;
        core::nifti::writeNifti(root + "/untimed.nii.gz", layout, std::vector<double>(size_t(Voxels * Volumes), 1.0));
        subject.insert("bold", "../bids/untimed.nii.gz");
        subject.remove("events");
        study.insert("use_protocol", false);
        study.insert("denoise", QJsonObject{{"confounds", QJsonArray{"csf"}}, {"high_pass_hz", 0.01}});
    }) << QStringList{"untimed.nii.gz", "gives no repetition time", "the high-pass of \"denoise\" needs one"};
    QTest::newRow("sidecar not JSON") << Setup([](const QString &root, QJsonObject &, QJsonObject &) {
        corvana::writeBytes(root + "/sub-01/func/sub-01_task-motor_run-1_bold.json", "{\"RepetitionTime\": ");
    }) << QStringList{"run-1_bold.json", "not valid JSON"};
    QTest::newRow("a label named twice") << Setup([](const QString &root, QJsonObject &, QJsonObject &) {
        corvana::writeBytes(root + "/atlas/labels.tsv", "index\tname\n1\tLeft\n2\tRight\n1\tRight\n");
    }) << QStringList{"labels.tsv", "line 4", "label 1 is named both \"Left\" and \"Right\""};
    // The message lists the regions there are, and the empty one, "Nowhere", is among them.
    QTest::newRow("seed not among the labels") << Setup([](const QString &, QJsonObject &study, QJsonObject &) {
        study.insert("seeds", QJsonArray{"Left", "Middle"});
    }) << QStringList{"labels.tsv", "no region named \"Middle\"", "Nowhere"};
}

void TestBatchNifti::subjectErrors()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, mentions);

    QVERIFY(writeFirstRunStudy(setup));

    const batchfixture::ToolRun run = batchfixture::runTool({"run", studyPath(), out()});
    // Exit code 1 stands for a study that was read but a subject that failed; mistakes in the
    // study file itself give 2 (see studyFileErrors()).
    QCOMPARE(run.exitCode, 1);
    const QStringList errors = run.lines.filter("error: r1: ");
    QVERIFY2(errors.size() == 1, qPrintable(run.all()));
    for (const QString &mention : mentions)
        QVERIFY2(errors.first().contains(mention), qPrintable(errors.first()));
    // A failed subject must not leave a folder behind, not even a partly filled one.
    QVERIFY(!QFileInfo::exists(out() + "/r1"));
}

void TestBatchNifti::eventsLeftOut_data()
{
    QTest::addColumn<QByteArray>("rows"); // below the header line
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("error"); // empty: the run is computed

    const QString events = "sub-01_task-motor_run-1_events.tsv: ";
    // The start of the error when no event is usable. The counts by reason and the advice are
    // appended per row, and the test compares the end of the line, so the whole text from the file
    // name on is fixed.
    const QString none = events + "no event covers a volume of the run (40 volumes of 2 s, 0 to 80 s): ";
    const QString advice = "; the warnings name the lines. Onsets and durations are seconds from the start of the "
                           "run's first volume: correct them, or set \"use_protocol\" to false";
    const QString tiny = "lasts less than a millionth of the repetition time (2 s) and covers no volume; it is left "
                         "out (an event of duration 0 takes the volume nearest its onset)";
    QTest::newRow("every event outside the run")
        << QByteArray("100\t10\ttap\n-30\t10\trest\n")
        << QStringList{events + "line 2: event \"tap\" at 100 s for 10 s lies outside the run (0 to 80 s); it is left out",
                       events + "line 3: event \"rest\" at -30 s for 10 s lies outside the run (0 to 80 s); it is left out"}
        << none + "2 lie outside it" + advice;
    // The limit is a millionth of 2 s, that is 2e-6 s. A duration of exactly 0 is something else:
    // the warning itself explains that such an event takes the nearest volume.
    QTest::newRow("every event 1e-300 s long")
        << QByteArray("0\t1e-300\ttap\n10\t1e-300\trest\n")
        << QStringList{events + "line 2: event \"tap\" at 0 s for 1e-300 s " + tiny,
                       events + "line 3: event \"rest\" at 10 s for 1e-300 s " + tiny}
        << none + "2 last less than a millionth of the repetition time" + advice;
    // The third event has an empty cell instead of n/a and is counted with the others. The three
    // lines share one warning, unlike the other reasons, which get a warning per event.
    QTest::newRow("every trial_type n/a")
        << QByteArray("0\t20\tn/a\n20\t20\tn/a\n40\t20\t\n")
        << QStringList{events + "lines 2, 3 and 4: the trial_type is n/a or empty, so these events name no condition; "
                                "they are left out"}
        << none + "3 have trial_type n/a or empty" + advice;
    QTest::newRow("one of each and one between two volumes")
        << QByteArray("100\t10\ttap\n0\t1e-300\ttap\n20\t20\tn/a\n1\t0.5\trest\n")
        << QStringList{events + "line 2: event \"tap\" at 100 s for 10 s lies outside the run",
                       events + "line 3: event \"tap\" at 0 s for 1e-300 s " + tiny,
                       events + "line 4: the trial_type is n/a or empty",
                       events + "line 5: event \"rest\" at 1 s for 0.5 s falls between two volumes; it is left out"}
        << none + "1 lies outside it, 1 falls between two volumes, 1 lasts less than a millionth of the repetition "
                  "time, 1 has trial_type n/a or empty" + advice;
    // With only a header there is no line to warn about, and the error differs from the one for
    // events that were all left out.
    QTest::newRow("no events") << QByteArray() << QStringList() << events + "lists no events; give at least one, or set "
                                                                            "\"use_protocol\" to false";
    // Among events that cover volumes, one too short is left out with a word.
    QTest::newRow("one 1e-300 s event among others")
        << QByteArray("0\t40\trest\n40\t1e-300\ttap\n40\t40\ttap\n")
        << QStringList{events + "line 3: event \"tap\" at 40 s for 1e-300 s " + tiny} << QString();
}

// Events the run cannot use are named line by line, also when none is left
// and the subject fails; the failure says what to do.
void TestBatchNifti::eventsLeftOut()
{
    QFETCH(QByteArray, rows);
    QFETCH(QStringList, warnings);
    QFETCH(QString, error);

    QVERIFY(writeFirstRunStudy([&](const QString &root, QJsonObject &, QJsonObject &) {
        // Written into the first run's own events file, which the study names directly, so the
        // task's events at the top play no part.
        QVERIFY(corvana::writeBytes(root + "/sub-01/func/sub-01_task-motor_run-1_events.tsv",
                                    "onset\tduration\ttrial_type\n" + rows));
    }));
    const batchfixture::ToolRun run = batchfixture::runTool({"run", studyPath(), out()});
    QCOMPARE(run.exitCode, error.isEmpty() ? 0 : 1);
    const QStringList said = run.lines.filter("events.tsv: ");
    for (const QString &warning : warnings)
        QVERIFY2(said.filter("warning: r1: ").filter(warning).size() == 1, qPrintable(run.all()));
    // Together with the check above, this makes the list exact: any further warning about the
    // events file fails the row.
    QCOMPARE(said.filter("warning: r1: ").size(), warnings.size());
    if (error.isEmpty()) {
        QVERIFY(run.lines.filter("error: ").isEmpty());
    } else {
        const QStringList errors = run.lines.filter("error: r1: ");
        // endsWith and not contains, so that the advice is the last thing said and nothing follows
        // it.
        QVERIFY2(errors.size() == 1 && errors.first().endsWith(error), qPrintable(run.all()));
    }
}

void TestBatchNifti::studyFileErrors_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("mentions");

    // Replaces the whole "denoise" entry, so a row's object must bring a confounds list of its own
    // unless its absence is the point. The value is captured by copy because the row outlives this
    // call.
    const auto denoise = [](const QJsonValue &value) {
        return Setup([value](const QString &, QJsonObject &study, QJsonObject &) { study.insert("denoise", value); });
    };
    // Neither of the two names exists as a file. The error expected is the one about mixing the
    // kinds of input, and it has to list the keys found of each kind.
    QTest::newRow("host and NIfTI files") << Setup([](const QString &, QJsonObject &, QJsonObject &subject) {
        subject.insert("vtc", "func.vtc");
        subject.insert("prt", "task.prt");
    }) << QStringList{"subjects[0] (r1)", "gives host files (vtc, prt) and NIfTI files (bold, atlas, labels, events)"};
    QTest::newRow("no atlas") << Setup([](const QString &, QJsonObject &, QJsonObject &subject) {
        subject.remove("atlas");
    }) << QStringList{"\"atlas\"", "expected a file path"};
    QTest::newRow("labels a number") << Setup([](const QString &, QJsonObject &, QJsonObject &subject) {
        subject.insert("labels", 4);
    }) << QStringList{"\"labels\"", "expected a file path"};
    // An empty text is refused in the same words as a missing path or a number, and is not read as
    // "no events".
    QTest::newRow("events empty") << Setup([](const QString &, QJsonObject &, QJsonObject &subject) {
        subject.insert("events", "");
    }) << QStringList{"\"events\"", "expected a file path"};
    QTest::newRow("denoise a list") << denoise(QJsonArray{"trans_x"}) << QStringList{"\"denoise\"", "expected {"};
    // The key's proper name is high_pass_hz. A misspelt setting must be an error, since ignoring
    // it would quietly run the study without the filter.
    QTest::newRow("denoise unknown key") << denoise(QJsonObject{{"confounds", QJsonArray{"trans_x"}}, {"highpass", 0.01}})
                                         << QStringList{"\"denoise\"", "unknown key \"highpass\""};
    QTest::newRow("confounds a text") << denoise(QJsonObject{{"confounds", "trans_x"}})
                                      << QStringList{"\"denoise\".\"confounds\"", "list"};
    // Positions in messages count from 0, so [1] is the second entry, the number.
    QTest::newRow("confound a number") << denoise(QJsonObject{{"confounds", QJsonArray{"trans_x", 3}}})
                                       << QStringList{"\"denoise\".\"confounds\"[1]", "pattern"};
    QTest::newRow("confound twice") << denoise(QJsonObject{{"confounds", QJsonArray{"csf", "csf"}}})
                                    << QStringList{"\"denoise\".\"confounds\"[1]", "listed twice"};
    QTest::newRow("detrend a text") << denoise(QJsonObject{{"confounds", QJsonArray{"csf"}}, {"detrend", "yes"}})
                                    << QStringList{"\"denoise\".\"detrend\"", "true or false"};
    QTest::newRow("high-pass below 0") << denoise(QJsonObject{{"confounds", QJsonArray{"csf"}}, {"high_pass_hz", -0.01}})
                                       << QStringList{"\"denoise\".\"high_pass_hz\"", "above 0 Hz"};
    QTest::newRow("high-pass a text") << denoise(QJsonObject{{"confounds", QJsonArray{"csf"}}, {"high_pass_hz", "0.01"}})
                                      << QStringList{"\"denoise\".\"high_pass_hz\"", "above 0 Hz"};
    // This row and the next are mirror images: columns are chosen but the subject has no table,
    // and then a table is given but nothing is chosen from it. Either way the study would not do
    // what it seems to say.
    QTest::newRow("columns without a table") << Setup([](const QString &, QJsonObject &, QJsonObject &subject) {
        subject.remove("confounds");
    }) << QStringList{"subjects[0] (r1): \"confounds\"", "\"denoise\" chooses confound columns"};
    QTest::newRow("a table without columns") << denoise(QJsonObject{{"detrend", true}})
                                             << QStringList{"\"confounds\"", "chooses no confound columns"};
    // Denoising is a setting of the study, so the key is unknown within a subject even though its
    // value would be valid one level up.
    QTest::newRow("denoise in a subject") << Setup([](const QString &, QJsonObject &, QJsonObject &subject) {
        subject.insert("denoise", QJsonObject{{"detrend", true}});
    }) << QStringList{"subjects[0] (r1)", "unknown key \"denoise\""};
    // A map's pass regresses one design out of its sums over the voxels.
    const auto mapsWith = [](const QJsonObject &keys) {
        // Unlike `denoise` above, this merges the keys into the existing settings, so trans_x and
        // the trend stay and only the added key can clash with "maps".
        return Setup([keys](const QString &, QJsonObject &study, QJsonObject &) {
            QJsonObject denoise = study.value("denoise").toObject();
            for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
                denoise.insert(it.key(), it.value());
            study.insert("denoise", denoise);
            study.insert("maps", QJsonObject{{"seeds", QJsonArray{"Left"}}});
        });
    };
    QTest::newRow("maps with a Butterworth filter")
        << mapsWith({{"high_pass_hz", 0.01}, {"filter", "butterworth"}})
        << QStringList{"\"maps\": take a denoising that is one least-squares fit", "choose \"filter\": \"cosine\""};
    QTest::newRow("maps with censoring") << mapsWith({{"fd_threshold", 0.5}})
                                         << QStringList{"\"maps\": take every volume of the run; censoring"};
}

void TestBatchNifti::studyFileErrors()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, mentions);

    QVERIFY(writeFirstRunStudy(setup));

    // The parser is called directly first, to count the errors and read them as they are made. The
    // tool is then run on the same file to check its exit code.
    batch::Study parsed;
    QStringList errors;
    QVERIFY(!batch::readStudy(studyPath(), &parsed, &errors));
    QVERIFY2(errors.size() == 1, qPrintable(errors.join('\n')));
    for (const QString &mention : mentions)
        QVERIFY2(errors.first().contains(mention), qPrintable(errors.first()));
    const batchfixture::ToolRun run = batchfixture::runTool({"run", studyPath(), out()});
    QCOMPARE(run.exitCode, 2);
    // The whole output folder must be missing, not just the subject's: the study is checked before
    // anything is created.
    QVERIFY(!QFileInfo::exists(out()));
}

void TestBatchNifti::bidsErrors_data()
{
    QTest::addColumn<FolderSetup>("setup");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("mentions");

    // Inserted straight after the command. The folder has only task-motor, so the filter leaves
    // nothing and the message has to repeat the filter.
    QTest::newRow("no runs of the task") << FolderSetup([](const QString &, QStringList &arguments) {
        arguments.insert(1, "--task");
        arguments.insert(2, "rest");
    }) << 1 << QStringList{"no runs found", "with task-rest"};
    // The copy differs only in its space and desc entities, which tell versions of a run apart and
    // not runs. The tool must not pick one by itself but point to --space.
    QTest::newRow("two images of one run") << FolderSetup([](const QString &root, QStringList &) {
        QFile::copy(root + "/sub-02/ses-a/func/sub-02_ses-a_task-motor_bold.nii.gz",
                    root + "/sub-02/ses-a/func/sub-02_ses-a_task-motor_space-MNI_desc-preproc_bold.nii.gz");
    }) << 1 << QStringList{"sub-02_ses-a_task-motor: 2 files are this run", "--space"};
    // The same file name in beh and func puts both files one folder below the subject, so neither
    // is closer to the run than the other.
    QTest::newRow("two events files as close") << FolderSetup([](const QString &root, QStringList &) {
        QDir(root).mkpath("sub-01/beh");
        QFile::copy(root + "/sub-01/func/sub-01_task-motor_run-1_events.tsv",
                    root + "/sub-01/beh/sub-01_task-motor_run-1_events.tsv");
    }) << 1 << QStringList{"sub-01_task-motor_run-1: ", "are both its events file"};
    // Removing the file at the top leaves the first run with its own events, so the first one to
    // fail is run 2.
    QTest::newRow("a run without events") << FolderSetup([](const QString &root, QStringList &) {
        QFile::remove(root + "/task-motor_events.tsv");
    }) << 1 << QStringList{"sub-01_task-motor_run-2: ", "has no *_events.tsv, which --use-protocol needs"};
    QTest::newRow("a run without confounds") << FolderSetup([](const QString &root, QStringList &) {
        QFile::remove(root + "/sub-02/ses-a/func/sub-02_ses-a_task-motor_desc-confounds_timeseries.tsv");
    }) << 1 << QStringList{"sub-02_ses-a_task-motor: ", "has no *_desc-confounds_timeseries.tsv"};
    // Relies on the study path being the last argument. The "{}" written here is what has to be
    // found unchanged afterwards.
    QTest::newRow("study file there") << FolderSetup([](const QString &, QStringList &arguments) {
        corvana::writeBytes(arguments.last(), "{}");
    }) << 1 << QStringList{"study.json: exists; give --force to replace it"};
    QTest::newRow("atlas missing") << FolderSetup([](const QString &root, QStringList &) {
        QFile::remove(root + "/atlas/atlas.nii.gz");
    }) << 1 << QStringList{"atlas.nii.gz: file not found"};
    // A mistake on the command line gives exit code 2, like this row; trouble with the files of
    // the folder gives 1.
    QTest::newRow("a high-pass of 0") << FolderSetup([](const QString &, QStringList &arguments) {
        arguments.insert(1, "--denoise");
        arguments.insert(2, "high_pass=0");
    }) << 2 << QStringList{"--denoise high_pass=0", "above 0 Hz"};
    QTest::newRow("an unknown setting") << FolderSetup([](const QString &, QStringList &arguments) {
        arguments.insert(1, "--denoise");
        arguments.insert(2, "lowpass=0.1");
    }) << 2 << QStringList{"--denoise lowpass=0.1: unknown setting"};
    QTest::newRow("an unknown strategy") << FolderSetup([](const QString &, QStringList &arguments) {
        arguments.insert(1, "--strategy");
        arguments.insert(2, "24p");
    }) << 2 << QStringList{"--strategy: expected one of simple, scrubbing, compcor, aroma or 36p"};
    // Annexed data sets hold links whose targets are missing until they are fetched. Leaving such
    // a run out quietly would give a study with too few subjects, so it is an error that names the
    // link.
    QTest::newRow("a dangling link (an annexed file not fetched)") << FolderSetup([](const QString &root, QStringList &) {
        QDir(root).mkpath("sub-03/func");
        QFile::link("../../.git/annex/objects/XX/sub-03_task-motor_bold.nii.gz",
                    root + "/sub-03/func/sub-03_task-motor_bold.nii.gz");
    }) << 1 << QStringList{"error: sub-03/func/sub-03_task-motor_bold.nii.gz: a symbolic link to ", "which does not exist",
                           "fetch it or remove the link"};
    QTest::newRow("a dangling link as a subject folder") << FolderSetup([](const QString &root, QStringList &) {
        QFile::link(root + "/../unmounted/sub-03", root + "/sub-03");
    }) << 1 << QStringList{"error: sub-03: a symbolic link to ", "unmounted/sub-03, which does not exist"};
    // The target never exists. Without this error the run would fall back on the task's events at
    // the top and be analysed with the wrong ones.
    QTest::newRow("a dangling events file") << FolderSetup([](const QString &root, QStringList &) {
        QFile::link(root + "/gone.tsv", root + "/sub-01/func/sub-01_task-motor_run-2_events.tsv");
    }) << 1 << QStringList{"error: sub-01/func/sub-01_task-motor_run-2_events.tsv: a symbolic link to "};
    QTest::newRow("no labels") << FolderSetup([](const QString &, QStringList &arguments) {
        const int at = arguments.indexOf("--labels");
        // Two removals at the same index: the first takes the option, after which its value has
        // moved into that place.
        arguments.removeAt(at);
        arguments.removeAt(at);
    }) << 2 << QStringList{"bids needs --labels"};
}

void TestBatchNifti::bidsErrors()
{
    QFETCH(FolderSetup, setup);
    QFETCH(int, exitCode);
    QFETCH(QStringList, mentions);

    // The study file is the last argument, for the row that writes it first.
    QStringList arguments = bidsArguments();
    setup(root(), arguments);
    // Read after the setup, because one row puts a study file there itself. Comparing with this
    // state covers both promises, that no file appears and that an existing one is kept.
    const QByteArray before = batchfixture::readBytes(studyPath());

    const batchfixture::ToolRun run = batchfixture::runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    for (const QString &mention : mentions)
        QVERIFY2(run.all().contains(mention), qPrintable(run.all()));
    // Nothing written, nothing replaced.
    QCOMPARE(batchfixture::readBytes(studyPath()), before);
}

void TestBatchNifti::bidsSaysWhatItLeavesOut_data()
{
    QTest::addColumn<FolderSetup>("setup");
    QTest::addColumn<QString>("leftOut"); // the line, after "warning: "; empty: none
    QTest::addColumn<int>("runs");

    // A copy of a run under another name in sub-03/func.
    const auto copyAs = [](const QString &name) {
        // The source is a good image, so the new name is all that can keep it from being taken.
        // `name` is captured by value since the row runs after this function has ended.
        return FolderSetup([name](const QString &root, QStringList &) {
            QDir(root).mkpath("sub-03/func");
            QFile::copy(root + "/sub-02/ses-a/func/sub-02_ses-a_task-motor_bold.nii.gz", root + "/sub-03/func/" + name);
        });
    };
    const QString rule = "; a BIDS name is KEY-VALUE parts of letters and digits joined by \"_\", then the suffix";
    QTest::newRow("a space") << copyAs("sub-03_task-motor run_bold.nii.gz")
                             << "sub-03/func/sub-03_task-motor run_bold.nii.gz: left out: the part \"task-motor run\" "
                                "holds a space" + rule << 3;
    QTest::newRow("a quote") << copyAs("sub-03_task-\"motor\"_bold.nii.gz")
                             << "sub-03/func/sub-03_task-\"motor\"_bold.nii.gz: left out: the part \"task-\"motor\"\" "
                                "holds a quote (\")" + rule << 3;
    // The file name holds a real line break, while the expected text has a backslash and an n.
    // Printed raw, it would split the warning into two lines.
    QTest::newRow("a line break") << copyAs("sub-03_task-mo\ntor_bold.nii.gz")
                                  << "sub-03/func/sub-03_task-mo\\ntor_bold.nii.gz: left out: the part \"task-mo\\ntor\" "
                                     "holds a line break (\\n)" + rule << 3;
    QTest::newRow("_BOLD in capitals") << copyAs("sub-03_task-motor_BOLD.nii.gz")
                                       << "sub-03/func/sub-03_task-motor_BOLD.nii.gz: left out: the suffix is \"BOLD\"; "
                                          "a run's is \"bold\", in lower case" << 3;
    QTest::newRow(".NII.GZ in capitals") << copyAs("sub-03_task-motor_bold.NII.GZ")
                                         << "sub-03/func/sub-03_task-motor_bold.NII.GZ: left out: the extension is "
                                            "\".NII.GZ\"; a run's is \".nii\", \".nii.gz\", \".func.gii\" or \".dtseries.nii\", in lower case" << 3;
    // Each part is well formed on its own; what rules the name out is that the two together leave
    // open which value counts.
    QTest::newRow("a repeated entity") << copyAs("sub-03_task-motor_task-motor_bold.nii.gz")
                                       << "sub-03/func/sub-03_task-motor_task-motor_bold.nii.gz: left out: the entity "
                                          "\"task\" is given twice; a BIDS name gives each entity once" << 3;
    QTest::newRow("an empty entity") << copyAs("sub-03__task-motor_bold.nii.gz")
                                     << "sub-03/func/sub-03__task-motor_bold.nii.gz: left out: an empty part (two \"_\" "
                                        "in a row, or one at the start)" + rule << 3;
    QTest::newRow("an entity without value") << copyAs("sub-03_task-_bold.nii.gz")
                                             << "sub-03/func/sub-03_task-_bold.nii.gz: left out: the part \"task-\" has "
                                                "no value" + rule << 3;
    // The name is perfect, but opening a pipe with no writer would block, so the kind of file has
    // to be checked before it is read.
    QTest::newRow("a pipe") << FolderSetup([](const QString &root, QStringList &) {
        QDir(root).mkpath("sub-03/func");
        QCOMPARE(::mkfifo(QFile::encodeName(root + "/sub-03/func/sub-03_task-motor_bold.nii.gz").constData(), 0600), 0);
    }) << "sub-03/func/sub-03_task-motor_bold.nii.gz: left out: a pipe, device or socket, not a regular file" << 3;
    // Links are resolved from the folder they lie in, so "../.." below sub-01/func is the root of
    // the data set. Followed blindly, the search would go round without end.
    QTest::newRow("a link to a folder above") << FolderSetup([](const QString &root, QStringList &) {
        QFile::link("../..", root + "/sub-01/func/again");
    }) << "sub-01/func/again: left out: a link back to a folder above it" << 3;
    // The capital BOLD would earn a warning, but the file belongs to a task that was not asked
    // for, so nothing is to be said about it.
    QTest::newRow("another task, filtered out") << FolderSetup([](const QString &root, QStringList &arguments) {
        QFile::copy(root + "/sub-02/ses-a/func/sub-02_ses-a_task-motor_bold.nii.gz",
                    root + "/sub-02/ses-a/func/sub-02_ses-a_task-rest_BOLD.nii.gz");
        arguments.insert(1, "--task");
        arguments.insert(2, "motor");
    }) << QString() << 3;
    // A subject folder linked in from elsewhere is read as if it were there.
    QTest::newRow("a linked subject folder") << FolderSetup([](const QString &root, QStringList &) {
        // The new subject brings its image and its confounds table, and takes its events from the
        // task's file at the top. It is therefore complete, and the count rises to 4.
        const QString elsewhere = root + "/../elsewhere/sub-03";
        QDir().mkpath(elsewhere + "/func");
        const QString from = root + "/sub-02/ses-a/func/sub-02_ses-a_task-motor";
        QFile::copy(from + "_bold.nii.gz", elsewhere + "/func/sub-03_task-motor_bold.nii.gz");
        QFile::copy(from + "_desc-confounds_timeseries.tsv", elsewhere + "/func/sub-03_task-motor_desc-confounds_timeseries.tsv");
        QFile::link(elsewhere, root + "/sub-03");
    }) << QString() << 4;
}

// Each file that looks like a run but is not taken gets one line saying why;
// the study is written of the others.
void TestBatchNifti::bidsSaysWhatItLeavesOut()
{
    QFETCH(FolderSetup, setup);
    QFETCH(QString, leftOut);
    QFETCH(int, runs);

    QStringList arguments = bidsArguments();
    setup(root(), arguments);
    const batchfixture::ToolRun run = batchfixture::runTool(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    // All lines with "left out" are joined and compared whole, so a second such line, or one where
    // none is expected, fails as well as a wrong text.
    QCOMPARE(run.lines.filter("left out").join('\n'), leftOut.isEmpty() ? QString() : "weftmap-batch: warning: " + leftOut);
    QVERIFY2(run.all().contains(QStringLiteral("wrote %1: %2 runs").arg(studyPath()).arg(runs)), qPrintable(run.all()));
    // The number in the message and the number of subjects in the file are checked separately, so
    // that neither can be wrong unnoticed.
    QCOMPARE(batchfixture::readJson(studyPath()).value("subjects").toArray().size(), runs);
}

namespace {

// What stands at a path, told apart without following a link: its kind, the
// device numbers, the link's target or the file's bytes.
QString standing(const QString &path)
{
    // lstat() and not stat(): a link has to be seen as a link, otherwise replacing it by a regular
    // file with the same content would go unnoticed.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("nothing");
    // The link's target is part of the text, so a link that was pointed elsewhere also counts as
    // changed.
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISREG(info.st_mode))
        return QStringLiteral("file: ") + QString::fromUtf8(batchfixture::readBytes(path));
    // For other kinds the mode is printed in octal with its type bits, so a pipe, a socket and a
    // folder differ; the device number tells one device node from another.
    return QStringLiteral("mode %1, device %2").arg(info.st_mode, 0, 8).arg(quint64(info.st_rdev));
}

} // namespace

void TestBatchNifti::bidsReplacesOnlyARegularFile_data()
{
    QTest::addColumn<QString>("what");    // what stands at the study file's path
    QTest::addColumn<QString>("refusal"); // empty: the study file is written
    QTest::newRow("a character device") << "device" << "is a character device, not a regular file; it is left as it is";
    QTest::newRow("a named pipe") << "pipe" << "is a named pipe, not a regular file; it is left as it is";
    QTest::newRow("a socket") << "socket" << "is a socket, not a regular file; it is left as it is";
    QTest::newRow("a folder") << "folder" << "is a folder, not a regular file; it is left as it is";
    // %1 stands for the link's target and %2 for the study's folder. Both are known only once the
    // temporary directory exists, so the test fills them in.
    QTest::newRow("a link out of the folder") << "link out" << "is a symbolic link to %1, outside %2";
    QTest::newRow("a dangling link out of the folder") << "dangling link out" << "is a symbolic link to %1, outside %2";
    QTest::newRow("a link to a device") << "link to device" << "is a symbolic link to %1, which is a character device, not a regular file";
    QTest::newRow("a full disk") << "full disk" << "cannot be written: No space left on device";
    // The one row that has to succeed: the link stays and the file it points to, in the same
    // folder, gets the new study.
    QTest::newRow("a link within the folder") << "link within" << "";
}

// Run as root, `bids -o PATH --force` replaced a device at PATH by a regular
// file, wrote through a link into a file outside the folder, and on a full
// disk replaced the study file by an empty one with "wrote … 3 runs", exit 0.
void TestBatchNifti::bidsReplacesOnlyARegularFile()
{
    QFETCH(QString, what);
    QFETCH(QString, refusal);
    const QString study = studyPath();
    const QString elsewhere = dir->filePath(QStringLiteral("elsewhere/kept.json"));
    const QString within = dir->filePath(QStringLiteral("study/real.json"));
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("elsewhere"))));
    QVERIFY(corvana::writeBytes(elsewhere, "{\"mine\": true}\n"));
    QVERIFY(corvana::writeBytes(within, "{}\n"));
    // The POSIX calls below take bytes, not a QString, so the path is encoded the way Qt encodes
    // file names.
    const QByteArray native = QFile::encodeName(study);
    QProcessEnvironment environment;
    QString target;
    if (what == "device" || what == "link to device") {
        // Making a device node takes root's rights on Linux, so the two device rows stop at the
        // check below for an ordinary user. For the link row the node is made beside the study
        // file and then linked to.
        const QString node = what == "device" ? study : dir->filePath(QStringLiteral("study/null"));
        // The numbers of /dev/null, made in the test's own folder.
        QCOMPARE(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        if (what == "link to device")
            target = node;
    } else if (what == "pipe") {
        QCOMPARE(::mkfifo(native.constData(), 0666), 0);
    } else if (what == "socket") {
        // Makes just the socket's entry in the folder, with no process listening behind it, which
        // is enough for a check of the file's kind.
        QCOMPARE(::mknod(native.constData(), S_IFSOCK | 0666, 0), 0);
    } else if (what == "folder") {
        QVERIFY(QDir().mkpath(study));
    } else if (what == "link out") {
        target = elsewhere;
    } else if (what == "dangling link out") {
        // This file is never created. Writing through the link would bring it into being, which is
        // checked after the run.
        target = dir->filePath(QStringLiteral("elsewhere/new.json"));
    } else if (what == "link within") {
        target = within;
    } else if (what == "full disk") {
        // A study with other content is put there first, so that losing it can be seen. The
        // changed environment is handed to the tool's process alone, and the test itself can still
        // write.
        QVERIFY(corvana::writeBytes(study, "{\"subjects\": []}\n"));
        environment = fullDiskEnvironment(0);
    }
    if (!target.isEmpty())
        QVERIFY(QFile::link(target, study));
    // Taken after the setup and before the tool, so the comparisons at the end are with exactly
    // what the tool found.
    const QString before = standing(study);
    // Hidden and system entries are listed too. QDir leaves out pipes, devices and dangling links
    // without the latter, and a temporary file might be hidden.
    const QStringList entries = QDir(dir->filePath(QStringLiteral("study"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    // --force removes the objection to an existing study file, so a refusal here has to come from
    // the kind of thing found at the path or from the failed write.
    const batchfixture::ToolRun run = batchfixture::runTool(bidsArguments() << "--force", environment);
    // Holds for each row, also those without a link: the file outside the study's folder keeps its
    // bytes.
    QCOMPARE(standing(elsewhere), QStringLiteral("file: {\"mine\": true}\n"));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("elsewhere/new.json"))));
    if (refusal.isEmpty()) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
        // Still the same link with the same target. The next check reads the three subjects from
        // the real file, so the tool wrote to it and did not put a regular file in the link's
        // place.
        QCOMPARE(standing(study), before);
        QVERIFY(batchfixture::readJson(within).value("subjects").toArray().size() == 3);
        return;
    }
    QCOMPARE(run.exitCode, 1);
    // Plain replacement is used because several of the texts hold no placeholder at all, and
    // QString::arg() would complain about those.
    const QString why = QString(refusal).replace("%1", target).replace("%2", dir->filePath(QStringLiteral("study")));
    const QString line = QStringLiteral("error: %1: %2").arg(study, why);
    QVERIFY2(run.all().contains(line), qPrintable(run.all() + "\nexpected: " + line));
    // A failed write must not also announce success; this matters most in the row with the full
    // disk.
    QVERIFY(!run.all().contains("wrote"));
    QCOMPARE(standing(study), before);
    // The same entries as before, so a temporary file used while writing has been removed again
    // after the failure.
    QCOMPARE(QDir(dir->filePath(QStringLiteral("study"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), entries);
}

// Supplies main() without a GUI application, so the test needs no display. The .moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestBatchNifti)
#include "tst_batch_nifti.moc"

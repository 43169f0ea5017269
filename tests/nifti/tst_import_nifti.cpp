/*
 * Checks the import of a NIfTI run, atlas, labels and events into host files, both by calling
 * importNifti() and by running the corvana command in a child process, where exit status, standard
 * error and the state of the output folder count. One test loads the imported files as a Subject
 * and compares its region means with those read straight from the NIfTI files. The others feed
 * grids, sidecars and output folders that must be refused, and check what is left on disk. init()
 * gives each test row a fresh folder and a reset host; the plugin is bound once for all.
 */
#include "nifti/niftifixtures.h"

#include "core/bids/events.h"
#include "core/nifti/regiontimecourses.h"
#include "corvana/formats.h"
#include "corvana/host.h"
#include "data/subject.h"
#include "niftiimport.h"
#include "plugin/module/weftmap_plugin.h"
#include "support/fulldisk.h"

#include <QProcess>
#include <QtTest>

#include <limits>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace core::nifti;
using namespace fixtures;

// The child-process tests start the program at CORVANA_APP and don't touch the Host instance of
// this process; the plugin member serves the Subject in hostPathEqualsNiftiPath().
class TestImportNifti : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void hostPathEqualsNiftiPath_data();
    void hostPathEqualsNiftiPath();
    void gridsTheHostCannotHold_data();
    void gridsTheHostCannotHold();
    void keepsTheHostFilesInOut();
    void sidecarThatIsNotARegularFile_data();
    void sidecarThatIsNotARegularFile();
    void replacesOnlyRegularFilesInOut_data();
    void replacesOnlyRegularFilesInOut();

private:
    Weftmap_Plugin plugin;
    std::unique_ptr<QTemporaryDir> dir;
};

void TestImportNifti::initTestCase()
{
    // The reset comes before binding. init() resets the host again before each row without binding
    // anew, so the plugin has to stay usable across a reset.
    corvana::Host::instance().reset();
    QVERIFY(plugin.bindHost());
}

void TestImportNifti::init()
{
    corvana::Host::instance().reset();
    // Assigning the new folder destroys the previous one, and QTemporaryDir removes its files with
    // it, so nothing a row wrote reaches the next.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestImportNifti::hostPathEqualsNiftiPath_data()
{
    QTest::addColumn<int>("datatype");
    QTest::addColumn<double>("slope");
    QTest::addColumn<bool>("nanVoxel");

    // The NaN row uses float32 because an integer type can't store NaN. A slope of 0 means that
    // stored values are taken unscaled.
    QTest::newRow("float32 with a NaN voxel") << int(DT_FLOAT32) << 0.0 << true;
    QTest::newRow("int16 scaled") << int(DT_INT16) << 0.37 << false;
}

void TestImportNifti::hostPathEqualsNiftiPath()
{
    QFETCH(int, datatype);
    QFETCH(double, slope);
    QFETCH(bool, nanVoxel);

    const qint64 volumes = 12;
    NiftiImageLayout layout = runLayout(volumes, datatype);
    layout.slope = slope;
    // With the slope of 0.37, stored values of 0 to 120 become 1000 to 1044.4, so leaving out
    // either the slope or the intercept would show in the means.
    layout.intercept = slope != 0 ? 1000 : 0;
    std::vector<double> stored = runValues(volumes);
    // Floats get a base of 1000 and a small step per voxel, up to 0.287 for the last of 12 * 24
    // values; int16 values stay whole.
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] += datatype == DT_FLOAT32 ? 1000 + 0.001 * double(i) : 0;
    // Offset 1 in each volume is voxel (1, 0, 0), which the atlas gives label 1. Region "Left"
    // then averages 11 of its 12 voxels.
    if (nanVoxel)
        for (qint64 t = 0; t < volumes; ++t)
            stored[size_t(t * Nx * Ny * Nz + 1)] = std::numeric_limits<double>::quiet_NaN();
    const QString bold = write(*dir, QStringLiteral("sub-01_task-demo_bold.nii.gz"), layout, stored);
    const QString atlas = write(*dir, QStringLiteral("atlas.nii.gz"), atlasLayout(), atlasValues());
    // Label 4 has no voxels: an empty region on both roads.
    const QString labels = writeText(*dir, QStringLiteral("labels.tsv"), "index\tname\n1\tLeft\n2\tRight front\n4\tNone\n3\tRight back\n");
    // At 2 s a volume, rest covers volumes 1-4 and 9-12, task 5-8, and the cue of no duration
    // still gets one volume, 9. The cue and the second rest overlap there on purpose of the data:
    // both start at 16 s.
    const QString events = writeText(*dir, QStringLiteral("events.tsv"),
                                     "onset\tduration\ttrial_type\n0\t8\trest\n8\t8\ttask\n16\t0\tcue\n16\t8\trest\n");
    const QString out = dir->filePath(QStringLiteral("host"));

    const core::Result<NiftiImportResult> imported = importNifti({bold, atlas, labels, events, out});
    QVERIFY2(imported.ok(), qPrintable(imported.error().toString()));
    // The four files are anat.vmr, func.vtc, regions.voi and task.prt, each used further down.
    QCOMPARE(imported.value().written.size(), 4);

    const core::Result<RegionTimeCourses> nifti = readRegionTimeCourses(bold, atlas, labels);
    QVERIFY(nifti.ok());

    corvana::Host &host = corvana::Host::instance();
    // The VMR has to be open before the subject is set up, since documentId(0) refers to an open
    // document.
    QVERIFY(host.openDocument(out + QStringLiteral("/anat.vmr")));
    Subject subject(&plugin);
    subject.setName(QStringLiteral("sub-01"));
    subject.setVtcPath(out + QStringLiteral("/func.vtc"));
    subject.setVoiPath(out + QStringLiteral("/regions.voi"));
    subject.setVmrDocument(host.documentId(0));
    QVERIFY(subject.loadData());
    QCOMPARE(subject.numberOfVois(true), 4);
    // Regions keep the order of the labels file, not of the label numbers: label 4 stands third
    // there, so the empty region is index 2 on both roads.
    QCOMPARE(subject.voiNames(), QStringList({"Left", "Right front", "None (empty)", "Right back"}));
    QCOMPARE(subject.emptyVois(), QVector<int>({2}));
    QCOMPARE(nifti.value().emptyRegions, QVector<int>({2}));

    const Eigen::MatrixXf host_ = subject.seedTimeSeries({});
    const Eigen::MatrixXd &direct = nifti.value().values;
    // The two tables are transposed: the host's has a row per region, the direct one a row per
    // volume.
    QCOMPARE(host_.rows(), direct.cols());
    QCOMPARE(host_.cols(), direct.rows());
    for (int r = 0; r < host_.rows(); ++r)
        for (int t = 0; t < host_.cols(); ++t) {
            const double expected = direct(t, r);
            // The tolerance is relative above 1 and absolute below. Means near 1000 may differ by
            // about 0.001, while neighbouring floats there are roughly 0.0001 apart. A NaN on
            // either side makes the comparison false and fails the check.
            QVERIFY2(std::fabs(host_(r, t) - expected) <= 1e-6 * std::max(1.0, std::fabs(expected)),
                     qPrintable(QStringLiteral("region %1 volume %2: host %3, NIfTI %4").arg(r).arg(t).arg(host_(r, t)).arg(expected)));
        }

    // The protocol the VTC links is the events file's.
    corvana::ProtocolData protocol;
    core::Error error;
    QVERIFY2(corvana::readPrt(readAll(out + QStringLiteral("/task.prt")), QStringLiteral("task.prt"), protocol, &error),
             qPrintable(error.toString()));
    const core::Result<core::bids::EventProtocol> read = core::bids::readEvents(events, 2.0, int(volumes));
    QVERIFY(read.ok());
    // Two rest rows make one condition, so four events give three, in order of first appearance:
    // rest, task, cue.
    QCOMPARE(protocol.conditions.size(), 3);
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(protocol.conditions.at(c).name, read.value().conditions.at(c).name);
        for (int i = 0; i < read.value().conditions.at(c).intervals.size(); ++i) {
            QCOMPARE(protocol.conditions.at(c).starts.at(size_t(i)), read.value().conditions.at(c).intervals.at(i).first);
            QCOMPARE(protocol.conditions.at(c).ends.at(size_t(i)), read.value().conditions.at(c).intervals.at(i).last);
        }
    }
    // Fixed numbers as well, since the loop above would also pass if reader and import shared a
    // mistake: the onsets 0 s and 16 s give volumes 0 / 2 + 1 = 1 and 16 / 2 + 1 = 9.
    QCOMPARE(protocol.conditions.at(0).starts, std::vector<int>({1, 9}));
    QCOMPARE(protocol.conditions.at(2).ends, std::vector<int>({9}));
    QStringList warnings;
    for (const core::Error &warning : imported.value().warnings)
        warnings.append(warning.reason);
    QVERIFY(warnings.join('\n').contains("names label(s) 4 that the atlas"));
    // Compared with nanVoxel and not just verified, so the int16 row also checks that no such
    // warning appears. The count is 1 although the voxel is NaN in all 12 volumes: voxels are
    // counted, not values.
    QCOMPARE(warnings.join('\n').contains("1 region voxels hold NaN values and are left out of the VOI"), nanVoxel);
}

void TestImportNifti::gridsTheHostCannotHold_data()
{
    QTest::addColumn<double>("voxel");
    QTest::addColumn<double>("voxelZ");
    QTest::addColumn<qint64>("nx");
    QTest::addColumn<QString>("why");

    QTest::newRow("2.4 mm") << 2.4 << 2.4 << Nx << "has voxels that are not one whole number of millimetres";
    QTest::newRow("not isotropic") << 2.0 << 3.0 << Nx << "has voxels that are not one whole number of millimetres";
    // 129 voxels of 2 mm make 258 mm, just over the 256 the row is named for; the message counts
    // axes from 1, so axis 1 is size[0].
    QTest::newRow("wider than 256 mm") << 2.0 << 2.0 << qint64(129) << "spans 258 mm along axis 1";
    // Four voxels of 9 mm span only 36 mm, so this row is refused for the voxel size and not for
    // the extent.
    QTest::newRow("voxels of 9 mm") << 9.0 << 9.0 << Nx << "has 9 mm voxels";
}

void TestImportNifti::gridsTheHostCannotHold()
{
    QFETCH(double, voxel);
    QFETCH(double, voxelZ);
    QFETCH(qint64, nx);
    QFETCH(QString, why);

    NiftiImageLayout layout = runLayout(2);
    layout.size[0] = nx;
    layout.voxelSize = {voxel, voxel, voxelZ};
    // The affine from runLayout() has 2 mm on its diagonal and would contradict the voxel sizes of
    // these rows.
    layout.hasAffine = false;
    const QString bold = write(*dir, QStringLiteral("bold.nii"), layout, std::vector<double>(size_t(nx * Ny * Nz * 2), 1.0));
    // The run serves as its own atlas: the two grids then agree, and the refusal is about the grid
    // itself.
    const core::Result<NiftiImportResult> imported =
        importNifti({bold, bold, labels123(*dir), QString(), dir->filePath(QStringLiteral("out"))});
    QVERIFY(!imported.ok());
    QCOMPARE(imported.error().file, bold);
    QVERIFY2(imported.error().reason.contains(why), qPrintable(imported.error().reason));
    QVERIFY(imported.error().reason.contains("Read the run with weftmap-batch instead"));
    // The refusal has to come before the output folder is created.
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("out"))));
}

// Through the corvana command: a folder that holds host files of these names
// (an earlier import, or the user's own anatomy) is left as it was unless
// --force is given.
void TestImportNifti::keepsTheHostFilesInOut()
{
    const QString bold = write(*dir, QStringLiteral("bold.nii.gz"), runLayout(4), runValues(4));
    const QString atlas = write(*dir, QStringLiteral("atlas.nii.gz"), atlasLayout(), atlasValues());
    const QString labels = labels123(*dir);
    const QString out = dir->filePath(QStringLiteral("host"));
    // The folder is made first because writeText() creates a file but not the folders above it.
    QVERIFY(QDir().mkpath(out));
    const QString ownVmr = writeText(*dir, QStringLiteral("host/anat.vmr"), "the user's own anatomy");
    // Runs the import and returns its exit code, or -1 after 60 s without an end, in which case
    // err is left alone. The offscreen platform lets the program run without a display.
    const auto corvana = [&](const QStringList &extra, QString *err) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(CORVANA_APP), QStringList{QStringLiteral("--import-nifti")} + extra
                                                       + QStringList{bold, atlas, labels, out});
        if (!process.waitForFinished(60000))
            return -1;
        *err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return process.exitCode();
    };

    QString err;
    QCOMPARE(corvana({}, &err), 1);
    QCOMPARE(err, QStringLiteral("corvana: %1: holds anat.vmr already; nothing was written. Choose another folder, or give --force to replace them").arg(out));
    QCOMPARE(readAll(ownVmr), QByteArray("the user's own anatomy"));
    // One name already taken stops the whole import: func.vtc was free and still must not appear.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/func.vtc")));

    QCOMPARE(corvana({QStringLiteral("--force")}, &err), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // 256 * 256 * 256 is 16777216 bytes, so a larger file can't be the short text that stood
    // there.
    QVERIFY(readAll(ownVmr).size() > 256 * 256 * 256);
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/regions.voi")));
}

void TestImportNifti::sidecarThatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("what");

    QTest::newRow("a named pipe") << "pipe" << "a named pipe";
    QTest::newRow("a link to a device") << "link" << "a character device";
}

// The sidecar beside the run is found, not named: a pipe there kept the
// import waiting for ever, a link to a device made it abort. Both are made
// in the test's folder.
void TestImportNifti::sidecarThatIsNotARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, what);
    const QString bold = write(*dir, QStringLiteral("sub-01_task-rest_bold.nii.gz"), runLayout(4), runValues(4));
    const QString sidecar = dir->filePath(QStringLiteral("sub-01_task-rest_bold.json"));
    if (kind == QLatin1String("pipe")) {
        // Opening a pipe to read blocks until a writer comes, and none does here, so an import
        // that opened it would run into the time limit below.
        QCOMPARE(::mkfifo(QFile::encodeName(sidecar).constData(), 0600), 0);
    } else {
        const QString device = dir->filePath(QStringLiteral("zero"));
        // Making a device node takes the privilege to do so (CAP_MKNOD on Linux); without it this
        // comparison fails the row.
        QCOMPARE(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 5)), 0);
        QVERIFY(QFile::link(device, sidecar));
    }
    const QString out = dir->filePath(QStringLiteral("host"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CORVANA_APP),
                  {QStringLiteral("--import-nifti"), bold, write(*dir, QStringLiteral("atlas.nii.gz"), atlasLayout(), atlasValues()),
                   labels123(*dir), out});
    // On a time-out the test returns here, and the QProcess destructor kills the child that still
    // hangs.
    QVERIFY2(process.waitForFinished(30000), "the import did not finish");
    QCOMPARE(process.exitCode(), 1);
    // The message names the sidecar path but the kind of file behind it: for the link row that is
    // the device, so the link has been followed.
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()).trimmed(),
             QStringLiteral("corvana: %1: not a regular file but %2 (the run's JSON sidecar)").arg(sidecar, what));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/func.vtc")));
}

namespace {

// `corvana --import-nifti ARGUMENTS`, in `environment` when one is given:
// the exit status, and standard error in *err.
int importThroughCorvana(const QStringList &arguments, QString *err,
                         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    // The environment is a copy, so the added platform setting doesn't reach the caller's.
    QProcess process;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANA_APP), QStringList{QStringLiteral("--import-nifti")} + arguments);
    if (!process.waitForFinished(60000))
        return -1;
    *err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // After a crash the exit code means nothing, so -1 is returned and a test expecting 1 can't
    // mistake a crash for a refusal.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// What stands at a path, without following a link.
QString standing(const QString &path)
{
    // lstat() describes a link itself where stat() would describe its target, and it works for a
    // dangling link too.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    // Only a regular file is read, since reading a pipe or a device could block or never end. The
    // 64 hex digits are its first 32 bytes, which with the size tell whether it was replaced.
    if (S_ISREG(info.st_mode))
        return QStringLiteral("file of %1 bytes, %2").arg(info.st_size).arg(QString::fromLatin1(readAll(path).toHex().left(64)));
    // Mode in octal, including the file type, and the device number: a regular file put in place
    // of the node would give another text.
    return QStringLiteral("mode %1, device %2").arg(info.st_mode, 0, 8).arg(quint64(info.st_rdev));
}

} // namespace

void TestImportNifti::replacesOnlyRegularFilesInOut_data()
{
    QTest::addColumn<QString>("name");    // the file of OUT concerned
    QTest::addColumn<QString>("what");    // what stands there
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a character device") << "func.vtc" << "device" << true << "is a character device, not a regular file; it is left as it is";
    QTest::newRow("a named pipe") << "func.vtc" << "pipe" << true << "is a named pipe, not a regular file; it is left as it is";
    QTest::newRow("a link out of OUT") << "regions.voi" << "link out" << true << "is a symbolic link to %1, outside %2";
    // Run without --force: a check for existing files that follows links finds nothing at this
    // path, so the link itself has to be noticed.
    QTest::newRow("a dangling link out of OUT") << "anat.vmr" << "dangling link out" << false << "is a symbolic link to %1, outside %2";
    QTest::newRow("a full disk") << "regions.voi" << "full disk" << true << "cannot be written: No space left on device";
}

// --force replaced a device or a pipe at OUT/func.vtc by a regular file and
// wrote through a link into a file outside OUT; a dangling link was written
// through even without --force. On a full disk the import reported the file
// written with some of its bytes.
void TestImportNifti::replacesOnlyRegularFilesInOut()
{
    QFETCH(QString, name);
    QFETCH(QString, what);
    QFETCH(bool, force);
    QFETCH(QString, refusal);
    const QString bold = write(*dir, QStringLiteral("bold.nii.gz"), runLayout(4), runValues(4));
    const QString atlas = write(*dir, QStringLiteral("atlas.nii.gz"), atlasLayout(), atlasValues());
    const QString labels = labels123(*dir);
    const QString out = dir->filePath(QStringLiteral("host"));
    const QString path = out + QLatin1Char('/') + name;
    // Target of the "link out" row, in the test's folder but outside OUT. Its text is checked at
    // the end in every row, to show that nothing was written through the link.
    const QString kept = writeText(*dir, QStringLiteral("elsewhere.txt"), "the user's own file");
    QString err;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString target;
    if (what == "full disk") {
        // An earlier import, then a disk with room for the VMR and the VTC only.
        QCOMPARE(importThroughCorvana({bold, atlas, labels, out}, &err), 0);
        // The room is the size of the two files plus 20 bytes, so the disk runs out in
        // regions.voi, the file the expected message names.
        environment = fullDiskEnvironment(QFileInfo(out + "/anat.vmr").size() + QFileInfo(out + "/func.vtc").size() + 20);
    } else {
        QVERIFY(QDir().mkpath(out));
        const QByteArray native = QFile::encodeName(path);
        if (what == "device")
            QCOMPARE(::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else if (what == "pipe")
            QCOMPARE(::mkfifo(native.constData(), 0666), 0);
        else
            target = what == "link out" ? kept : dir->filePath(QStringLiteral("new.vmr"));
        if (!target.isEmpty())
            QVERIFY(QFile::link(target, path));
    }
    // Both records are taken after the set-up and before the run, so on the full disk they
    // describe the files of the earlier import.
    const QString before = standing(path);
    // System is needed to list pipes, devices and dangling links, and Hidden to see a temporary
    // file with a leading dot left behind.
    const QStringList entries = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    QStringList arguments{bold, atlas, labels, out};
    if (force)
        arguments.prepend(QStringLiteral("--force"));
    QCOMPARE(importThroughCorvana(arguments, &err, environment), 1);
    // replace() leaves a refusal without markers as it is, where arg() would warn about the
    // missing %1.
    const QString why = QString(refusal).replace("%1", target).replace("%2", out);
    QVERIFY2(err.contains(QStringLiteral("corvana: %1: %2").arg(path, why)), qPrintable(err));
    QCOMPARE(standing(path), before);
    QCOMPARE(readAll(kept), QByteArray("the user's own file"));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("new.vmr"))));
    // Refused before anything is written; on the full disk no file is left half-made.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), entries);
}

QTEST_MAIN(TestImportNifti)
#include "tst_import_nifti.moc"

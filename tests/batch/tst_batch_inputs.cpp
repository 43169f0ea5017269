// weftmap-batch on input files that are not what they claim to be: a special
// file or a file over its bound in place of any input, NIfTI headers whose
// sizes, data offset or transforms cannot be trusted, a run larger than the
// memory the process may take, and the repetition time of a header against
// its sidecar's.

#include "batchfixture.h"
#include "nifti/niftifixtures.h"

#include <zlib.h>

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr int Volumes = 30;

// A NIfTI subject "s1": its run, atlas, labels, events, confounds and the
// run's sidecar, all read by `run` (the protocol and a confound are used).
struct NiftiStudy
{
    QString root;

    QString path(const QString &name) const { return root + QLatin1Char('/') + name; }
    QString study() const { return path(QStringLiteral("study.json")); }
    QString out() const { return path(QStringLiteral("out")); }

    bool write(const core::nifti::NiftiImageLayout &run = fixtures::runLayout(Volumes)) const
    {
        QByteArray confounds = "trans_x\n";
        for (int t = 0; t < Volumes; ++t)
            confounds += QByteArray::number(std::sin(0.3 * t), 'g', 17) + '\n';
        std::vector<double> stored = fixtures::runValues(Volumes);
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] += std::sin(double(i) * 0.77);
        const QJsonObject subject{{"name", "s1"},
                                  {"bold", "bold.nii.gz"},
                                  {"atlas", "atlas.nii.gz"},
                                  {"labels", "labels.tsv"},
                                  {"events", "events.tsv"},
                                  {"confounds", "confounds.tsv"}};
        return !core::nifti::writeNifti(path("bold.nii.gz"), run, stored).isSet()
               && !core::nifti::writeNifti(path("atlas.nii.gz"), fixtures::atlasLayout(), fixtures::atlasValues()).isSet()
               && corvana::writeBytes(path("labels.tsv"), "index\tname\n1\tLeft\n2\tRight front\n3\tRight back\n")
               && corvana::writeBytes(path("events.tsv"), "onset\tduration\ttrial_type\n0\t20\trest\n20\t40\ttap\n")
               && corvana::writeBytes(path("confounds.tsv"), confounds)
               && corvana::writeBytes(path("bold.json"), "{\"RepetitionTime\": 2}\n")
               && batchfixture::writeJson(study(), QJsonObject{{"subjects", QJsonArray{subject}},
                                                               {"use_protocol", true},
                                                               {"denoise", QJsonObject{{"confounds", QJsonArray{"trans_x"}}}}});
    }
};

// Puts a special file made here in place of `path`, never one of the
// machine's own: a named pipe, a character device with the numbers of
// /dev/zero, or a link to such a device.
bool makeSpecial(const QString &path, const QString &kind)
{
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(native.constData(), 0600) == 0;
    const QByteArray device = kind == QLatin1String("device") ? native : native + ".device";
    if (::mknod(device.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
        return false;
    return kind == QLatin1String("device") || ::symlink(device.constData(), native.constData()) == 0;
}

// The tool with a deadline: a pipe used to keep it waiting for ever.
batchfixture::ToolRun runWithin(const QStringList &arguments, int milliseconds = 60000)
{
    QProcess process;
    process.start(batchfixture::toolPath(), arguments);
    batchfixture::ToolRun run;
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        run.lines << QStringLiteral("(the tool did not finish within %1 s)").arg(milliseconds / 1000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.out = process.readAllStandardOutput();
    return run;
}

// Gzip members of `bytes` and then `zeros` zero bytes, written fast: the
// same member of zeros is repeated, which gzip reads as one stream.
bool writeGzipOfZeros(const QString &path, const QByteArray &head, qint64 zeros)
{
    const auto member = [](const QByteArray &data) {
        z_stream stream{};
        deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(int(stream.total_out));
        deflateEnd(&stream);
        return out;
    };
    constexpr qint64 Chunk = qint64(64) << 20;
    const QByteArray chunk = member(QByteArray(int(Chunk), '\0'));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(member(head)) < 0)
        return false;
    for (qint64 left = zeros; left > 0; left -= Chunk) {
        const QByteArray piece = left >= Chunk ? chunk : member(QByteArray(int(left), '\0'));
        if (file.write(piece) != piece.size())
            return false;
    }
    return true;
}

// A NIfTI-1 header of nx x ny x nz voxels of a data type and `volumes`
// volumes (a 3-D image for 0), 1 mm voxels at the origin, the data from
// byte 352.
QByteArray header(qint16 nx, qint16 ny, qint16 nz, qint16 volumes, qint16 datatype, qint16 bits)
{
    nifti_1_header h{};
    h.sizeof_hdr = 348;
    h.dim[0] = volumes > 0 ? 4 : 3;
    h.dim[1] = nx;
    h.dim[2] = ny;
    h.dim[3] = nz;
    h.dim[4] = volumes > 0 ? volumes : 1;
    for (int i = 5; i < 8; ++i)
        h.dim[i] = 1;
    h.datatype = datatype;
    h.bitpix = bits;
    for (int i = 0; i < 8; ++i)
        h.pixdim[i] = 1;
    h.pixdim[4] = 2;
    h.xyzt_units = NIFTI_UNITS_MM | NIFTI_UNITS_SEC;
    h.vox_offset = 352;
    h.sform_code = 1;
    h.srow_x[0] = h.srow_y[1] = h.srow_z[2] = 1;
    std::memcpy(h.magic, "n+1", 4);
    QByteArray bytes(352, '\0');
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

} // namespace

using FileChange = std::function<bool(const NiftiStudy &)>;
Q_DECLARE_METATYPE(FileChange)

class TestBatchInputs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void filesThatAreNotRegular_data();
    void filesThatAreNotRegular();
    void filesOverTheirBound_data();
    void filesOverTheirBound();
    void headersThatCannotBeTrusted_data();
    void headersThatCannotBeTrusted();
    void runLargerThanTheMemory();
    void repetitionTimeOfTheHeader();

private:
    std::unique_ptr<QTemporaryDir> dir;
    NiftiStudy study;
};

void TestBatchInputs::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    study.root = dir->path();
    QVERIFY(study.write());
}

void TestBatchInputs::filesThatAreNotRegular_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");  // "pipe", "device" or "link" to a device
    QTest::addColumn<QString>("verb");  // what is run on the study
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // The sidecar is found beside the run, not named: it used to be opened
    // without any check (a pipe hung the tool, a device made it abort).
    QTest::newRow("sidecar a named pipe") << "bold.json" << "pipe" << "run" << 1
                                          << "weftmap-batch: error: s1: %1: not a regular file but a named pipe (the run's JSON sidecar)";
    QTest::newRow("sidecar a link to a device") << "bold.json" << "link" << "run" << 1
                                                << "weftmap-batch: error: s1: %1: not a regular file but a character device (the run's JSON sidecar)";
    QTest::newRow("labels a device") << "labels.tsv" << "device" << "run" << 1
                                     << "weftmap-batch: error: s1: %1: not a regular file but a character device";
    QTest::newRow("events a named pipe") << "events.tsv" << "pipe" << "run" << 1
                                         << "weftmap-batch: error: s1: %1: not a regular file but a named pipe";
    QTest::newRow("confounds a link to a device") << "confounds.tsv" << "link" << "run" << 1
                                                  << "weftmap-batch: error: s1: %1: not a regular file but a character device";
    QTest::newRow("run a named pipe") << "bold.nii.gz" << "pipe" << "run" << 1
                                      << "weftmap-batch: error: s1: %1: not a regular file but a named pipe";
    // A pipe as the study file kept `list` waiting, deaf to SIGTERM.
    for (const char *verb : {"list", "run", "group"})
        QTest::addRow("study file a named pipe, %s", verb) << "study.json" << "pipe" << verb << 2
                                                          << "weftmap-batch: error: %1: not a regular file but a named pipe (the study file)";
    QTest::newRow("study file a link to a device") << "study.json" << "link" << "list" << 2
                                                   << "weftmap-batch: error: %1: not a regular file but a character device (the study file)";
}

void TestBatchInputs::filesThatAreNotRegular()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, verb);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QVERIFY(makeSpecial(study.path(file), kind));
    QStringList arguments{verb, study.study()};
    if (verb != QLatin1String("list"))
        arguments.append(study.out());
    const batchfixture::ToolRun run = runWithin(arguments, 30000);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.all()));
    QVERIFY2(run.lines.contains(message.arg(study.path(file))), qPrintable(run.all()));
    QVERIFY(!QFileInfo::exists(study.out() + QStringLiteral("/s1/subject.json")));
}

void TestBatchInputs::filesOverTheirBound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("sidecar") << "bold.json" << qint64(100'000'000) << 1
                             << "weftmap-batch: error: s1: %1: is 100 MB; the run's JSON sidecar may be at most 64 MB";
    QTest::newRow("labels file") << "labels.tsv" << qint64(70'000'000) << 1
                                 << "weftmap-batch: error: s1: %1: is 70 MB; a labels file may be at most 64 MB";
    QTest::newRow("study file") << "study.json" << qint64(300'000'000) << 2
                                << "weftmap-batch: error: %1: is 300 MB; the study file may be at most 256 MB";
}

// Sparse files: their size costs no disk and is refused before a byte is read.
void TestBatchInputs::filesOverTheirBound()
{
    QFETCH(QString, file);
    QFETCH(qint64, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QVERIFY(QFile::resize(study.path(file), bytes));
    const batchfixture::ToolRun run = runWithin({"run", study.study(), study.out()});
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.all()));
    QVERIFY2(run.lines.contains(message.arg(study.path(file))), qPrintable(run.all()));
}

void TestBatchInputs::headersThatCannotBeTrusted_data()
{
    QTest::addColumn<FileChange>("change");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    // A 7-D run whose sizes 5 to 7 multiply to 2^64, which wrapped to 0.
    QTest::newRow("7-D NIfTI-2 run") << FileChange([](const NiftiStudy &s) {
        core::nifti::NiftiImageLayout layout = fixtures::runLayout(Volumes);
        layout.version = 2;
        const QString plain = s.path("bold.nii");
        if (core::nifti::writeNifti(plain, layout, fixtures::runValues(Volumes)).isSet())
            return false;
        fixtures::patchHeader<nifti_2_header>(plain, [](nifti_2_header &h) {
            h.dim[0] = 7;
            h.dim[5] = h.dim[6] = qint64(1) << 32;
        });
        QFile::remove(s.path("bold.nii.gz"));
        return QFile::rename(plain, s.path("bold.nii.gz"));
    }) << "bold.nii.gz" << "has 7 dimensions (4 x 3 x 2 x 30 x 4294967296 x 4294967296 x 1); only 3-D images and 4-D runs are read";
    QTest::newRow("run's vox_offset not finite") << FileChange([](const NiftiStudy &s) {
        const QString plain = s.path("bold.nii");
        if (core::nifti::writeNifti(plain, fixtures::runLayout(Volumes), fixtures::runValues(Volumes)).isSet())
            return false;
        fixtures::patchHeader<nifti_1_header>(plain, [](nifti_1_header &h) { h.vox_offset = std::numeric_limits<float>::infinity(); });
        QFile::remove(s.path("bold.nii.gz"));
        return QFile::rename(plain, s.path("bold.nii.gz"));
    }) << "bold.nii.gz" << "gives vox_offset inf, which is no byte offset";
    // 50 mm away by its qform, and a NaN in its sform: once accepted.
    QTest::newRow("atlas 50 mm away, NaN in its sform") << FileChange([](const NiftiStudy &s) {
        core::nifti::NiftiImageLayout layout = fixtures::atlasLayout();
        layout.affine[0][3] += 50;
        const QString plain = s.path("atlas.nii");
        if (core::nifti::writeNifti(plain, layout, fixtures::atlasValues()).isSet())
            return false;
        fixtures::patchHeader<nifti_1_header>(plain, [](nifti_1_header &h) {
            h.srow_x[3] = std::numeric_limits<float>::quiet_NaN();
        });
        QFile::remove(s.path("atlas.nii.gz"));
        return QFile::rename(plain, s.path("atlas.nii.gz"));
    }) << "atlas.nii.gz" << "its sform (srow_x, srow_y, srow_z) holds a value that is not a finite number";
}

// Each was read and reported done; each is now refused, naming the file.
void TestBatchInputs::headersThatCannotBeTrusted()
{
    QFETCH(FileChange, change);
    QFETCH(QString, file);
    QFETCH(QString, reason);

    QVERIFY(change(study));
    const batchfixture::ToolRun run = runWithin({"run", study.study(), study.out()});
    QVERIFY2(run.exitCode == 1, qPrintable(run.all()));
    const QString line = QStringLiteral("weftmap-batch: error: s1: %1: %2").arg(study.path(file), reason);
    QVERIFY2(run.lines.filter(line).size() == 1, qPrintable(run.all()));
    QVERIFY(run.lines.filter(QStringLiteral(": done")).isEmpty());
}

// A run of 1024 x 1024 x 512 float64 voxels (4.3 GB a volume) in 8 MB of
// gzip, with a uint8 atlas of its grid, under a 4 GB address-space limit:
// held as doubles the atlas took 4.3 GB besides its 537 MB of stored labels,
// and the tool aborted without a word. Now the atlas takes its stored labels
// only, and the run, of which not even one volume fits, is refused with the
// sizes before any of it is taken.
void TestBatchInputs::runLargerThanTheMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer maps terabytes of shadow memory; no address-space limit can be set under it");
#endif
    constexpr qint16 Side = 1024, Depth = 512;
    const qint64 voxels = qint64(Side) * Side * Depth;
    QVERIFY(writeGzipOfZeros(study.path("bold.nii.gz"), header(Side, Side, Depth, 2, DT_FLOAT64, 64), 2 * 8 * voxels));
    QVERIFY(writeGzipOfZeros(study.path("atlas.nii.gz"), header(Side, Side, Depth, 0, DT_UINT8, 8), voxels));
    QVERIFY(QFile::remove(study.path("bold.json")));
    QJsonObject plan = batchfixture::readJson(study.study());
    plan.insert("use_protocol", false);
    plan.remove("denoise");
    QJsonArray subjects = plan.value("subjects").toArray();
    QJsonObject subject = subjects.at(0).toObject();
    subject.remove("events");
    subject.remove("confounds");
    subjects[0] = subject;
    plan.insert("subjects", subjects);
    QVERIFY(batchfixture::writeJson(study.study(), plan));

    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {"-c", QStringLiteral("ulimit -v 4000000 && exec \"$0\" \"$@\""),
                                              batchfixture::toolPath(), "run", study.study(), study.out(), "--jobs", "1"});
    QVERIFY(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 1, qPrintable(err));
    const QString refusal = QStringLiteral("weftmap-batch: error: s1: %1: reading it takes 4.3 GB of memory for a volume "
                                           "of 4.3 GB at a time and the region means, more than the ")
                                .arg(study.path("bold.nii.gz"));
    QVERIFY2(err.contains(refusal), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral(" the address-space limit (ulimit -v) leaves\n")), qPrintable(err));
}

// pixdim[4] of 2.1 s is stored as 2.0999999046; taken as it stands it gave
// 20 cosines for 250 volumes at 0.02 Hz (2 T TR f = 21) where a sidecar of
// 2.1 s gives 21. A sidecar that says otherwise is used, with a warning, and
// subject.json says which was used.
void TestBatchInputs::repetitionTimeOfTheHeader()
{
    constexpr int Long = 250;
    core::nifti::NiftiImageLayout layout = fixtures::runLayout(Long);
    layout.timeStep = 2.1;
    std::vector<double> stored = fixtures::runValues(Long);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] += std::sin(double(i) * 0.77);
    QVERIFY(!core::nifti::writeNifti(study.path("bold.nii.gz"), layout, stored).isSet());
    QVERIFY(QFile::remove(study.path("bold.json")));
    QJsonObject plan = batchfixture::readJson(study.study());
    plan.insert("use_protocol", false);
    plan.insert("denoise", QJsonObject{{"high_pass_hz", 0.02}});
    QJsonArray subjects = plan.value("subjects").toArray();
    QJsonObject subject = subjects.at(0).toObject();
    subject.remove("events");
    subject.remove("confounds");
    subjects[0] = subject;
    plan.insert("subjects", subjects);
    QVERIFY(batchfixture::writeJson(study.study(), plan));

    const auto record = [&](const QString &out) {
        return batchfixture::readJson(out + QStringLiteral("/s1/subject.json"));
    };
    batchfixture::ToolRun run = runWithin({"run", study.study(), study.out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    QVERIFY2(run.lines.filter(QStringLiteral("warning:")).isEmpty(), qPrintable(run.all()));
    QCOMPARE(record(study.out()).value("denoising").toObject().value("cosines").toInt(), 21);
    QCOMPARE(record(study.out()).value("repetition_time").toObject(), (QJsonObject{{"seconds", 2.1}, {"from", "pixdim[4]"}}));

    QVERIFY(corvana::writeBytes(study.path("bold.json"), "{\"RepetitionTime\": 2.0}\n"));
    const QString again = study.path("again");
    run = runWithin({"run", study.study(), again});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QString warning = QStringLiteral("weftmap-batch: warning: s1: %1: pixdim[4] gives a repetition time of 2.1 s, but RepetitionTime of %2 is 2 s; 2 s is used")
                                .arg(study.path("bold.nii.gz"), study.path("bold.json"));
    QVERIFY2(run.lines.contains(warning), qPrintable(run.all()));
    QCOMPARE(record(again).value("denoising").toObject().value("cosines").toInt(), 20);
    QCOMPARE(record(again).value("repetition_time").toObject(), (QJsonObject{{"seconds", 2.0}, {"from", "sidecar"}}));
    QVERIFY(QJsonDocument(record(again).value("warnings").toArray()).toJson().contains("but RepetitionTime of"));
}

QTEST_GUILESS_MAIN(TestBatchInputs)
#include "tst_batch_inputs.moc"

/*
 * Checks that the mean time course of each atlas region is read correctly from NIfTI-1 and NIfTI-2
 * files, and that bad input is refused with an error naming the right file and reason. Each test
 * writes a small run, an atlas and a labels file into a temporary directory, reads them back
 * through readRegionTimeCourses, and compares the result with values worked out from the numbers
 * it stored. The grid is 4 x 3 x 2 voxels, so the byte counts and voxel positions in the expected
 * messages can be worked out by hand. Failure tests start from valid files and change one thing,
 * so that the reported reason can be tied to that change. Separate tests cover the labels parser,
 * the distance between two grids and the choice of the repetition time.
 */
#include "nifti/niftifixtures.h"

#include "core/nifti/regiontimecourses.h"
#include "core/nifti/repetitiontime.h"

#include <zlib.h>

#include <QtTest>

#include <cstring>
#include <functional>
#include <limits>

using namespace core::nifti;
using namespace fixtures;

// QtTest carries column values in QVariant, so a type of its own has to be declared as a metatype
// before addColumn and QFETCH can use it. The same holds for HeaderChange below.
Q_DECLARE_METATYPE(core::nifti::Inflater)

// Changes the header of a written .nii.
using HeaderChange = std::function<void(const QString &nii)>;
Q_DECLARE_METATYPE(HeaderChange)

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// Rewrites a single-file .nii in the other byte order, header and data.
void swapByteOrder(const QString &path, int version, int bytesPerValue)
{
    QByteArray bytes = readAll(path);
    // The data offset is taken from the header while it is still in native order. After the swap
    // below, vox_offset would read as a meaningless number.
    qint64 offset = 0;
    if (version == 1) {
        // The header is copied out and back with memcpy because the byte array gives no promise of
        // the struct's alignment.
        nifti_1_header h;
        std::memcpy(&h, bytes.constData(), sizeof h);
        offset = qint64(h.vox_offset);
        nifti_swap_as_nifti1(&h);
        std::memcpy(bytes.data(), &h, sizeof h);
    } else {
        nifti_2_header h;
        std::memcpy(&h, bytes.constData(), sizeof h);
        offset = h.vox_offset;
        nifti_swap_as_nifti2(&h);
        std::memcpy(bytes.data(), &h, sizeof h);
    }
    // Only what follows the header and its padding is counted. For the int16 run of 6 volumes that
    // is (640 - 352) / 2 = 144 values, 24 for each volume.
    const qint64 n = (bytes.size() - offset) / bytesPerValue;
    char *data = bytes.data() + offset;
    // One-byte values have no byte order, so for a size of 1 the data stays as it is and only the
    // header changes.
    if (bytesPerValue == 2)
        nifti_swap_2bytes(n, data);
    else if (bytesPerValue == 4)
        nifti_swap_4bytes(n, data);
    else if (bytesPerValue == 8)
        nifti_swap_8bytes(n, data);
    overwrite(path, bytes);
}

// Packs a finished file byte for byte into a valid gzip stream. Tests use it when the contents
// should be wrong but the compression itself intact.
void gzipFile(const QString &from, const QString &to)
{
    const QByteArray bytes = readAll(from);
    gzFile out = gzopen(to.toLocal8Bit().constData(), "wb6");
    gzwrite(out, bytes.constData(), unsigned(bytes.size()));
    // Closing flushes the remaining compressed data and writes the checksum and length at the end,
    // so the file is complete only after this call.
    gzclose(out);
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// the slot of the same name without that ending, and init is run before each of those rows, not
// once per test.
class TestNiftiReader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void regionMeans_data();
    void regionMeans();
    void nanVoxelsAreLeftOut();
    void labelsAndAtlasDisagree();
    void labelsFiles_data();
    void labelsFiles();
    void gridsMustMatch_data();
    void gridsMustMatch();
    void badInput_data();
    void badInput();
    void untrustedHeaders_data();
    void untrustedHeaders();
    void gridDistanceWithoutNumbers();
    void repetitionTime_data();
    void repetitionTime();

private:
    // Owns the directory and with it the files a test has written: replacing or destroying the
    // pointer deletes them from disk.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestNiftiReader::init()
{
    // A fresh directory for each row lets tests reuse names such as bold.nii, and keeps a file
    // from one row, for example a JSON sidecar, from being found by the next.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestNiftiReader::regionMeans_data()
{
    // The type given here must match the type streamed into each row and the one named in QFETCH
    // exactly. That is why the NIfTI constants are cast to int in the rows.
    QTest::addColumn<int>("datatype");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("intercept");
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<Inflater>("inflater");

    // In NIfTI a slope of 0 means that the stored values are used without scaling, so the rows
    // with 0.0 and 0.0 expect the plain numbers.
    QTest::newRow("uint8 .nii") << int(DT_UINT8) << 1 << ".nii" << 0.0 << 0.0 << false << Inflater::Isal;
    QTest::newRow("int8 .nii.gz NIfTI-2") << int(DT_INT8) << 2 << ".nii.gz" << 0.0 << 0.0 << false << Inflater::Isal;
    // With slope 0.5 and intercept 10 a stored 4 stands for 4 * 0.5 + 10 = 12.
    QTest::newRow("int16 .nii.gz scaled") << int(DT_INT16) << 1 << ".nii.gz" << 0.5 << 10.0 << false << Inflater::Isal;
    QTest::newRow("int16 .nii other byte order") << int(DT_INT16) << 1 << ".nii" << 0.0 << 0.0 << true << Inflater::Isal;
    QTest::newRow("uint16 .nii NIfTI-2") << int(DT_UINT16) << 2 << ".nii" << 0.0 << 0.0 << false << Inflater::Isal;
    // This row and the next differ only in the inflater, so a failure of just one of them points
    // to the decompression and not to the int32 conversion.
    QTest::newRow("int32 .nii.gz isa-l") << int(DT_INT32) << 1 << ".nii.gz" << 0.0 << 0.0 << false << Inflater::Isal;
    QTest::newRow("int32 .nii.gz zlib") << int(DT_INT32) << 1 << ".nii.gz" << 0.0 << 0.0 << false << Inflater::Zlib;
    // A negative slope on an unsigned type shows that scaling happens in floating point: a stored
    // 5 becomes 5 * -2 + 0.25 = -9.75, which no unsigned value could hold.
    QTest::newRow("uint32 .nii scaled") << int(DT_UINT32) << 1 << ".nii" << -2.0 << 0.25 << false << Inflater::Isal;
    QTest::newRow("float32 .nii.gz NIfTI-2 scaled") << int(DT_FLOAT32) << 2 << ".nii.gz" << 3.0 << -1.0 << false << Inflater::Zlib;
    QTest::newRow("float64 .nii NIfTI-2 other byte order") << int(DT_FLOAT64) << 2 << ".nii" << 0.0 << 0.0 << true << Inflater::Isal;
}

void TestNiftiReader::regionMeans()
{
    QFETCH(int, datatype);
    QFETCH(int, version);
    QFETCH(QString, suffix);
    QFETCH(double, slope);
    QFETCH(double, intercept);
    QFETCH(bool, swapped);
    QFETCH(Inflater, inflater);

    const qint64 volumes = 6;
    NiftiImageLayout layout = runLayout(volumes, datatype);
    layout.version = version;
    layout.slope = slope;
    layout.intercept = intercept;
    // These are the numbers before scaling. expectedMean gets them together with slope and
    // intercept, so the expectation does not depend on the reader.
    const std::vector<double> stored = runValues(volumes);
    const QString bold = write(*dir, QStringLiteral("bold") + suffix, layout, stored);
    NiftiImageLayout atlas = atlasLayout();
    atlas.version = version;
    const QString atlasPath = write(*dir, QStringLiteral("atlas") + suffix, atlas, atlasValues());
    // The swap works on the finished files, and the rows that ask for it use plain .nii, since the
    // bytes of a gzip stream could not be swapped in place.
    if (swapped) {
        int bytes = 0, swapSize = 0;
        nifti_datatype_sizes(datatype, &bytes, &swapSize);
        swapByteOrder(bold, version, bytes);
        // The atlas keeps the default type of atlasLayout whatever the row's datatype is, so its
        // value size is fixed at 2 bytes and not taken from the lookup above.
        swapByteOrder(atlasPath, version, 2);
    }

    core::Result<RegionTimeCourses> read = readRegionTimeCourses(bold, atlasPath, labels123(*dir), inflater);
    QVERIFY2(read.ok(), qPrintable(read.error().toString()));
    const RegionTimeCourses &courses = read.value();
    QCOMPARE(courses.run.version, version);
    QCOMPARE(courses.run.swapped, swapped);
    QCOMPARE(courses.names, QStringList({"Left", "Right front", "Right back"}));
    // The counts add up to 23 of the 24 voxels, so one voxel belongs to no region and must not
    // enter a mean.
    QCOMPARE(courses.voxelCounts, QVector<qint64>({12, 8, 3}));
    QCOMPARE(courses.values.rows(), volumes);
    QCOMPARE(courses.values.cols(), 3);
    QVERIFY(courses.emptyRegions.isEmpty());
    QCOMPARE(courses.nanValues, 0);
    // Columns count from 0 and labels from 1, hence r + 1: column 0 is checked against the mean of
    // label 1.
    for (qint64 t = 0; t < volumes; ++t)
        for (int r = 0; r < 3; ++r)
            QVERIFY2(std::fabs(courses.values(t, r) - expectedMean(stored, t, r + 1, slope, intercept)) < 1e-9,
                     qPrintable(QStringLiteral("volume %1 region %2: %3").arg(t).arg(r).arg(courses.values(t, r))));
}

void TestNiftiReader::nanVoxelsAreLeftOut()
{
    const qint64 volumes = 4;
    std::vector<double> stored = runValues(volumes);
    const qint64 voxels = Nx * Ny * Nz;
    // Voxel (0, 0, 0) of region 1 is NaN in every volume; region 3's three
    // voxels ((2..3, 2, 0) and (2, 2, 1)) are NaN throughout.
    for (qint64 t = 0; t < volumes; ++t) {
        // Values are stored volume by volume with x running fastest, so voxel (x, y, z) of volume
        // t lies at t * 24 + x + Nx * (y + Ny * z).
        stored[size_t(t * voxels)] = Nan;
        // With Nx = 4 and Ny = 3 these are the indices 2 + 8 = 10, 3 + 8 = 11 and 2 + 4 * 5 = 22.
        for (const qint64 v : {qint64(2 + Nx * 2), qint64(3 + Nx * 2), qint64(2 + Nx * (2 + Ny))})
            stored[size_t(t * voxels + v)] = Nan;
    }
    // The run has to be of a floating-point type here, because an integer type cannot store NaN.
    const QString bold = write(*dir, QStringLiteral("bold.nii.gz"), runLayout(volumes), stored);
    const QString atlas = write(*dir, QStringLiteral("atlas.nii.gz"), atlasLayout(), atlasValues());

    core::Result<RegionTimeCourses> read = readRegionTimeCourses(bold, atlas, labels123(*dir));
    QVERIFY2(read.ok(), qPrintable(read.error().toString()));
    // One voxel of region 1 and three of region 3 are NaN in each of 4 volumes, which gives 16
    // single values, not 4 voxels.
    QCOMPARE(read.value().nanValues, volumes * 4);
    // The entry is the column, counted from 0, so 2 stands for the region with label 3. Its column
    // is filled with 0 and not with NaN, as the loop below checks.
    QCOMPARE(read.value().emptyRegions, QVector<int>({2}));
    for (qint64 t = 0; t < volumes; ++t) {
        // A comparison with NaN is false, so this also fails if the NaN voxel has leaked into the
        // mean.
        QVERIFY(std::fabs(read.value().values(t, 0) - expectedMean(stored, t, 1)) < 1e-9);
        QCOMPARE(read.value().values(t, 2), 0.0);
    }
    QStringList warnings;
    for (const core::Error &w : read.value().warnings)
        warnings.append(w.toString());
    QVERIFY2(warnings.join('\n').contains("\"Right back\" (label 3) is NaN in every volume"), qPrintable(warnings.join('\n')));
    QVERIFY(warnings.join('\n').contains("16 NaN voxel values"));

    // Only NaN in one volume leaves that region without a mean there.
    stored = runValues(volumes);
    // Now the same three voxels are NaN only in the volume with index 2. A region that has data in
    // the other volumes cannot be treated as empty, so the whole read must fail; the message
    // counts volumes from 1 and says volume 3.
    for (const qint64 v : {qint64(2 + Nx * 2), qint64(3 + Nx * 2), qint64(2 + Nx * (2 + Ny))})
        stored[size_t(2 * voxels + v)] = Nan;
    const QString gap = write(*dir, QStringLiteral("gap.nii"), runLayout(volumes), stored);
    read = readRegionTimeCourses(gap, atlas, labels123(*dir));
    QVERIFY(!read.ok());
    QCOMPARE(read.error().file, gap);
    QVERIFY2(read.error().reason.contains("is NaN in volume 3"), qPrintable(read.error().toString()));
}

void TestNiftiReader::labelsAndAtlasDisagree()
{
    const std::vector<double> stored = runValues(3);
    const QString bold = write(*dir, QStringLiteral("bold.nii"), runLayout(3), stored);
    const QString atlas = write(*dir, QStringLiteral("atlas.nii"), atlasLayout(DT_UINT8), atlasValues());
    // Label 2 has no name; label 7 has no voxels.
    const QString labels = writeText(*dir, QStringLiteral("labels.txt"), "1 Left\n7 Nowhere\n3 Right back\n");

    core::Result<RegionTimeCourses> read = readRegionTimeCourses(bold, atlas, labels);
    QVERIFY2(read.ok(), qPrintable(read.error().toString()));
    const RegionTimeCourses &courses = read.value();
    // Regions follow the order of the labels file, not the order of the label numbers. Label 7
    // therefore takes column 1 and label 3 column 2, which the checks below rely on.
    QCOMPARE(courses.names, QStringList({"Left", "Nowhere", "Right back"}));
    QCOMPARE(courses.emptyRegions, QVector<int>({1}));
    QCOMPARE(courses.values.col(1).cwiseAbs().maxCoeff(), 0.0);
    QVERIFY(std::fabs(courses.values(2, 2) - expectedMean(stored, 2, 3)) < 1e-9);
    // A mismatch in either direction is only a warning: a label without a name loses its voxels,
    // and a name without voxels gives a column of zeros.
    QCOMPARE(courses.warnings.size(), 2);
    QCOMPARE(courses.warnings.at(0).file, labels);
    QVERIFY(courses.warnings.at(0).reason.contains("no region for atlas label(s) 2; their 8 voxels are left out"));
    QVERIFY(courses.warnings.at(1).reason.contains("names label(s) 7 that the atlas"));
}

void TestNiftiReader::labelsFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    // One column serves both outcomes. If a row that should fail is read without error, its list
    // of labels is compared with the error text and the test fails, and the reverse holds too.
    QTest::addColumn<QString>("expected"); // "index=name;..." or the error's reason

    // The header decides which column is which, so the name may come before the index. The mixed
    // line ends check that no carriage return stays in the last field of a line.
    QTest::newRow("TSV with more columns") << QByteArray("name\tindex\tcolour\nVis 1\t1\tred\r\nDMN\t2\tblue\n") << "1=Vis 1;2=DMN";
    QTest::newRow("plain lines, names with blanks") << QByteArray("# atlas\n\n1 Left Hippocampus\n  2   Right Hippocampus  \n") << "1=Left Hippocampus;2=Right Hippocampus";
    // Without a header the first field is the index and the second the name; the four numbers
    // after them must not become part of the name.
    QTest::newRow("colour table with tabs") << QByteArray("1\t7Networks_LH_Vis_1\t120\t18\t134\t0\n2\t7Networks_LH_Vis_2\t120\t18\t135\t0\n") << "1=7Networks_LH_Vis_1;2=7Networks_LH_Vis_2";
    // Label 0 is background and gives no region. A line that repeats the same label with the same
    // name is harmless, whereas a different name, as in the next row, is an error.
    QTest::newRow("background and repeats skipped") << QByteArray("0 Unknown\n5 A\n5 A\n") << "5=A";
    QTest::newRow("one label two names") << QByteArray("1 A\n2 B\n1 C\n") << "line 3: label 1 is named both \"A\" and \"C\"";
    QTest::newRow("index not a number") << QByteArray("index\tname\nx\tA\n") << "line 2: \"x\" is not a label index (a whole number)";
    QTest::newRow("label without name") << QByteArray("4\n") << "line 1: label 4 has no name";
    QTest::newRow("no labels") << QByteArray("# nothing\n") << "names no labels; expected lines \"index name\" or a TSV with columns index and name";
}

void TestNiftiReader::labelsFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    const QString path = writeText(*dir, QStringLiteral("labels.txt"), text);
    const core::Result<QVector<RegionLabel>> read = readLabels(path);
    if (!read.ok()) {
        QCOMPARE(read.error().file, path);
        // The error text begins with the path, a colon and a blank. Skipping the path and those
        // two characters leaves the part that does not depend on the temporary directory.
        QCOMPARE(read.error().toString().mid(path.size() + 2), expected);
        return;
    }
    QStringList got;
    for (const RegionLabel &label : read.value())
        got.append(QStringLiteral("%1=%2").arg(label.index).arg(label.name));
    QCOMPARE(got.join(';'), expected);
}

void TestNiftiReader::gridsMustMatch_data()
{
    QTest::addColumn<qint64>("atlasNx");
    QTest::addColumn<double>("shift");   // mm along x in the atlas's transforms
    QTest::addColumn<int>("sformCode");  // of the atlas
    QTest::addColumn<bool>("accepted");

    QTest::newRow("same grid") << Nx << 0.0 << 1 << true;
    // The two small shifts lie on either side of the tolerance: 0.0004 mm passes as rounding,
    // 0.002 mm does not.
    QTest::newRow("within 1e-3 mm") << Nx << 0.0004 << 1 << true;
    // With an sform code of 0 the atlas is placed by its qform, which must be accepted against the
    // sform of the run when both describe the same positions.
    QTest::newRow("qform only, same") << Nx << 0.0 << 0 << true;
    // Voxels are 2 mm wide, so a shift of 1 mm is half a voxel.
    QTest::newRow("shifted by half a voxel") << Nx << 1.0 << 1 << false;
    QTest::newRow("shifted by 2e-3 mm") << Nx << 0.002 << 1 << false;
    QTest::newRow("other size") << Nx + 1 << 0.0 << 1 << false;
}

void TestNiftiReader::gridsMustMatch()
{
    QFETCH(qint64, atlasNx);
    QFETCH(double, shift);
    QFETCH(int, sformCode);
    QFETCH(bool, accepted);

    const QString bold = write(*dir, QStringLiteral("bold.nii"), runLayout(2), runValues(2));
    NiftiImageLayout layout = atlasLayout();
    layout.size[0] = atlasNx;
    layout.affine[0][3] += shift;
    layout.sformCode = sformCode;
    // Each voxel gets label 1, and the vector is sized from atlasNx so that it fits the larger
    // atlas as well. Labels 2 and 3 then have no voxels, which gives a warning and not an error,
    // so the outcome depends on the grids alone.
    std::vector<double> labels(size_t(atlasNx * Ny * Nz), 1.0);
    const QString atlas = write(*dir, QStringLiteral("atlas.nii"), layout, labels);

    const core::Result<RegionTimeCourses> read = readRegionTimeCourses(bold, atlas, labels123(*dir));
    QCOMPARE(read.ok(), accepted);
    if (accepted)
        return;
    QCOMPARE(read.error().file, atlas);
    const QString reason = read.error().reason;
    // The message must give both grids, since a user needs to see in which of size, voxel size or
    // origin they differ. Only the x size varies between the rows.
    QVERIFY2(reason.contains(QStringLiteral("its grid, %1 x 3 x 2 voxels of 2 x 2 x 2 mm").arg(atlasNx)), qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("is not the grid of the run %1, 4 x 3 x 2 voxels of 2 x 2 x 2 mm, sform origin (-3, -2, -1) mm").arg(bold)), qPrintable(reason));
    QVERIFY(reason.contains("resample the atlas to the run's grid"));
}

void TestNiftiReader::badInput_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<Inflater>("inflater");
    QTest::addColumn<QString>("file");   // bold, atlas or labels
    QTest::addColumn<QString>("reason"); // a part of the error's reason

    // Both inflaters must turn the same damage into the same message, so these four cases are run
    // once with each.
    for (const auto &[name, inflater] : {std::pair{"isa-l", Inflater::Isal}, std::pair{"zlib", Inflater::Zlib}}) {
        QTest::addRow("truncated gzip, %s", name) << "truncate-gz" << inflater << "bold" << "the gzip data ends early: the file is truncated";
        QTest::addRow("corrupt gzip, %s", name) << "corrupt-gz" << inflater << "bold" << "the gzip data is corrupt";
        QTest::addRow("gzip checksum, %s", name) << "checksum-gz" << inflater << "bold" << "the gzip data is corrupt";
        QTest::addRow("gzip of too few volumes, %s", name) << "short-gz" << inflater << "bold" << "the data ends in volume 4 of the 9 the header promises";
    }
    QTest::newRow("header promises more than the .nii holds") << "cut-nii" << Inflater::Isal << "bold" << "the header promises 3 volume(s) of 4 x 3 x 2 float32 values (288 bytes from byte 352), more than the file's 500 bytes can hold";
    QTest::newRow("NIfTI-2 header of an unknown data type") << "type-nifti2" << Inflater::Isal << "bold" << "holds values of NIfTI data type 9999; the types read are";
    QTest::newRow("3-D file as a run") << "3d-run" << Inflater::Isal << "bold" << "is a 3-D image (4 x 3 x 2); a run needs a fourth dimension of volumes";
    QTest::newRow("text, not NIfTI") << "text-run" << Inflater::Isal << "bold" << "is not a NIfTI image";
    QTest::newRow("cut inside the header") << "short-header" << Inflater::Isal << "bold" << "is 200 bytes long, too short for a NIfTI header (348 bytes)";
    QTest::newRow("missing run") << "missing-run" << Inflater::Isal << "bold" << "no such file";
    QTest::newRow("non-integer atlas") << "fraction-atlas" << Inflater::Isal << "atlas" << "voxel (1, 2, 0) holds 1.5; an atlas holds whole-number labels";
    QTest::newRow("atlas with volumes") << "4d-atlas" << Inflater::Isal << "atlas" << "is a run of 2 volumes; an atlas is one 3-D volume of labels";
    QTest::newRow("labels naming a label twice") << "twice-labels" << Inflater::Isal << "labels" << "label 2 is named both";
}

void TestNiftiReader::badInput()
{
    QFETCH(QString, damage);
    QFETCH(Inflater, inflater);
    QFETCH(QString, file);
    QFETCH(QString, reason);

    // The expected message of cut-nii is written for 3 volumes: 3 * 24 values * 4 bytes = 288
    // bytes. The gzip messages rely on 9.
    const qint64 volumes = damage == "cut-nii" ? 3 : 9;
    // Noise-like values, so that the compressed data is long enough to damage.
    std::vector<double> stored = runValues(volumes);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] += std::sin(double(i) * 12.9898) * 0.123456;
    // The valid run is written for each row. The branches below then damage this file, replace the
    // path with that of another file, or leave it alone and change the atlas or the labels.
    QString bold = write(*dir, QStringLiteral("bold.nii.gz"), runLayout(volumes), stored);
    std::vector<double> atlasValuesToWrite = atlasValues();
    // float32 lets the atlas hold 1.5 in the fraction-atlas case; an integer type could not store
    // it.
    NiftiImageLayout atlasImage = atlasLayout(DT_FLOAT32);
    QString labels = labels123(*dir);

    if (damage == "truncate-gz") {
        const QByteArray bytes = readAll(bold);
        overwrite(bold, bytes.left(bytes.size() / 2));
    } else if (damage == "corrupt-gz") {
        QByteArray bytes = readAll(bold);
        // The damage begins at byte 40, so the start of the file still identifies it as gzip and
        // the error has to come from decompressing it.
        for (int i = 40; i < 80; ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        overwrite(bold, bytes);
    } else if (damage == "checksum-gz") {
        QByteArray bytes = readAll(bold);
        // A gzip file ends with a 4-byte checksum followed by a 4-byte length. The sixth byte from
        // the end is part of the checksum, so the data itself inflates without error and only the
        // final comparison can notice the change.
        bytes[bytes.size() - 6] = char(bytes[bytes.size() - 6] ^ 1);
        overwrite(bold, bytes);
    } else if (damage == "short-gz") {
        // A header of 9 volumes over the data of 3 and a half, gzipped whole.
        const QString plain = write(*dir, QStringLiteral("plain.nii"), runLayout(volumes), stored);
        const QByteArray bytes = readAll(plain);
        // This keeps 352 bytes before the data, three whole volumes of 4 * 24 = 96 bytes, and 40
        // bytes or 10 values of the next one. The data therefore ends in volume 4.
        overwrite(plain, bytes.left(352 + 4 * 24 * 3 + 40));
        bold = dir->filePath(QStringLiteral("short.nii.gz"));
        gzipFile(plain, bold);
    } else if (damage == "cut-nii") {
        bold = write(*dir, QStringLiteral("bold.nii"), runLayout(volumes), stored);
        const QByteArray bytes = readAll(bold);
        // Of the 500 bytes 352 come before the data, which leaves 148 for the 288 bytes promised.
        // The size of a plain .nii is known, so this can be refused before reading any values.
        overwrite(bold, bytes.left(500));
    } else if (damage == "type-nifti2") {
        NiftiImageLayout layout = runLayout(volumes);
        layout.version = 2;
        bold = write(*dir, QStringLiteral("bold2.nii"), layout, stored);
        QByteArray bytes = readAll(bold);
        const qint16 unknown = 9999;
        // In a NIfTI-2 header the data type is a 16-bit field at byte 12, after the 4-byte header
        // size and the 8-byte magic.
        std::memcpy(bytes.data() + 12, &unknown, 2);
        overwrite(bold, bytes);
    } else if (damage == "3d-run") {
        // The atlas layout has no dimension of volumes, so written as float32 it passes for a run
        // in everything but that.
        bold = write(*dir, QStringLiteral("bold3d.nii"), atlasLayout(DT_FLOAT32), atlasValues());
    } else if (damage == "text-run") {
        bold = writeText(*dir, QStringLiteral("bold.nii"), QByteArray(400, 'x'));
    } else if (damage == "short-header") {
        const QByteArray bytes = readAll(write(*dir, QStringLiteral("whole.nii"), runLayout(volumes), stored));
        const QString plain = dir->filePath(QStringLiteral("cut-header.nii"));
        // The header is cut first and compressed afterwards, so the gzip stream is valid and the
        // 200 bytes in the message are the inflated length, not the size of the file.
        overwrite(plain, bytes.left(200));
        bold = plain + QStringLiteral(".gz");
        gzipFile(plain, bold);
    } else if (damage == "missing-run") {
        bold = dir->filePath(QStringLiteral("absent.nii.gz"));
    } else if (damage == "fraction-atlas") {
        // The index is 1 + 4 * 2 = 9, which is voxel (1, 2, 0) in the message.
        atlasValuesToWrite[size_t(1 + Nx * 2)] = 1.5;
    } else if (damage == "4d-atlas") {
        atlasImage.size[3] = 2;
        std::vector<double> twice = atlasValuesToWrite;
        twice.insert(twice.end(), atlasValuesToWrite.begin(), atlasValuesToWrite.end());
        atlasValuesToWrite = twice;
    } else if (damage == "twice-labels") {
        labels = writeText(*dir, QStringLiteral("twice.txt"), "1 A\n2 B\n2 C\n");
    }
    // Written only after the branches above, so that their changes to the layout and the values of
    // the atlas reach the file.
    const QString atlas = write(*dir, QStringLiteral("atlas.nii.gz"), atlasImage, atlasValuesToWrite);

    const core::Result<RegionTimeCourses> read = readRegionTimeCourses(bold, atlas, labels, inflater);
    QVERIFY(!read.ok());
    const QString expectedFile = file == "bold" ? bold : file == "atlas" ? atlas : labels;
    QCOMPARE(read.error().file, expectedFile);
    QVERIFY2(read.error().reason.contains(reason), qPrintable(read.error().toString()));
}

void TestNiftiReader::untrustedHeaders_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("image"); // "bold" or "atlas", the one changed
    QTest::addColumn<HeaderChange>("change");
    QTest::addColumn<QString>("reason"); // a part of the error's reason

    // Turns a change to a header struct into one that takes a path. The inner function is captured
    // by copy because it runs later, in untrustedHeaders, when the data function has returned. A
    // row's version must fit the helper it uses: 1 with n1, 2 with n2.
    const auto n1 = [](std::function<void(nifti_1_header &)> change) {
        return HeaderChange([change](const QString &path) { patchHeader<nifti_1_header>(path, change); });
    };
    const auto n2 = [](std::function<void(nifti_2_header &)> change) {
        return HeaderChange([change](const QString &path) { patchHeader<nifti_2_header>(path, change); });
    };
    const float infinite = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Their product overflows 64 bits (2^66, 2^64): a 7-D image read as a run.
    QTest::newRow("NIfTI-2 sizes 2^22 in dimensions 5 to 7") << 2 << "bold" << n2([](nifti_2_header &h) {
        h.dim[0] = 7;
        h.dim[5] = h.dim[6] = h.dim[7] = qint64(1) << 22;
    }) << "has 7 dimensions (4 x 3 x 2 x 3 x 4194304 x 4194304 x 4194304); only 3-D images and 4-D runs are read";
    // The product of these sizes is 2^64, which wraps to 0 in 64 bits. A check on the product
    // alone would see an empty image, so the dimensions have to be refused by their number.
    QTest::newRow("NIfTI-2 sizes 2^32, 2^32, 1 in dimensions 5 to 7") << 2 << "bold" << n2([](nifti_2_header &h) {
        h.dim[0] = 7;
        h.dim[5] = h.dim[6] = qint64(1) << 32;
        h.dim[7] = 1;
    }) << "has 7 dimensions (4 x 3 x 2 x 3 x 4294967296 x 4294967296 x 1)";
    // As a float, 1e20 is far above the largest 64-bit integer, about 9.22e18. Converting it would
    // be undefined in C++, so it must be refused while it is still a float. The nearest float is
    // what gives the digits 1.00000002e+20.
    QTest::newRow("vox_offset 1e20") << 1 << "bold" << n1([](nifti_1_header &h) { h.vox_offset = 1e20f; })
                                     << "gives vox_offset 1.00000002e+20, which is no byte offset";
    QTest::newRow("vox_offset infinite") << 1 << "atlas" << n1([infinite](nifti_1_header &h) { h.vox_offset = infinite; })
                                         << "gives vox_offset inf, which is no byte offset";
    QTest::newRow("vox_offset NaN") << 1 << "bold" << n1([nan](nifti_1_header &h) { h.vox_offset = nan; })
                                    << "gives vox_offset nan, which is no byte offset";
    // 352.5 is exact in float32, so the fraction really reaches the reader, which must not round
    // it to the usual 352.
    QTest::newRow("vox_offset not whole") << 1 << "bold" << n1([](nifti_1_header &h) { h.vox_offset = 352.5f; })
                                          << "gives vox_offset 352.5, which is no byte offset";
    QTest::newRow("NIfTI-2 vox_offset -2^62") << 2 << "bold" << n2([](nifti_2_header &h) { h.vox_offset = -(qint64(1) << 62); })
                                              << "gives vox_offset -4611686018427387904, which is no byte offset";
    // The 640 bytes are 352 before the data and 288 for 3 volumes of 24 float32 values.
    QTest::newRow("vox_offset beyond the file") << 1 << "bold" << n1([](nifti_1_header &h) { h.vox_offset = 100000; })
                                                << "puts its data at byte 100000, beyond what the file's 640 bytes can hold";
    // Here the offset is a valid integer but so large that adding sizes to it can come close to
    // the 64-bit limit; it must still be reported as lying beyond the file.
    QTest::newRow("NIfTI-2 vox_offset 2^62") << 2 << "atlas" << n2([](nifti_2_header &h) { h.vox_offset = qint64(1) << 62; })
                                             << "puts its data at byte 4611686018427387904, beyond what the file's";
    QTest::newRow("vox_offset inside the header") << 1 << "bold" << n1([](nifti_1_header &h) { h.vox_offset = 200; })
                                                  << "puts its data at byte 200, inside the 348-byte header";
    // NaN in a transform used to switch the grid check off.
    QTest::newRow("atlas sform NaN") << 1 << "atlas" << n1([nan](nifti_1_header &h) { h.srow_x[3] = nan; })
                                     << "its sform (srow_x, srow_y, srow_z) holds a value that is not a finite number";
    QTest::newRow("NIfTI-2 run sform infinite") << 2 << "bold" << n2([](nifti_2_header &h) {
        h.srow_y[1] = std::numeric_limits<double>::infinity();
    }) << "its sform (srow_x, srow_y, srow_z) holds a value that is not a finite number";
    QTest::newRow("run qform NaN, no sform") << 1 << "bold" << n1([nan](nifti_1_header &h) {
        // With the sform switched off the position comes from the quaternion, so the NaN in
        // quatern_c matters.
        h.sform_code = 0;
        h.quatern_c = nan;
    }) << "its qform (quaternion, offsets and voxel size) holds a value that is not a finite number";
}

void TestNiftiReader::untrustedHeaders()
{
    QFETCH(int, version);
    QFETCH(QString, image);
    QFETCH(HeaderChange, change);
    QFETCH(QString, reason);

    NiftiImageLayout run = runLayout(3);
    run.version = version;
    NiftiImageLayout atlas = atlasLayout();
    atlas.version = version;
    const QString boldPath = write(*dir, QStringLiteral("bold.nii"), run, runValues(3));
    const QString atlasPath = write(*dir, QStringLiteral("atlas.nii"), atlas, atlasValues());
    // The unchanged pair must be read without error first. Otherwise a fault in the fixtures could
    // pass for the effect of the header change.
    QVERIFY(readRegionTimeCourses(boldPath, atlasPath, labels123(*dir)).ok());
    const QString changed = image == QLatin1String("bold") ? boldPath : atlasPath;
    change(changed);

    const core::Result<RegionTimeCourses> read = readRegionTimeCourses(boldPath, atlasPath, labels123(*dir));
    QVERIFY(!read.ok());
    QCOMPARE(read.error().file, changed);
    QVERIFY2(read.error().reason.contains(reason), qPrintable(read.error().toString()));
}

// Grids that a NaN places nowhere are never one grid.
void TestNiftiReader::gridDistanceWithoutNumbers()
{
    ImageGrid a;
    a.size = {4, 3, 2};
    a.sformCode = 1;
    a.sform = {{{2, 0, 0, -3}, {0, 2, 0, -2}, {0, 0, 2, -1}}};
    ImageGrid b = a;
    QCOMPARE(a.distanceTo(b), 0.0);
    b.sform[0][3] = Nan;
    // If the distance is NaN, each ordered comparison with it is false. The negated form holds for
    // NaN as well as for a large distance, while a plain "greater than" would fail for NaN.
    QVERIFY(!(a.distanceTo(b) <= GridTolerance));
}

void TestNiftiReader::repetitionTime_data()
{
    QTest::addColumn<QByteArray>("sidecar"); // empty: none
    QTest::addColumn<double>("pixdim");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("seconds");     // -1: an error
    QTest::addColumn<QString>("message");    // the warning or the error

    // A disagreement is no error: the sidecar's 0.8 s is used, and the warning names the 2 s of
    // the header.
    QTest::newRow("sidecar wins, with a word") << QByteArray("{\"RepetitionTime\": 0.8}") << 2.0 << int(NIFTI_UNITS_SEC) << 0.8 << "pixdim[4] gives a repetition time of 2 s, but RepetitionTime of";
    QTest::newRow("sidecar and float32 pixdim agree") << QByteArray("{\"RepetitionTime\": 2.1}") << 2.1 << int(NIFTI_UNITS_SEC) << 2.1 << "";
    // The header's 720 ms must be converted to 0.72 s before the two are compared, or they would
    // seem to differ.
    QTest::newRow("sidecar and pixdim in ms agree") << QByteArray("{\"RepetitionTime\": 0.72}") << 720.0 << int(NIFTI_UNITS_MSEC) << 0.72 << "";
    // Stored as float32 2.0999999046: taken to the microsecond.
    QTest::newRow("float32 pixdim, no sidecar") << QByteArray() << 2.1 << int(NIFTI_UNITS_SEC) << 2.1 << "";
    QTest::newRow("sidecar without the key") << QByteArray("{\"TaskName\": \"rest\"}") << 2.0 << int(NIFTI_UNITS_SEC) << 2.0 << "";
    QTest::newRow("pixdim in ms") << QByteArray() << 1500.0 << int(NIFTI_UNITS_MSEC) << 1.5 << "";
    QTest::newRow("pixdim in us") << QByteArray() << 720000.0 << int(NIFTI_UNITS_USEC) << 0.72 << "";
    QTest::newRow("pixdim without unit") << QByteArray() << 2.5 << int(NIFTI_UNITS_UNKNOWN) << 2.5 << "pixdim[4] (2.5) has no time unit; it is taken as seconds";
    QTest::newRow("none") << QByteArray() << 0.0 << int(NIFTI_UNITS_SEC) << -1.0 << "gives no repetition time: pixdim[4] is 0 and there is no RepetitionTime in";
    // A sidecar that exists but cannot be used is an error even though pixdim holds a usable 2 s.
    // Only a missing sidecar or a missing key lets the header's value be taken.
    QTest::newRow("sidecar not JSON") << QByteArray("{RepetitionTime: 2}") << 2.0 << int(NIFTI_UNITS_SEC) << -1.0 << "not valid JSON";
    QTest::newRow("sidecar TR not positive") << QByteArray("{\"RepetitionTime\": -2}") << 2.0 << int(NIFTI_UNITS_SEC) << -1.0 << "RepetitionTime must be a positive number of seconds";
}

void TestNiftiReader::repetitionTime()
{
    QFETCH(QByteArray, sidecar);
    QFETCH(double, pixdim);
    QFETCH(int, unit);
    QFETCH(double, seconds);
    QFETCH(QString, message);

    NiftiImageLayout layout = runLayout(2);
    layout.timeStep = pixdim;
    layout.timeUnit = unit;
    // The sidecar below has the same name with .json in place of .nii.gz, which is how it is found
    // from the path of the run.
    const QString bold = write(*dir, QStringLiteral("sub-01_task-rest_bold.nii.gz"), layout, runValues(2));
    if (!sidecar.isEmpty())
        writeText(*dir, QStringLiteral("sub-01_task-rest_bold.json"), sidecar);
    core::Result<std::unique_ptr<NiftiReader>> run = NiftiReader::open(bold);
    QVERIFY(run.ok());
    const core::Result<RepetitionTime> tr = runRepetitionTime(bold, run.value()->header());
    if (seconds < 0) {
        QVERIFY(!tr.ok());
        QVERIFY2(tr.error().reason.contains(message), qPrintable(tr.error().toString()));
        return;
    }
    QVERIFY2(tr.ok(), qPrintable(tr.error().toString()));
    // QCOMPARE allows doubles a relative difference of only about 1e-12. The float32 value
    // 2.0999999046 is off by about 5e-8 and would fail without the rounding to microseconds.
    QCOMPARE(tr.value().seconds, seconds);
    // Warnings must be present exactly when the row expects a message, so an unexpected warning
    // fails the test too.
    QCOMPARE(tr.value().warnings.isEmpty(), message.isEmpty());
    if (!message.isEmpty())
        QVERIFY(tr.value().warnings.at(0).reason.contains(message));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestNiftiReader)
#include "tst_nifti_reader.moc"

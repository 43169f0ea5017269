// The host's readers against valid files and a table of malformed ones.

#include "corvana/formats.h"

#include <QtTest>

#include <cstring>

using namespace corvana;

namespace {

// Writes the low byte first at offset, whatever the byte order of the machine: 1025 becomes 01 04.
// Both bytes must lie inside the array.
void putU16(QByteArray &b, int offset, quint16 v)
{
    b[offset] = char(v & 0xff);
    b[offset + 1] = char(v >> 8);
}

// Low byte first as well. The value is copied into an unsigned integer so that the shifts work on
// plain bits: -2 becomes fe ff ff ff.
void putI32(QByteArray &b, int offset, qint32 v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((u >> (8 * i)) & 0xff);
}

// Stores the bits of the float unchanged, NaN included, through the integer writer: 1500 becomes
// 00 80 bb 44.
void putF32(QByteArray &b, int offset, float f)
{
    qint32 i;
    std::memcpy(&i, &f, 4);
    putI32(b, offset, i);
}

// 2 volumes, resolution 2, box x 0-4, y 2-4, z 10-12: 2 x 1 x 1 voxels.
VtcData smallVtc(VtcDataType type, const QString &protocol = QString())
{
    VtcData v;
    v.dataType = type;
    v.volumes = 2;
    v.resolution = 2;
    v.xFirst = 0;
    v.xEnd = 4;
    v.yFirst = 2;
    v.yEnd = 4;
    v.zFirst = 10;
    v.zEnd = 12;
    v.repetitionTime = 1500.0f;
    v.linkedProtocol = protocol;
    // Two voxels times two volumes make four values, which take 8 bytes as int16 and 16 as float.
    // They include a negative number, one too large for a single byte and a fraction that int16
    // has to round.
    v.values = {1.0f, -2.0f, 300.0f, 4.5f};
    return v;
}

const char *validVoi =
    "# regions for a test\n"
    "format: corvana-regions 1\n"
    "space: tal\n"
    "voxel size: 1 1 1.5\n"
    "regions: 2\n"
    "\n"
    "region: L-M1\n"
    "colour: 255 0 0\n"
    "voxels: 2\n"
    "130 97 60\n"
    "-4 +5 0\n"
    "region: Empty\n"
    "voxels: 0\n";

const char *validPrt =
    "format: corvana-protocol 1\n"
    "experiment: Demo run\n"
    "time unit: volumes\n"
    "conditions: 2\n"
    "condition: Rest\n"
    "colour: 200 200 200\n"
    "intervals: 2\n"
    "1 20\n"
    "41 60\n"
    "condition: Motor\n"
    "intervals: 1\n"
    "21 40\n";

// Returns a copy with every occurrence of from replaced, so from should be unique in the text. The
// assertion, active in debug builds, stops a row from silently testing the unchanged text after
// the text was edited.
QByteArray replaced(const QByteArray &text, const char *from, const char *to)
{
    QByteArray b(text);
    Q_ASSERT(b.contains(from));
    return b.replace(QByteArray(from), QByteArray(to));
}

} // namespace

// For each format a table pairs file contents with the expected error, null for a valid file, and
// one test runs the table through the reader. The tests ending in Values or Contents check what
// was read, and the last pair cuts valid files short at every length.
class TestCorvanaFormats : public QObject
{
    Q_OBJECT

private slots:
    void vmr_data();
    void vmr();
    void vtc_data();
    void vtc();
    void vtcValues();
    void voi_data();
    void voi();
    void voiContents();
    void prt_data();
    void prt();
    void prtContents();
    void everyPrefixIsSafe_data();
    void everyPrefixIsSafe();
};

void TestCorvanaFormats::vmr_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: valid

    // The intensities are optional, so these 12 bytes alone are a valid file.
    const QByteArray header = vmrBytes(2, 3, 4);
    // 2 x 3 x 4 voxels need 24 intensities of one byte each.
    const QByteArray full = vmrBytes(2, 3, 4, QByteArray(24, '\x7f'));
    QTest::newRow("header only") << header << QString();
    QTest::newRow("with intensities") << full << QString();
    QTest::newRow("largest dimension") << vmrBytes(1024, 1, 1) << QString();
    QTest::newRow("empty file") << QByteArray() << "byte 0: the file ends inside the 12-byte header";
    // The error position is where the data stops, here after 11 bytes.
    QTest::newRow("short header") << header.left(11) << "byte 11: the file ends inside the 12-byte header";
    QByteArray magic = header;
    magic[3] = 'X';
    QTest::newRow("bad magic") << magic << "byte 0: the magic is not \"CVMR\"";
    QByteArray version = header;
    putU16(version, 4, 2);
    QTest::newRow("version 2") << version << "byte 4: format version 2, expected 1";
    // vmrBytes() writes the dimensions it is given without a range check, which makes it usable
    // for building bad files too.
    QTest::newRow("dimension x 0") << vmrBytes(0, 3, 4) << "byte 6: dimension x is 0";
    QTest::newRow("dimension y 1025") << vmrBytes(2, 1025, 4) << "byte 8: dimension y is 1025";
    // The largest 16-bit value shows that the field is read as unsigned; a signed read would
    // report -1.
    QTest::newRow("dimension z 65535") << vmrBytes(2, 3, 65535) << "byte 10: dimension z is 65535";
    QTest::newRow("one intensity short") << full.left(full.size() - 1) << "byte 12: 23 bytes of intensities, expected 0 or 24";
    QTest::newRow("one intensity extra") << full + 'x' << "byte 12: 25 bytes of intensities, expected 0 or 24";
}

void TestCorvanaFormats::vmr()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    VmrVolume volume;
    // An impossible value, there to show whether a failed read changes the caller's volume.
    volume.dimX = -7;
    core::Error why;
    const bool ok = readVmr(bytes, QStringLiteral("/d/a.vmr"), volume, &why);
    QCOMPARE(ok, error.isEmpty());
    if (ok) {
        QVERIFY(volume.dimX > 0 && volume.dimY > 0 && volume.dimZ > 0);
        // Holds for both kinds of valid file: 0 + 12 bytes without intensities and 24 + 12 with
        // them.
        QCOMPARE(qint64(volume.intensities.size()) + 12, qint64(bytes.size()));
    } else {
        // Only the start has to match, so the rows may leave out the end of a long message.
        QVERIFY2(why.toString().startsWith(QStringLiteral("/d/a.vmr: ") + error), qPrintable(why.toString()));
        QCOMPARE(volume.dimX, -7); // untouched
    }
}

void TestCorvanaFormats::vtc_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    // A 46-byte header and 8 bytes of values, with no protocol name between them.
    const QByteArray good = vtcBytes(smallVtc(VtcDataType::Int16));
    const QByteArray linked = vtcBytes(smallVtc(VtcDataType::Float32, QStringLiteral("task.prt")));
    QTest::newRow("int16") << good << QString();
    QTest::newRow("float with protocol") << linked << QString();
    QTest::newRow("short header") << good.left(45) << "byte 45: the file ends inside the 46-byte header";
    // Gives a copy of the good file with one field overwritten. The flag u16 selects the two-byte
    // fields, since four bytes written there would spill into the next field and could cause a
    // different error.
    auto changed = [&](int offset, qint32 v, bool u16 = false) {
        QByteArray b = good;
        if (u16)
            putU16(b, offset, quint16(v));
        else
            putI32(b, offset, v);
        return b;
    };
    QByteArray magic = good;
    magic[0] = 'c';
    QTest::newRow("bad magic") << magic << "byte 0: the magic is not \"CVTC\"";
    QTest::newRow("version 0") << changed(4, 0, true) << "byte 4: format version 0";
    QTest::newRow("data type 3") << changed(6, 3, true) << "byte 6: data type 3";
    QTest::newRow("no volumes") << changed(8, 0) << "byte 8: number of volumes 0";
    // One above the limit; the huge box below uses 100000, which passes this check.
    QTest::newRow("too many volumes") << changed(8, 100001) << "byte 8: number of volumes 100001";
    QTest::newRow("resolution 0") << changed(12, 0) << "byte 12: resolution 0";
    QTest::newRow("resolution 9") << changed(12, 9) << "byte 12: resolution 9";
    QTest::newRow("negative x first") << changed(16, -2) << "byte 16: x first is -2";
    // x first is 0, so an end of 0 leaves an empty box, which is refused as well.
    QTest::newRow("x end before first") << changed(20, 0) << "byte 20: x end is 0";
    QTest::newRow("y box not divisible") << changed(28, 5) << "byte 28: y end - y first = 3 is not divisible by the resolution 2";
    // 1026 - 10 = 1016 is divisible by the resolution 2, so only the upper limit of 1024 can
    // reject this value.
    QTest::newRow("z end beyond 1024") << changed(36, 1026) << "byte 36: z end is 1026";
    QByteArray tr = good;
    putF32(tr, 40, 0.0f);
    QTest::newRow("zero TR") << tr << "byte 40: repetition time 0 ms";
    // NaN is neither above nor below any number, so a plain test for "zero or less" would let it
    // through. The expected text leaves out how the value is printed.
    putF32(tr, 40, std::numeric_limits<float>::quiet_NaN());
    QTest::newRow("NaN TR") << tr << "byte 40: repetition time";
    QTest::newRow("name past the end") << changed(44, 2000, true) << "byte 46: the linked protocol name of 2000 bytes runs past the end of the file";
    QByteArray badName = linked;
    // The name starts at byte 46. 0xC3 opens a two-byte UTF-8 character, but the letter after it
    // is no continuation byte.
    badName[47] = char(0xC3);
    QTest::newRow("name not UTF-8") << badName << "byte 46: the linked protocol name is not valid UTF-8 text";
    QByteArray zeroInName = linked;
    zeroInName[47] = '\0';
    QTest::newRow("zero byte in name") << zeroInName << "byte 46: the linked protocol name is not valid UTF-8 text";
    QTest::newRow("one value byte short") << good.left(good.size() - 1) << "byte 46: 7 bytes of values, expected 8";
    // Unlike a VMR file, a VTC file with a header alone is not valid.
    QTest::newRow("values missing") << good.left(46) << "byte 46: 0 bytes of values, expected 8";
    // The name task.prt takes bytes 46 to 53, so the values start at 54: 16 expected bytes and the
    // two extra ones make 18.
    QTest::newRow("extra bytes") << linked + "xy" << "byte 54: 18 bytes of values, expected 16";
    // A box far larger than the file: the size check must not overflow.
    QByteArray huge = changed(8, 100000);
    putI32(huge, 12, 1);
    putI32(huge, 20, 1024);
    putI32(huge, 24, 0);
    putI32(huge, 28, 1024);
    putI32(huge, 32, 0);
    putI32(huge, 36, 1024);
    QTest::newRow("huge box") << huge << "bytes of values, expected";
}

void TestCorvanaFormats::vtc()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    VtcData vtc;
    // A marker that no row's file contains; it has to survive a failed read.
    vtc.volumes = 77;
    core::Error why;
    const bool ok = readVtc(bytes, QStringLiteral("f.vtc"), vtc, &why);
    QCOMPARE(ok, error.isEmpty());
    if (ok) {
        QCOMPARE(vtc.volumes, 2);
    } else {
        QVERIFY2(why.toString().startsWith(QStringLiteral("f.vtc: ")), qPrintable(why.toString()));
        // The text is searched for anywhere after the file name, because the row "huge box" gives
        // only the middle of its message.
        QVERIFY2(why.toString().contains(error), qPrintable(why.toString()));
        QCOMPARE(vtc.volumes, 77);
    }
}

void TestCorvanaFormats::vtcValues()
{
    VtcData read;
    QVERIFY(readVtc(vtcBytes(smallVtc(VtcDataType::Int16)), QStringLiteral("i.vtc"), read));
    QCOMPARE(read.dataType, VtcDataType::Int16);
    QCOMPARE(read.resolution, 2);
    QCOMPARE(read.sizeX(), 2);
    QCOMPARE(read.sizeY(), 1);
    QCOMPARE(read.sizeZ(), 1);
    QCOMPARE(read.zEnd, 12);
    QCOMPARE(read.repetitionTime, 1500.0f);
    // 4.5 is stored rounded in an int16 file, and held as int16 only.
    QCOMPARE(read.intValues, (std::vector<qint16>{1, -2, 300, 5}));
    QVERIFY(read.values.empty());

    // The name has 9 characters but 10 bytes in UTF-8. If its length were written in characters,
    // the values would be read one byte too early.
    QVERIFY(readVtc(vtcBytes(smallVtc(VtcDataType::Float32, QStringLiteral("sub/ü.prt"))),
                    QStringLiteral("f.vtc"), read));
    QCOMPARE(read.dataType, VtcDataType::Float32);
    QCOMPARE(read.linkedProtocol, QStringLiteral("sub/ü.prt"));
    QCOMPARE(read.values, (std::vector<float>{1.0f, -2.0f, 300.0f, 4.5f}));
    // The same object held int16 values from the first read, so this also shows that a new read
    // clears the other vector.
    QVERIFY(read.intValues.empty());
}

void TestCorvanaFormats::voi_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("valid") << QByteArray(validVoi) << QString();
    // Windows line ends must neither change the values nor disturb the line count.
    QTest::newRow("valid with CRLF") << QByteArray(validVoi).replace("\n", "\r\n") << QString();
    QTest::newRow("valid without final newline") << QByteArray(validVoi).chopped(1) << QString();
    QTest::newRow("empty file") << QByteArray() << "line 1: the file ends; expected \"format: corvana-regions 1\"";
    QTest::newRow("protocol format") << replaced(validVoi, "corvana-regions 1", "corvana-protocol 1")
                                     << "line 2: format \"corvana-protocol 1\", expected \"corvana-regions 1\"";
    QTest::newRow("unknown space") << replaced(validVoi, "space: tal", "space: mni") << "line 3: space \"mni\"";
    QTest::newRow("key in capitals") << replaced(validVoi, "space: tal", "Space: tal")
                                     << "line 3: expected \"space: native, acpc or tal\", found \"Space: tal\"";
    QTest::newRow("two voxel sizes") << replaced(validVoi, "1 1 1.5", "1 1") << "line 4: a voxel size is three positive numbers";
    QTest::newRow("zero voxel size") << replaced(validVoi, "1 1 1.5", "1 0 1") << "line 4: a voxel size";
    QTest::newRow("voxel size not a number") << replaced(validVoi, "1 1 1.5", "1 1 1e") << "line 4: a voxel size";
    QTest::newRow("negative region count") << replaced(validVoi, "regions: 2", "regions: -1") << "line 5: \"regions\" must be a whole number";
    // The number does not fit in 32 bits and must be refused rather than cut down to a smaller
    // count.
    QTest::newRow("region count too large") << replaced(validVoi, "regions: 2", "regions: 99999999999") << "line 5: \"regions\" must be a whole number";
    QTest::newRow("more regions than given") << replaced(validVoi, "regions: 2", "regions: 3")
                                             << "line 14: the file ends; expected \"region: NAME\"";
    // Reading stops after the announced number of regions, and the next line with content is then
    // an error instead of being ignored.
    QTest::newRow("fewer regions than given") << replaced(validVoi, "regions: 2", "regions: 1")
                                              << "line 12: unexpected line after the last region: \"region: Empty\"";
    QTest::newRow("region without name") << replaced(validVoi, "region: L-M1", "region:") << "line 7: the region has no name";
    QTest::newRow("colour out of range") << replaced(validVoi, "255 0 0", "256 0 0") << "line 8: a colour is three whole numbers from 0 to 255";
    QTest::newRow("misspelt voxels") << replaced(validVoi, "voxels: 2", "voxel: 2")
                                     << "line 9: expected \"voxels: N\", found \"voxel: 2\"";
    // The count decides how many lines are taken as voxels, so the next region's heading is read
    // as the missing third voxel and reported there.
    QTest::newRow("more voxels than lines") << replaced(validVoi, "voxels: 2", "voxels: 3")
                                            << "line 12: expected three whole numbers \"C0 C1 C2\" (voxel 3 of 3 of region \"L-M1\"), found \"region: Empty\"";
    QTest::newRow("voxel count at the end") << replaced(validVoi, "voxels: 0", "voxels: 1")
                                            << "line 14: the file ends; expected voxel 1 of 1 of region \"Empty\"";
    QTest::newRow("two coordinates") << replaced(validVoi, "130 97 60", "130 97") << "line 10: expected three whole numbers";
    QTest::newRow("fractional coordinate") << replaced(validVoi, "130 97 60", "130 97.5 60") << "line 10: expected three whole numbers";
    QTest::newRow("hexadecimal coordinate") << replaced(validVoi, "130 97 60", "0x82 97 60") << "line 10: expected three whole numbers";
    // The byte 0xff occurs nowhere in valid UTF-8.
    QTest::newRow("invalid UTF-8") << replaced(validVoi, "L-M1", "L-\xff") << "line 7: not valid UTF-8 text";
    // The length is given because a C string would end at the zero. A zero byte is legal UTF-8,
    // yet the reader refuses it with the same message.
    QTest::newRow("zero byte") << QByteArray(validVoi).replace("Empty", QByteArray("Em\0ty", 5)) << "line 12: not valid UTF-8 text";
}

void TestCorvanaFormats::voi()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    VoiSet set;
    // Differs from the sizes in the text, so that a partly filled set would show after an error.
    set.voxelSize = {{9.0f, 9.0f, 9.0f}};
    core::Error why;
    const bool ok = readVoi(bytes, QStringLiteral("r.voi"), set, &why);
    QCOMPARE(ok, error.isEmpty());
    if (ok) {
        QCOMPARE(set.regions.size(), 2);
    } else {
        QVERIFY2(why.toString().startsWith(QStringLiteral("r.voi: ") + error), qPrintable(why.toString()));
        QCOMPARE(set.voxelSize[0], 9.0f);
    }
}

void TestCorvanaFormats::voiContents()
{
    VoiSet set;
    QVERIFY(readVoi(QByteArray(validVoi), QStringLiteral("r.voi"), set));
    QCOMPARE(set.space, VoiSpace::Tal);
    QCOMPARE(set.voxelSize[2], 1.5f);
    QCOMPARE(set.regions.at(0).name, QStringLiteral("L-M1"));
    QVERIFY(set.regions.at(0).colour.set);
    QCOMPARE(set.regions.at(0).colour.red, 255);
    QCOMPARE(set.regions.at(0).voxels.size(), size_t(2));
    // The text has "+5": a plus sign is accepted and dropped.
    QCOMPARE(set.regions.at(0).voxels[1], (std::array<int, 3>{{-4, 5, 0}}));
    QCOMPARE(set.regions.at(1).name, QStringLiteral("Empty"));
    QVERIFY(set.regions.at(1).voxels.empty());

    // What the writer produces reads back the same.
    VoiSet again;
    // voiText() and readVoi() have to agree on the layout, so a change to one of them needs the
    // same change in the other.
    QVERIFY(readVoi(voiText(set), QStringLiteral("w.voi"), again));
    QCOMPARE(again.regions.size(), 2);
    QCOMPARE(again.voxelSize[2], 1.5f);
    QCOMPARE(again.regions.at(0).voxels, set.regions.at(0).voxels);
    QCOMPARE(again.regions.at(0).colour.red, 255);
}

void TestCorvanaFormats::prt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("valid") << QByteArray(validPrt) << QString();
    // Times in milliseconds start at 0 while volumes start at 1; the row "volume 0" has the same
    // interval and must fail.
    QTest::newRow("valid in ms from 0") << replaced(replaced(validPrt, "volumes", "ms"), "1 20", "0 20") << QString();
    QTest::newRow("single-volume event") << replaced(validPrt, "21 40", "21 21") << QString();
    QTest::newRow("empty experiment name") << replaced(validPrt, "experiment: Demo run", "experiment:") << QString();
    QTest::newRow("only comments") << QByteArray("# nothing\n\n# here\n") << "line 4: the file ends; expected \"format: corvana-protocol 1\"";
    QTest::newRow("missing experiment") << replaced(validPrt, "experiment: Demo run\n", "")
                                        << "line 2: expected \"experiment: NAME\", found \"time unit: volumes\"";
    QTest::newRow("unknown time unit") << replaced(validPrt, "time unit: volumes", "time unit: seconds") << "line 3: time unit \"seconds\"";
    QTest::newRow("conditions not a number") << replaced(validPrt, "conditions: 2", "conditions: two") << "line 4: \"conditions\" must be a whole number";
    // The space after the colon does not count as a name.
    QTest::newRow("condition without name") << replaced(validPrt, "condition: Motor", "condition: ") << "line 10: the condition has no name";
    QTest::newRow("colour with two values") << replaced(validPrt, "200 200 200", "200 200") << "line 6: a colour is three whole numbers";
    QTest::newRow("interval count missing") << replaced(validPrt, "intervals: 1\n", "")
                                            << "line 11: expected \"colour: R G B\" or \"intervals: N\", found \"21 40\"";
    // As with the voxels, the count claims the next line, so the error falls on the following
    // condition's heading.
    QTest::newRow("fewer interval lines") << replaced(validPrt, "intervals: 2", "intervals: 3")
                                          << "line 10: expected two whole numbers \"FIRST LAST\" (interval 3 of 3 of condition \"Rest\"), found \"condition: Motor\"";
    QTest::newRow("interval with one bound") << replaced(validPrt, "41 60", "41") << "line 9: expected two whole numbers";
    QTest::newRow("interval ends before it starts") << replaced(validPrt, "41 60", "60 41") << "line 9: interval 60 41: expected 1 <= first <= last";
    QTest::newRow("volume 0") << replaced(validPrt, "1 20", "0 20") << "line 8: interval 0 20: expected 1 <= first <= last";
    QTest::newRow("negative ms") << replaced(replaced(validPrt, "volumes", "ms"), "1 20", "-5 20") << "line 8: interval -5 20: expected 0 <= first <= last";
    QTest::newRow("trailing line") << QByteArray(validPrt) + "61 80\n" << "line 13: unexpected line after the last condition: \"61 80\"";
    QTest::newRow("more conditions than given") << replaced(validPrt, "conditions: 2", "conditions: 5")
                                                << "line 13: the file ends; expected \"condition: NAME\"";
    // The two bytes begin a three-byte character that never ends. They stand in a comment, so
    // comment lines are checked for valid text too.
    QTest::newRow("truncated UTF-8 at the end") << QByteArray(validPrt) + "# \xe2\x82" << "line 13: not valid UTF-8 text";
}

void TestCorvanaFormats::prt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    ProtocolData protocol;
    // Must still be there after an error: a reader fills the caller's object only when the whole
    // file is good.
    protocol.experiment = QStringLiteral("before");
    core::Error why;
    const bool ok = readPrt(bytes, QStringLiteral("p.prt"), protocol, &why);
    QCOMPARE(ok, error.isEmpty());
    if (ok) {
        QCOMPARE(protocol.conditions.size(), 2);
    } else {
        QVERIFY2(why.toString().startsWith(QStringLiteral("p.prt: ") + error), qPrintable(why.toString()));
        QCOMPARE(protocol.experiment, QStringLiteral("before"));
    }
}

void TestCorvanaFormats::prtContents()
{
    ProtocolData protocol;
    QVERIFY(readPrt(QByteArray(validPrt), QStringLiteral("p.prt"), protocol));
    QCOMPARE(protocol.experiment, QStringLiteral("Demo run"));
    QCOMPARE(protocol.timeUnit, TimeUnit::Volumes);
    QCOMPARE(protocol.conditions.at(0).name, QStringLiteral("Rest"));
    QCOMPARE(protocol.conditions.at(0).starts, (std::vector<int>{1, 41}));
    QCOMPARE(protocol.conditions.at(0).ends, (std::vector<int>{20, 60}));
    QVERIFY(protocol.conditions.at(0).colour.set);
    // A condition without a colour line is marked as such and does not inherit the colour of the
    // one before it.
    QVERIFY(!protocol.conditions.at(1).colour.set);

    ProtocolData again;
    // Writes the protocol and reads it back, so prtText() and readPrt() are tested against each
    // other.
    QVERIFY(readPrt(prtText(protocol), QStringLiteral("w.prt"), again));
    QCOMPARE(again.experiment, protocol.experiment);
    QCOMPARE(again.conditions.at(1).starts, (std::vector<int>{21}));
    QCOMPARE(again.conditions.at(1).ends, (std::vector<int>{40}));
}

// Every cut-off prefix of a valid file fails cleanly (ASan watches the reads).
void TestCorvanaFormats::everyPrefixIsSafe_data()
{
    // kind selects the reader: 0 and 1 are the binary formats, 2 and 3 the text formats, an order
    // that the checks on offset and line rely on.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("vmr") << 0 << vmrBytes(2, 2, 2, QByteArray(8, 'a'));
    QTest::newRow("vtc") << 1 << vtcBytes(smallVtc(VtcDataType::Float32, QStringLiteral("a.prt")));
    QTest::newRow("voi") << 2 << QByteArray(validVoi);
    QTest::newRow("prt") << 3 << QByteArray(validPrt);
}

void TestCorvanaFormats::everyPrefixIsSafe()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    // The complete file is left out: n stops one byte before the end.
    for (int n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so that a read past the end is caught.
        const QByteArray prefix(bytes.constData(), n);
        core::Error why;
        bool ok = false;
        if (kind == 0) {
            VmrVolume v;
            ok = readVmr(prefix, QStringLiteral("x"), v, &why);
            // The one valid prefix is the bare header, since intensities may be missing altogether
            // but not in part.
            QCOMPARE(ok, n == 12);
        } else if (kind == 1) {
            VtcData v;
            ok = readVtc(prefix, QStringLiteral("x"), v, &why);
            // The size of the values has to match exactly, so no prefix can be valid.
            QVERIFY(!ok);
        } else if (kind == 2) {
            VoiSet v;
            // The result is not fixed here, because a text that lacks only its final newline is
            // still valid.
            ok = readVoi(prefix, QStringLiteral("x"), v, &why);
        } else {
            ProtocolData v;
            ok = readPrt(prefix, QStringLiteral("x"), v, &why);
        }
        if (!ok) {
            QVERIFY2(why.toString().startsWith(QStringLiteral("x: ")), qPrintable(why.toString()));
            // The place is a value of its own: a byte in a binary file, a line in a text file.
            QCOMPARE(why.file, QStringLiteral("x"));
            // An error gives one kind of place only: a byte offset, which may be 0, for binary
            // files, or a line number from 1 for text files. The unused offset is negative and the
            // unused line is not positive.
            QCOMPARE(why.offset >= 0, kind < 2);
            QCOMPARE(why.line > 0, kind >= 2);
        }
    }
}

QTEST_GUILESS_MAIN(TestCorvanaFormats)
#include "tst_corvana_formats.moc"

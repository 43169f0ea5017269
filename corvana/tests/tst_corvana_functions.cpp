// The host functions' effects and the bytes of the records they fill.

#include "corvana/host.h"
#include "corvana/hostfunctions.h"
#include "corvana/writers.h"

#include "plugin/hostabi/hostfunctionnames.inc"

#include <QtTest>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

using namespace corvana;

namespace {

// Copies the four bytes out, because a record is a plain byte buffer and a cast pointer could
// break the alignment and aliasing rules. The bytes are taken in the machine's own order, and
// offset + 4 must not pass the end of the record.
qint32 intAt(const QByteArray &record, int offset)
{
    qint32 v;
    std::memcpy(&v, record.constData() + offset, 4);
    return v;
}

// Same copy as intAt, for the float fields.
float floatAt(const QByteArray &record, int offset)
{
    float v;
    std::memcpy(&v, record.constData() + offset, 4);
    return v;
}

// Reads an address that the host stored in the record. The array it points to belongs to the host;
// the record holds only the pointer.
const void *pointerAt(const QByteArray &record, int offset)
{
    const void *p;
    std::memcpy(&p, record.constData() + offset, sizeof p);
    return p;
}

// Every byte outside the listed [offset, offset + length) ranges is zero.
bool zeroOutside(const QByteArray &record, std::initializer_list<std::pair<int, int>> used)
{
    for (int i = 0; i < record.size(); ++i) {
        bool inside = false;
        // Ranges may touch or overlap, since one match is enough. For {{4, 4}, {20, 32}} the bytes
        // 4 to 7 and 20 to 51 are exempt. With an empty list the whole record must be zero.
        for (const auto &range : used)
            inside = inside || (i >= range.first && i < range.first + range.second);
        if (!inside && record.at(i) != '\0')
            return false;
    }
    return true;
}

// A record buffer filled with a pattern, so that untouched bytes show.
QByteArray dirty(int size)
{
    // The fill byte is not zero, so a host function that leaves part of the record alone is caught
    // by zeroOutside.
    return QByteArray(size, '\xAB');
}

// A small time course whose ends are exclusive: at resolution 2 the box has (6 - 2) / 2 = 2, (2 -
// 0) / 2 = 1 and (8 - 4) / 2 = 2 voxels. The first five values test rounding and both int16
// limits; the rest are plain numbers that survive either data type.
VtcData sampleVtc(VtcDataType type, const QString &protocol = QString())
{
    VtcData v;
    v.dataType = type;
    v.volumes = 3;
    v.resolution = 2;
    v.xFirst = 2;
    v.xEnd = 6;
    v.yFirst = 0;
    v.yEnd = 2;
    v.zFirst = 4;
    v.zEnd = 8;
    v.linkedProtocol = protocol;
    // 3 volumes x 2 x 1 x 2 voxels.
    v.values = {0.4f, 1.6f, -2.5f, 40000.0f, -40000.0f, 7, 8, 9, 10, 11, 12, 13};
    return v;
}

// Three conditions with two intervals, one and none, so that the tests meet an empty interval list
// too. Starts and ends are parallel lists: Rest covers 1 to 10 and 11 to 20.
ProtocolData sampleProtocol()
{
    ProtocolData p;
    p.experiment = QStringLiteral("Test run");
    p.timeUnit = TimeUnit::Volumes;
    p.conditions = {{QStringLiteral("Rest"), {}, {1, 11}, {10, 20}},
                    {QStringLiteral("Cue"), {}, {5}, {5}},
                    {QStringLiteral("Nothing"), {}, {}, {}}};
    return p;
}

// Bytes this process has read through read() so far (Linux).
qint64 bytesReadSoFar()
{
    // The kernel's counter rchar includes reads served from the page cache, so a file that was
    // just written still counts. The result is -1 when the counter cannot be had.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        // The prefix is six characters long, hence mid(6); trimmed() drops the blank before the
        // number.
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

// Tests of the exported host functions, which act on the single Host of the process. init resets
// that host before each test and each data row, while the temporary folder lives as long as the
// test object. Files from earlier tests therefore remain, and a test that reuses a name overwrites
// them.
class TestCorvanaFunctions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void version();
    void withoutDocuments();
    void documents();
    void mainHeaderRecord();
    void longPathIsTruncated();
    void headerOnlyVolume();
    void linkVtc_data();
    void linkVtc();
    void linkVtcWithProtocol();
    void failedLinksKeepState_data();
    void failedLinksKeepState();
    void filesThatAreNotRegular_data();
    void filesThatAreNotRegular();
    void declaredSizeCheckedBeforeReading_data();
    void declaredSizeCheckedBeforeReading();
    void vois();
    void failedVoiLoadKeepsRegions();
    void reloadsOnlyUnchangedFilesFromMemory();
    void protocol();
    void failedProtocolLoadKeepsProtocol();
    void logAndMessages();
    void unavailableFunctions();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes a volume with a known pattern and returns its path. The intensities count up from 0
    // and start again after 250, so a voxel's value tells its index: voxel 104 holds 104.
    QString vmr(const QString &name, int x = 8, int y = 4, int z = 10)
    {
        const QString p = path(name);
        QByteArray intensities(x * y * z, '\0');
        for (int i = 0; i < intensities.size(); ++i)
            intensities[i] = char(i % 251);
        // The check macros of QTest return without a value and cannot be used in a function that
        // returns a string, so a failed write ends the program.
        if (!writeVmr(p, x, y, z, intensities))
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }

    QTemporaryDir dir;
};

// The host outlives the single test, so documents, links and log lines of one test would otherwise
// show up in the next.
void TestCorvanaFunctions::init()
{
    Host::instance().reset();
}

void TestCorvanaFunctions::version()
{
    int major = -1, minor = -1, patch = -1;
    QCOMPARE(hxGetVersionOfCorvanaHX(&major, &minor, &patch), 1);
    // Tuples compare part by part from the left, so 2.10.0 or 3.0.0 passes as well; the default
    // only has to reach 2.8.0.
    QVERIFY(std::make_tuple(major, minor, patch) >= std::make_tuple(2, 8, 0));
    Host::instance().setVersion(2, 7, 9);
    QCOMPARE(hxGetVersionOfCorvanaHX(&major, &minor, &patch), 1);
    QCOMPARE(std::make_tuple(major, minor, patch), std::make_tuple(2, 7, 9));
}

// With an empty workspace every call that needs a document or loaded data must answer 0 or null,
// and none may fail in a harder way.
void TestCorvanaFunctions::withoutDocuments()
{
    int x = 5, y = 5, z = 5;
    QCOMPARE(hxGetCurrentVMR(&x, &y, &z), nullptr);
    QCOMPARE(hxGetNumberOfDocsInWorkspace(), 0);
    QCOMPARE(hxGetDocumentType(0), 0);
    // The comparison holds for a null pointer as well as for an empty string, since QByteArray
    // treats both as empty.
    QCOMPARE(QByteArray(hxGetDocumentTypeName(0)), QByteArray());
    QCOMPARE(hxSetAsCurrentDocument(0), 0);
    QCOMPARE(hxGetIDOfCurrentDocument(), 0);
    QByteArray header = dirty(VmrMainHeaderSize);
    QCOMPARE(hxGetMainHeaderOfCurrentVMR(header.data()), 0);
    QCOMPARE(hxLinkVTCToCurrentVMR(path(QStringLiteral("none.vtc")).toUtf8().constData(), 1), 0);
    QByteArray vtcHeader = dirty(VtcHeaderSize);
    QCOMPARE(hxGetHeaderOfVTCOfCurrentVMR(vtcHeader.data()), 0);
    QCOMPARE(hxGetVTCIntDataOfCurrentVMR(), nullptr);
    QCOMPARE(hxGetVTCFloatDataOfCurrentVMR(), nullptr);
    QByteArray voiHeader = dirty(VoiSetHeaderSize);
    QCOMPARE(hxGetVOIs(voiHeader.data()), 0);
    QByteArray protocolHeader = dirty(ProtocolHeaderSize);
    QCOMPARE(hxGetProtocol(protocolHeader.data()), 0);
}

// Opens two volumes and follows which one is current through opening, switching, closing and
// failed opening.
void TestCorvanaFunctions::documents()
{
    Host &host = Host::instance();
    QVERIFY(host.openDocument(vmr(QStringLiteral("a.vmr"))));
    QVERIFY(host.openDocument(vmr(QStringLiteral("b.vmr"), 3, 5, 7)));
    QCOMPARE(hxGetNumberOfDocsInWorkspace(), 2);
    QCOMPARE(hxGetDocumentType(1), VmrDocumentType);
    // With two documents the indices are 0 and 1, so 2 and -1 are the nearest values outside.
    QCOMPARE(hxGetDocumentType(2), 0);
    QCOMPARE(hxGetDocumentType(-1), 0);
    QCOMPARE(QByteArray(hxGetDocumentTypeName(0)), QByteArray("VMR"));

    // The document opened last is current.
    int x = 0, y = 0, z = 0;
    const unsigned char *data = hxGetCurrentVMR(&x, &y, &z);
    QVERIFY(data);
    QCOMPARE(std::make_tuple(x, y, z), std::make_tuple(3, 5, 7));
    // The volume has 3 x 5 x 7 = 105 voxels. Index 104 is the last one, so the data must have been
    // read to its end.
    QCOMPARE(int(data[104]), 104);
    QCOMPARE(hxGetIDOfCurrentDocument(), FirstDocumentId + 1);

    // The call takes an index or an identifier: 0 selects the first document by index, and
    // FirstDocumentId + 1 below selects the second by identifier.
    QVERIFY(hxSetAsCurrentDocument(0));
    QCOMPARE(hxGetIDOfCurrentDocument(), FirstDocumentId);
    hxGetCurrentVMR(&x, &y, &z);
    QCOMPARE(std::make_tuple(x, y, z), std::make_tuple(8, 4, 10));
    QVERIFY(hxSetAsCurrentDocument(FirstDocumentId + 1));
    QCOMPARE(host.currentDocumentIndex(), 1);
    // Neither an index nor an identifier: nothing changes.
    QVERIFY(!hxSetAsCurrentDocument(2));
    QVERIFY(!hxSetAsCurrentDocument(FirstDocumentId + 2));
    QVERIFY(!hxSetAsCurrentDocument(-1));
    QCOMPARE(host.currentDocumentIndex(), 1);

    // Identifiers are never reused.
    host.closeAllDocuments();
    QCOMPARE(hxGetNumberOfDocsInWorkspace(), 0);
    QVERIFY(host.openDocument(vmr(QStringLiteral("a.vmr"))));
    // The two closed documents had the first two identifiers, so the same file opened again gets
    // the third.
    QCOMPARE(hxGetIDOfCurrentDocument(), FirstDocumentId + 2);

    // A file that is not a volume opens nothing.
    QString error;
    // Four bytes are too few for the header, and the message must name the position where the file
    // ended.
    QVERIFY(writeBytes(path(QStringLiteral("bad.vmr")), "CVMR"));
    QVERIFY(!host.openDocument(path(QStringLiteral("bad.vmr")), &error));
    QVERIFY2(error.contains(QStringLiteral("bad.vmr: byte 4: the file ends inside")), qPrintable(error));
    // The caller's error text and the log line must be the same apart from the prefix.
    QCOMPARE(host.logLines().last(), QStringLiteral("Host> ") + error);
    QVERIFY(!host.openDocument(path(QStringLiteral("missing.vmr")), &error));
    QVERIFY(error.contains(QStringLiteral("missing.vmr: no such file")));
    // Only the reopened a.vmr counts; the two failed attempts added no document.
    QCOMPARE(host.documentCount(), 1);
}

void TestCorvanaFunctions::mainHeaderRecord()
{
    const QString p = vmr(QStringLiteral("head.vmr"));
    QVERIFY(Host::instance().openDocument(p));
    QByteArray header = dirty(VmrMainHeaderSize);
    QCOMPARE(hxGetMainHeaderOfCurrentVMR(header.data()), 1);
    // The record carries the absolute path in UTF-8 from byte 0.
    const QByteArray expected = QFileInfo(p).absoluteFilePath().toUtf8();
    // Building the QByteArray from the pointer stops at the first zero byte, so this also checks
    // that the text is terminated.
    QCOMPARE(QByteArray(header.constData()), expected);
    QVERIFY(zeroOutside(header, {{0, expected.size()}}));
}

void TestCorvanaFunctions::longPathIsTruncated()
{
    // A folder name of multi-byte characters, so that the cut falls inside one.
    const QString folder = dir.filePath(QString(60, QChar(0x00E9)) + QLatin1Char('/') + QString(60, QChar(0x00E9)));
    QVERIFY(QDir().mkpath(folder));
    const QString p = folder + QStringLiteral("/volume.vmr");
    QVERIFY(writeVmr(p, 2, 2, 2));
    QVERIFY(p.toUtf8().size() > 255);
    QVERIFY(Host::instance().openDocument(p));
    QByteArray header = dirty(VmrMainHeaderSize);
    QCOMPARE(hxGetMainHeaderOfCurrentVMR(header.data()), 1);
    const QByteArray text(header.constData());
    QVERIFY(text.size() <= 255);
    // Cutting at 255 bytes may leave half of a two-byte character. Dropping that half costs one
    // byte, so 254 is the shortest result allowed.
    QVERIFY(text.size() >= 254);
    QVERIFY(QFileInfo(p).absoluteFilePath().toUtf8().startsWith(text));
    // An incomplete character would decode to the replacement character and come back as other
    // bytes, so only a whole text survives this round trip.
    QCOMPARE(QString::fromUtf8(text).toUtf8(), text); // no character cut in half
    QVERIFY(zeroOutside(header, {{0, text.size()}}));
}

// A volume written without intensities must still open, give its dimensions and have data that is
// not null.
void TestCorvanaFunctions::headerOnlyVolume()
{
    QVERIFY(writeVmr(path(QStringLiteral("h.vmr")), 256, 256, 128));
    QVERIFY(Host::instance().openDocument(path(QStringLiteral("h.vmr"))));
    int x = 0, y = 0, z = 0;
    QVERIFY(hxGetCurrentVMR(&x, &y, &z));
    QCOMPARE(std::make_tuple(x, y, z), std::make_tuple(256, 256, 128));
}

void TestCorvanaFunctions::linkVtc_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("int16") << int(VtcDataType::Int16);
    QTest::newRow("float") << int(VtcDataType::Float32);
}

// Links a time course without a protocol and checks the header record field by field, then the
// values through both accessors. Each accessor must work for either stored type, converting where
// the type differs.
void TestCorvanaFunctions::linkVtc()
{
    QFETCH(int, type);
    QVERIFY(Host::instance().openDocument(vmr(QStringLiteral("a.vmr"))));
    const VtcData plan = sampleVtc(VtcDataType(type));
    QVERIFY(writeVtc(path(QStringLiteral("f.vtc")), plan));
    QCOMPARE(hxLinkVTCToCurrentVMR(path(QStringLiteral("f.vtc")).toUtf8().constData(), 1), 1);

    QByteArray header = dirty(VtcHeaderSize);
    QCOMPARE(hxGetHeaderOfVTCOfCurrentVMR(header.data()), 1);
    // The volumes are at 4, the box from 20 to 43 as first and end for x, y and z, the resolution
    // at 44 and the data type at 48.
    QCOMPARE(intAt(header, 4), 3);
    QCOMPARE(intAt(header, 20), 2);
    QCOMPARE(intAt(header, 24), 6);
    QCOMPARE(intAt(header, 28), 0);
    QCOMPARE(intAt(header, 32), 2);
    QCOMPARE(intAt(header, 36), 4);
    QCOMPARE(intAt(header, 40), 8);
    QCOMPARE(intAt(header, 44), 2);
    QCOMPARE(intAt(header, 48), type);
    QCOMPARE(intAt(header, 320), 0);
    // The two ranges are bytes 4 to 7 and 20 to 51. Everything else must be cleared, the protocol
    // fields from 320 on included.
    QVERIFY(zeroOutside(header, {{4, 4}, {20, 32}}));

    const float *floats = hxGetVTCFloatDataOfCurrentVMR();
    const short *ints = hxGetVTCIntDataOfCurrentVMR();
    QVERIFY(floats && ints);
    if (VtcDataType(type) == VtcDataType::Float32) {
        QCOMPARE(floats[0], 0.4f);
        QCOMPARE(floats[2], -2.5f);
        QCOMPARE(floats[3], 40000.0f);
        // Float data as int16: rounded and clamped.
        QCOMPARE(ints[0], short(0));
        QCOMPARE(ints[1], short(2));
        // A half is rounded away from zero, so -2.5 gives -3.
        QCOMPARE(ints[2], short(-3));
        QCOMPARE(ints[3], short(32767));
        QCOMPARE(ints[4], short(-32768));
    } else {
        // Here the rounding and clamping took place when the file was written. The float accessor
        // can only return what was stored: 1.6 comes back as 2 and -40000 as -32768.
        QCOMPARE(ints[1], short(2));
        QCOMPARE(ints[3], short(32767));
        QCOMPARE(floats[1], 2.0f);
        QCOMPARE(floats[4], -32768.0f);
    }
    // The twelfth and last value shows that the whole array was read and converted.
    QCOMPARE(ints[11], short(13));
    QCOMPARE(floats[11], 13.0f);
}

void TestCorvanaFunctions::linkVtcWithProtocol()
{
    Host &host = Host::instance();
    QVERIFY(host.openDocument(vmr(QStringLiteral("a.vmr"))));
    // The folder sub does not exist yet; writeBytes makes it.
    QVERIFY(writePrt(path(QStringLiteral("sub/task.prt")), sampleProtocol()));
    QVERIFY(writeVtc(path(QStringLiteral("sub/f.vtc")), sampleVtc(VtcDataType::Int16, QStringLiteral("task.prt"))));
    QVERIFY(hxLinkVTCToCurrentVMR(path(QStringLiteral("sub/f.vtc")).toUtf8().constData(), 1));

    QByteArray header = dirty(VtcHeaderSize);
    QVERIFY(hxGetHeaderOfVTCOfCurrentVMR(header.data()));
    // The field at 320 is 1 when a protocol is linked, and its name follows at 324.
    QCOMPARE(intAt(header, 320), 1);
    // The name as the VTC gives it; the host resolved it against the VTC's folder.
    const QByteArray expected("task.prt");
    QCOMPARE(Host::instance().currentVtcProtocolPath(), QFileInfo(path(QStringLiteral("sub/task.prt"))).absoluteFilePath());
    QCOMPARE(QByteArray(header.constData() + 324), expected);
    QVERIFY(zeroOutside(header, {{4, 4}, {20, 32}, {320, 4}, {324, expected.size()}}));

    // Linking made the protocol current.
    QByteArray protocolHeader = dirty(ProtocolHeaderSize);
    QVERIFY(hxGetProtocol(protocolHeader.data()));
    // The three conditions of sampleProtocol show that it is the linked file that was loaded.
    QCOMPARE(intAt(protocolHeader, 0), 3);

    // The other document has no VTC; switching back finds the linked one.
    QVERIFY(host.openDocument(vmr(QStringLiteral("b.vmr"))));
    // The document opened last is current, so the calls must answer for b.vmr and not fall back to
    // the link of a.vmr.
    QVERIFY(!hxGetHeaderOfVTCOfCurrentVMR(header.data()));
    QVERIFY(!hxGetVTCFloatDataOfCurrentVMR());
    QVERIFY(hxSetAsCurrentDocument(0));
    QVERIFY(hxGetHeaderOfVTCOfCurrentVMR(header.data()));
}

// Each row gives a file name, its bytes and the message expected. An empty byte array means that
// the file is not written at all.
void TestCorvanaFunctions::failedLinksKeepState_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    // The values grow with the box: 4 x 1 x 2 voxels in 3 volumes make 24. The file is then
    // consistent in itself, and only the fit to the volume can fail.
    VtcData tooLarge = sampleVtc(VtcDataType::Int16);
    tooLarge.xFirst = 4;
    tooLarge.xEnd = 12; // beyond the VMR's 8 voxels along x
    tooLarge.values.resize(24);
    QTest::newRow("box beyond the volume") << "large.vtc" << vtcBytes(tooLarge)
                                           << "large.vtc: the box x 4-12, y 0-2, z 4-8 does not fit the current VMR of 8 x 4 x 10";
    // The values start at byte 46, so a cut at 60 leaves 14 bytes of them, while 12 floats need
    // 48.
    QTest::newRow("truncated") << "cut.vtc" << vtcBytes(sampleVtc(VtcDataType::Float32)).left(60)
                               << "cut.vtc: byte 46: 14 bytes of values, expected 48";
    QTest::newRow("missing protocol") << "lost.vtc" << vtcBytes(sampleVtc(VtcDataType::Int16, QStringLiteral("gone.prt")))
                                      << "lost.vtc: byte 46: the linked protocol gone.prt could not be loaded";
    QTest::newRow("missing file") << "never.vtc" << QByteArray() << "never.vtc: no such file";
}

// Links a good time course with a protocol first, then tries the bad one. The failure must be
// logged and must leave the earlier link, its data and its protocol in place.
void TestCorvanaFunctions::failedLinksKeepState()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    Host &host = Host::instance();
    QVERIFY(host.openDocument(vmr(QStringLiteral("a.vmr"))));
    QVERIFY(writePrt(path(QStringLiteral("first.prt")), sampleProtocol()));
    QVERIFY(writeVtc(path(QStringLiteral("good.vtc")), sampleVtc(VtcDataType::Int16, QStringLiteral("first.prt"))));
    QVERIFY(hxLinkVTCToCurrentVMR(path(QStringLiteral("good.vtc")).toUtf8().constData(), 1));
    const float *before = hxGetVTCFloatDataOfCurrentVMR();

    if (!bytes.isEmpty())
        QVERIFY(writeBytes(path(file), bytes));
    // An emptied log makes sure that the last line comes from the failed link below.
    host.clearLog();
    QCOMPARE(hxLinkVTCToCurrentVMR(path(file).toUtf8().constData(), 1), 0);
    QVERIFY2(host.logLines().last().startsWith(QStringLiteral("Host> ")), qPrintable(host.logLines().last()));
    QVERIFY2(host.logLines().last().contains(error), qPrintable(host.logLines().last()));

    // The pointers are compared, not the values: a plug-in may still hold the earlier address, so
    // the data must stay where it was.
    QCOMPARE(hxGetVTCFloatDataOfCurrentVMR(), before);
    QCOMPARE(host.currentVtcPath(), QFileInfo(path(QStringLiteral("good.vtc"))).absoluteFilePath());
    QVERIFY(host.currentProtocol());
}

// FIFO and DEVICE are only marks; the test replaces them with the path of a node it makes.
void TestCorvanaFunctions::filesThatAreNotRegular_data()
{
    QTest::addColumn<QString>("kind");   // which host call opens it
    QTest::addColumn<QString>("target"); // a named pipe or a zero device, both made by the test

    QTest::newRow("VTC's linked protocol is a FIFO") << "linked" << "FIFO";
    QTest::newRow("VTC's linked protocol is a zero device") << "linked" << "DEVICE";
    QTest::newRow("VTC is a FIFO") << "vtc" << "FIFO";
    QTest::newRow("VOI is a zero device") << "voi" << "DEVICE";
    QTest::newRow("PRT is a FIFO") << "prt" << "FIFO";
    QTest::newRow("VMR is a FIFO") << "vmr" << "FIFO";
}

// A pipe would block the host forever and a device would stream into memory;
// both are refused at once, naming the file.
void TestCorvanaFunctions::filesThatAreNotRegular()
{
    QFETCH(QString, kind);
    QFETCH(QString, target);
    Host &host = Host::instance();
    if (target == QLatin1String("FIFO")) {
        // The name includes the kind because the folder is shared by all rows and mkfifo fails on
        // a path that exists.
        target = path(QStringLiteral("pipe-%1").arg(kind));
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (target == QLatin1String("DEVICE")) {
        // The numbers of the zero device, as a node of the test's own folder.
        target = path(QStringLiteral("zero-%1").arg(kind));
        // Linux lets only a process with the right to make device nodes do this, so the device
        // rows depend on how the tests are run.
        QCOMPARE(::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0600, makedev(1, 5)), 0);
    }
    QVERIFY(host.openDocument(vmr(QStringLiteral("a.vmr"))));
    host.clearLog();
    // Starts as true so that only a refusal from the host can satisfy the check below.
    bool ok = true;
    if (kind == QLatin1String("linked")) {
        // The node's absolute path is stored as the linked protocol, so the host meets it only
        // while it follows the link of a regular VTC.
        QVERIFY(writeVtc(path(QStringLiteral("links.vtc")), sampleVtc(VtcDataType::Int16, target)));
        ok = hxLinkVTCToCurrentVMR(path(QStringLiteral("links.vtc")).toUtf8().constData(), 1);
    } else if (kind == QLatin1String("vtc")) {
        ok = hxLinkVTCToCurrentVMR(target.toUtf8().constData(), 1);
    } else if (kind == QLatin1String("voi")) {
        ok = hxLoadVOIs(target.toUtf8().constData());
    } else if (kind == QLatin1String("prt")) {
        ok = hxLoadProtocol(target.toUtf8().constData());
    } else {
        ok = host.openDocument(target);
    }
    QVERIFY(!ok);
    const QString expected = QStringLiteral("Host> %1: not a regular file").arg(target);
    // The whole log is searched, because a failed linked protocol can be followed by a line about
    // the VTC itself.
    bool found = false;
    for (const QString &line : host.logLines())
        found = found || line.startsWith(expected);
    QVERIFY2(found, qPrintable(host.logLines().join(QLatin1Char('\n'))));
}

void TestCorvanaFunctions::declaredSizeCheckedBeforeReading_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("VTC") << "vtc";
    QTest::newRow("VMR") << "vmr";
}

// A small header at the front of a huge file: the size the header declares is
// compared with the file's before the rest is read. The file is sparse, so it
// costs no disk space.
void TestCorvanaFunctions::declaredSizeCheckedBeforeReading()
{
    QFETCH(QString, kind);
    Host &host = Host::instance();
    QVERIFY(host.openDocument(vmr(QStringLiteral("a.vmr"))));
    const QString file = path(QStringLiteral("huge.") + kind);
    // Twelve int16 values take 24 bytes and the volume has 64 intensities; these are the sizes the
    // messages below must name.
    VtcData small = sampleVtc(VtcDataType::Int16);
    QVERIFY(kind == QLatin1String("vtc") ? writeVtc(file, small) : writeVmr(file, 4, 4, 4, QByteArray(64, 'x')));
    // 2 to the power of 30 is 1 GiB. The shift is done in 64 bits.
    const qint64 hugeSize = qint64(1) << 30;
    // Growing a file with truncate adds a hole that reads as zeros, and the small header at the
    // front stays as it was.
    QCOMPARE(::truncate(QFile::encodeName(file).constData(), hugeSize), 0);

    // Taken after the files are written and directly before the call, so the difference holds
    // little besides the host's own reading.
    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    host.clearLog();
    const bool ok = kind == QLatin1String("vtc") ? bool(hxLinkVTCToCurrentVMR(file.toUtf8().constData(), 1))
                                                 : host.openDocument(file);
    const qint64 read = bytesReadSoFar() - before;
    QVERIFY(!ok);
    QVERIFY2(host.logLines().last().contains(kind == QLatin1String("vtc") ? QStringLiteral("bytes of values, expected 24")
                                                                          : QStringLiteral("bytes of intensities, expected 0 or 64")),
             qPrintable(host.logLines().last()));
    // One MiB leaves room for the header and for reading the counter itself, yet lies far below
    // the 1 GiB that reading the whole file would add.
    QVERIFY2(read < 1024 * 1024, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
}

// Loads three regions, an ordinary one, one without voxels and one with an overlong name, and
// checks the header and the record of each.
void TestCorvanaFunctions::vois()
{
    VoiSet set;
    set.space = VoiSpace::Acpc;
    set.voxelSize = {{1.0f, 1.0f, 1.5f}};
    VoiRegion a;
    a.name = QStringLiteral("L-M1");
    a.voxels = {{{100, 90, 80}}, {{-1, 2, -3}}};
    VoiRegion empty;
    empty.name = QStringLiteral("Empty");
    VoiRegion longName;
    longName.name = QString(300, QLatin1Char('n'));
    longName.voxels = {{{1, 2, 3}}};
    set.regions = {a, empty, longName};
    QVERIFY(writeVoi(path(QStringLiteral("r.voi")), set));
    QCOMPARE(hxLoadVOIs(path(QStringLiteral("r.voi")).toUtf8().constData()), 1);

    QByteArray header = dirty(VoiSetHeaderSize);
    QCOMPARE(hxGetVOIs(header.data()), 1);
    QCOMPARE(intAt(header, 0), 3);
    // The code 2 stands for the Acpc space, and the three voxel sizes follow as floats from 280.
    QCOMPARE(intAt(header, 272), 2);
    QCOMPARE(floatAt(header, 280), 1.0f);
    QCOMPARE(floatAt(header, 284), 1.0f);
    QCOMPARE(floatAt(header, 288), 1.5f);
    QVERIFY(zeroOutside(header, {{0, 4}, {272, 4}, {280, 12}}));

    QByteArray record = dirty(VoiRecordSize);
    const int *voxels = hxGetVOI(0, record.data());
    QVERIFY(voxels);
    QCOMPARE(intAt(record, 0), 2);
    QCOMPARE(QByteArray(record.constData() + 4), QByteArray("L-M1"));
    QVERIFY(zeroOutside(record, {{0, 4}, {4, 4}}));
    // The voxels lie one after the other as x, y, z, so two voxels make six ints. Negative
    // coordinates must come through unchanged.
    QCOMPARE(std::vector<int>(voxels, voxels + 6), (std::vector<int>{100, 90, 80, -1, 2, -3}));

    // A region without voxels still answers, with a count of 0.
    record = dirty(VoiRecordSize);
    // The pointer must not be null although there is nothing to read, since null is the answer to
    // an index out of range.
    QVERIFY(hxGetVOI(1, record.data()));
    QCOMPARE(intAt(record, 0), 0);
    QCOMPARE(QByteArray(record.constData() + 4), QByteArray("Empty"));

    record = dirty(VoiRecordSize);
    QVERIFY(hxGetVOI(2, record.data()));
    // The name field starts at 4 and keeps 255 of the 300 characters; the next byte, 259, must be
    // the terminating zero.
    QCOMPARE(QByteArray(record.constData() + 4), QByteArray(255, 'n'));
    QVERIFY(zeroOutside(record, {{0, 4}, {4, 255}}));

    record = dirty(VoiRecordSize);
    QCOMPARE(hxGetVOI(3, record.data()), nullptr);
    // A failed call clears the record too, so a caller that ignores the result finds a count of 0
    // and no old bytes.
    QVERIFY(zeroOutside(record, {}));
    QCOMPARE(hxGetVOI(-1, record.data()), nullptr);
}

void TestCorvanaFunctions::failedVoiLoadKeepsRegions()
{
    VoiRegion a;
    a.name = QStringLiteral("A");
    a.voxels = {{{1, 2, 3}}};
    QVERIFY(writeVoi(path(QStringLiteral("good.voi")), QVector<VoiRegion>{a}));
    QVERIFY(hxLoadVOIs(path(QStringLiteral("good.voi")).toUtf8().constData()));
    // The record may be null when only the voxels are wanted.
    const int *before = hxGetVOI(0, nullptr);

    QVERIFY(writeBytes(path(QStringLiteral("bad.voi")), "format: corvana-regions 1\nspace: tal\nvoxel size: 1 1 1\nregions: 1\nregion: B\nvoxels: 2\n1 2 3\n"));
    Host::instance().clearLog();
    QCOMPARE(hxLoadVOIs(path(QStringLiteral("bad.voi")).toUtf8().constData()), 0);
    // The whole log is compared, so one failure must give exactly one line.
    QCOMPARE(Host::instance().logLines(),
             QStringList{QStringLiteral("Host> %1: line 8: the file ends; expected voxel 2 of 2 of region \"B\"")
                             .arg(path(QStringLiteral("bad.voi")))});
    QCOMPARE(hxLoadVOIs(nullptr), 0);
    // The same address as before shows that the failed loads neither replaced nor moved the
    // regions.
    QCOMPARE(hxGetVOI(0, nullptr), before);
    QCOMPARE(Host::instance().currentVois()->regions.at(0).name, QStringLiteral("A"));
}

// Loading the same region file or VTC again keeps what was read, but only
// while the file is unchanged: a rewritten file is read anew.
void TestCorvanaFunctions::reloadsOnlyUnchangedFilesFromMemory()
{
    Host &host = Host::instance();
    VoiRegion region;
    region.name = QStringLiteral("A");
    region.voxels = {{{1, 2, 3}}};
    const QString voi = path(QStringLiteral("again.voi"));
    QVERIFY(writeVoi(voi, QVector<VoiRegion>{region}));
    QVERIFY(hxLoadVOIs(voi.toUtf8().constData()));
    const VoiSet *first = host.currentVois();
    QVERIFY(hxLoadVOIs(voi.toUtf8().constData()));
    // An equal pointer means that the set was kept and not read again.
    QCOMPARE(host.currentVois(), first);
    region.name = QStringLiteral("B"); // same size, new content
    // The file has the same length as before, so a comparison of sizes alone would miss the
    // change.
    QVERIFY(writeVoi(voi, QVector<VoiRegion>{region}));
    QVERIFY(hxLoadVOIs(voi.toUtf8().constData()));
    QCOMPARE(host.currentVois()->regions.at(0).name, QStringLiteral("B"));

    QVERIFY(host.openDocument(vmr(QStringLiteral("a.vmr"))));
    const QString vtc = path(QStringLiteral("again.vtc"));
    VtcData data = sampleVtc(VtcDataType::Int16);
    QVERIFY(writeVtc(vtc, data));
    QVERIFY(hxLinkVTCToCurrentVMR(vtc.toUtf8().constData(), 1));
    const short *values = hxGetVTCIntDataOfCurrentVMR();
    QVERIFY(hxLinkVTCToCurrentVMR(vtc.toUtf8().constData(), 1));
    QCOMPARE(hxGetVTCIntDataOfCurrentVMR(), values);
    // The second value changes from 1.6, stored as 2, to 99. An int16 file takes two bytes for
    // either, so again the size stays the same.
    data.values[1] = 99.0f;
    QVERIFY(writeVtc(vtc, data));
    QVERIFY(hxLinkVTCToCurrentVMR(vtc.toUtf8().constData(), 1));
    QCOMPARE(hxGetVTCIntDataOfCurrentVMR()[1], short(99));
}

// Checks the protocol header, then the record of each condition, and last the code for the other
// time unit.
void TestCorvanaFunctions::protocol()
{
    QVERIFY(writePrt(path(QStringLiteral("p.prt")), sampleProtocol()));
    QCOMPARE(hxLoadProtocol(path(QStringLiteral("p.prt")).toUtf8().constData()), 1);

    QByteArray header = dirty(ProtocolHeaderSize);
    QCOMPARE(hxGetProtocol(header.data()), 1);
    QCOMPARE(intAt(header, 0), 3);
    QCOMPARE(QByteArray(header.constData() + 265), QByteArray("Test run"));
    // The time unit is at 568, and 1 stands for volumes.
    QCOMPARE(intAt(header, 568), 1);
    QVERIFY(zeroOutside(header, {{0, 4}, {265, 8}, {568, 4}}));

    QByteArray record = dirty(ConditionRecordSize);
    QCOMPARE(hxGetProtocolCondition(0, record.data()), 1);
    QCOMPARE(QByteArray(record.constData()), QByteArray("Rest"));
    QCOMPARE(intAt(record, 256), 2);
    // The record does not contain the intervals but two pointers, to the starts at 264 and to the
    // ends at 272.
    const int *starts = static_cast<const int *>(pointerAt(record, 264));
    const int *ends = static_cast<const int *>(pointerAt(record, 272));
    QVERIFY(starts && ends);
    QCOMPARE(std::make_pair(starts[0], ends[0]), std::make_pair(1, 10));
    QCOMPARE(std::make_pair(starts[1], ends[1]), std::make_pair(11, 20));
    // The range of 16 bytes at 264 covers both pointers at 8 bytes each, so these offsets hold for
    // a 64-bit build.
    QVERIFY(zeroOutside(record, {{0, 4}, {256, 4}, {264, 16}}));

    QCOMPARE(hxGetProtocolCondition(1, record.data()), 1);
    QCOMPARE(intAt(record, 256), 1);
    QCOMPARE(static_cast<const int *>(pointerAt(record, 264))[0], 5);

    QCOMPARE(hxGetProtocolCondition(2, record.data()), 1);
    // A condition without intervals is still a success; the caller learns it from the count and
    // must not read through the pointers.
    QCOMPARE(intAt(record, 256), 0);

    record = dirty(ConditionRecordSize);
    // One index past the last condition gives 0, and the record is cleared as it is for regions.
    QCOMPARE(hxGetProtocolCondition(3, record.data()), 0);
    QVERIFY(zeroOutside(record, {}));

    // In milliseconds the time-resolution code is 2.
    ProtocolData ms = sampleProtocol();
    ms.timeUnit = TimeUnit::Milliseconds;
    QVERIFY(writePrt(path(QStringLiteral("ms.prt")), ms));
    QVERIFY(hxLoadProtocol(path(QStringLiteral("ms.prt")).toUtf8().constData()));
    QVERIFY(hxGetProtocol(header.data()));
    QCOMPARE(intAt(header, 568), 2);
}

void TestCorvanaFunctions::failedProtocolLoadKeepsProtocol()
{
    QVERIFY(writePrt(path(QStringLiteral("p.prt")), sampleProtocol()));
    QVERIFY(hxLoadProtocol(path(QStringLiteral("p.prt")).toUtf8().constData()));
    QVERIFY(writeBytes(path(QStringLiteral("bad.prt")), "format: corvana-protocol 2\n"));
    Host::instance().clearLog();
    QCOMPARE(hxLoadProtocol(path(QStringLiteral("bad.prt")).toUtf8().constData()), 0);
    QVERIFY(Host::instance().logLines().last().contains(QStringLiteral("bad.prt: line 1: format \"corvana-protocol 2\"")));
    QByteArray header(ProtocolHeaderSize, '\0');
    QVERIFY(hxGetProtocol(header.data()));
    // The name of the earlier experiment shows that the protocol loaded first is still the current
    // one.
    QCOMPARE(QByteArray(header.constData() + 265), QByteArray("Test run"));
}

void TestCorvanaFunctions::logAndMessages()
{
    Host &host = Host::instance();
    // The spies must be connected before the calls, since they record only the signals sent from
    // then on.
    QSignalSpy appended(&host, &Host::logAppended);
    QSignalSpy pane(&host, &Host::logPaneRequested);
    QCOMPARE(hxShowLogPane(), 1);
    QCOMPARE(pane.count(), 1);
    QVERIFY(host.logPaneShown());
    // The text is not treated as a format string: the %s and the leading line break must arrive in
    // the log as they are.
    QCOMPARE(hxLogText("\n Starting %s"), 1);
    // Null counts as an empty text and still adds a line, so two lines and two signals are
    // expected.
    QCOMPARE(hxLogText(nullptr), 1);
    QCOMPARE(host.logLines(), (QStringList{QStringLiteral("\n Starting %s"), QString()}));
    QCOMPARE(appended.count(), 2);

    // Not modal: recorded and logged.
    QCOMPARE(hxMessageBox("Careful."), 1);
    QCOMPARE(host.messages(), QStringList{QStringLiteral("Careful.")});
    QCOMPARE(host.logLines().last(), QStringLiteral("Host> Message box: Careful."));

    // Modal: handed to the presenter, which returns once dismissed.
    QStringList shown;
    // The presenter refers to the local list shown, so it must not stay installed after this test.
    host.setMessagePresenter([&shown](const QString &text) { shown.append(text); });
    host.setModalMessages(true);
    host.clearLog();
    QCOMPARE(hxMessageBox("Stop."), 1);
    QCOMPARE(shown, QStringList{QStringLiteral("Stop.")});
    QCOMPARE(host.messages().last(), QStringLiteral("Stop."));
    // A message that was presented is recorded but not logged, unlike the one before.
    QVERIFY(host.logLines().isEmpty());
    // The host outlives this function, and a later message would otherwise be written into a list
    // that is gone.
    host.setMessagePresenter(nullptr);
}

void TestCorvanaFunctions::unavailableFunctions()
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the names are
    // looked up in the copy the test runs with. The handle adds a reference, which dlclose gives
    // back at the end.
    void *module = dlopen("libcorvana_host.so", RTLD_LAZY | RTLD_NOLOAD);
    QVERIFY(module);
// Turns each name of the table into a string and a comma, which makes the table the initialiser of
// the array below.
#define CORVANA_NAME(name) #name,
    const char *names[] = {WEFTMAP_HOST_FUNCTION_NAMES(CORVANA_NAME)};
#undef CORVANA_NAME
    // The total covers the 21 served names and the 129 stubs. A name added to the table changes
    // it.
    QCOMPARE(int(sizeof names / sizeof names[0]), 150);
    for (const char *name : names)
        QVERIFY2(dlsym(module, name), name);

    using Unavailable = intptr_t (*)();
    Host::instance().clearLog();
    // Both names are stubs without parameters that return intptr_t, which is the signature used
    // for the cast.
    auto saveVois = reinterpret_cast<Unavailable>(dlsym(module, "hxSaveVOIs"));
    auto launchIca = reinterpret_cast<Unavailable>(dlsym(module, "hxLaunchICADialog"));
    QCOMPARE(saveVois(), intptr_t(0));
    QCOMPARE(launchIca(), intptr_t(0));
    // Each call must log exactly one line, and the lines must come in the order of the calls.
    QCOMPARE(Host::instance().logLines(),
             (QStringList{QStringLiteral("Host> hxSaveVOIs is not available in this host."),
                          QStringLiteral("Host> hxLaunchICADialog is not available in this host.")}));
    // Served names do not log that.
    Host::instance().clearLog();
    hxGetNumberOfDocsInWorkspace();
    QVERIFY(Host::instance().logLines().isEmpty());
    dlclose(module);
}

QTEST_GUILESS_MAIN(TestCorvanaFunctions)
#include "tst_corvana_functions.moc"

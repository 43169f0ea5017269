// Spoilt host files chosen through the main dialog's file buttons, protocols
// the host accepts but the computation must not trust, and names that do not
// fit the host's 256-byte log lines. The readers' own error texts are tested
// in corvana/tests; here the question is what the plug-in makes of them.

#include "badinputfixture.h"

#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "engine/connectivityobject.h"
#include "results/connectivityobjectui.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTabWidget>

using namespace badinput;

// Drives the plug-in's main dialog as a user would and checks what it keeps, shows and logs when
// host files are spoilt or unusual. A test writes files into its Session folder, adds a row, hands
// the files to the row's buttons through choose(), and then reads the subject, the button texts,
// the message boxes and the host's log. The log belongs to the Host singleton, so tests that judge
// one step clear it just before that step. Tests that go on to computing select a profile by
// subject name, click the compute button and look for result objects among the dialog's direct
// children.
Q_DECLARE_METATYPE(corvana::ProtocolData)

namespace {

// Looked up with QStringList::contains(), so this must equal a whole log entry, unlike the
// hostSays fragments, which may match inside a line.
const QString VtcFailed = QStringLiteral("Plugin> Failed to load VTC file. Please retry.");
const QString VoiFailed = QStringLiteral("Plugin> Could not load VOI file. Please retry.");
// Builds the full box text for exact comparison. The path goes through toNativeSeparators()
// because the expected text shows it in the platform's form, with backslashes on Windows.
QString prtRefused(const QString &path)
{
    return QStringLiteral("The protocol %1 was not loaded: the host could not read it as a protocol (its log says "
                          "where).")
        .arg(QDir::toNativeSeparators(path));
}
const QString VoiUnreadable = QStringLiteral("Unable to read the selected VOI.");

// Returns a changed copy, as bytes comes by value, so the caller's good file stays usable for
// further rows. The four bytes from offset to offset + 3 must already exist in the array.
QByteArray setI32(QByteArray bytes, int offset, qint32 value)
{
    // Lowest byte first: 258 is 0x102 and becomes 02 01 00 00. The cast to quint32 keeps the shift
    // well defined for negative values too.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((quint32(value) >> (8 * i)) & 0xff);
    return bytes;
}

// Writes bytes under name, or makes a folder of that name when bytes is null.
bool place(const Session &s, const QString &name, const QByteArray &bytes)
{
    // The test is for null, not empty: a default QByteArray() makes a folder, while an array that
    // is empty but not null would still be written as a file.
    if (bytes.isNull())
        return QDir().mkpath(s.path(name));
    return corvana::writeBytes(s.path(name), bytes);
}

// Matches a part of a line, so a data row can name just the telling piece of the host's message
// and leave out paths or sizes around it.
bool hasLineContaining(const QStringList &lines, const QString &fragment)
{
    for (const QString &line : lines) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

// Hands back a reference rather than a copy. To compare with an earlier state, a test has to copy
// the values out before the next choose().
Subject &subjectAt(const Session &s, int row)
{
    return qobject_cast<SubjectsModel *>(s.model())->subject(row);
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once for each row of the
// _data slot with the same name. Each run builds its own Session, so files and dialog rows do not
// carry over.
class TestBadInputHostFiles : public QObject
{
    Q_OBJECT

private slots:
    void badVtc_data();
    void badVtc();
    void badVoi_data();
    void badVoi();
    void badPrtKeepsTheProtocol_data();
    void badPrtKeepsTheProtocol();
    void protocolsTheHostAccepts_data();
    void protocolsTheHostAccepts();
    void namesInHostLogLines_data();
    void namesInHostLogLines();
    void nonLatinNamesFromTheHost();
    void dumpFolderVanishesBeforeComputing();
};

void TestBadInputHostFiles::badVtc_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: a folder instead of a file
    // A fragment of the host's own message. It proves that the file was turned down for the
    // intended reason and not for some other fault.
    QTest::addColumn<QString>("hostSays");

    const QByteArray good = corvana::vtcBytes(smallVtc());
    QByteArray magic = good;
    magic[1] = 'X';
    corvana::VtcData wide = smallVtc();
    wide.xEnd = 300; // fits the format, not the 256^3 VMR
    // The value count follows from the box, so the values must grow with it. Otherwise the file
    // would contradict itself and the row would no longer be about the box alone.
    wide.values.resize(size_t(wide.valueCount()));

    // Half the file still holds the whole 46-byte header, so the complaint is about missing
    // values. The next row cuts at 30 bytes, inside the header, and gets another message.
    QTest::newRow("truncated") << good.left(good.size() / 2) << "bytes of values, expected";
    QTest::newRow("header cut short") << good.left(30) << "the file ends inside the 46-byte header";
    // Surplus bytes are an error just as missing ones are: the size must match the header exactly.
    QTest::newRow("oversized") << good + QByteArray(1000, '\0') << "bytes of values, expected";
    QTest::newRow("wrong magic") << magic << "the magic is not \"CVTC\"";
    // Only the count at offset 8 is raised by one. The values stay as they were, so the header
    // promises one volume more than the file holds.
    QTest::newRow("volume count does not match the values") << setI32(good, 8, Volumes + 1)
                                                            << "bytes of values, expected";
    QTest::newRow("box outside the VMR") << corvana::vtcBytes(wide) << "does not fit the current VMR";
    // The VTC itself is well formed, but gone.prt is never written. A dead link makes the host
    // refuse the whole VTC, not just the protocol.
    QTest::newRow("linked protocol missing") << corvana::vtcBytes(smallVtc(QStringLiteral("gone.prt")))
                                             << "the linked protocol gone.prt could not be loaded";
    QTest::newRow("folder instead of a file") << QByteArray() << "is a folder, not a file";
}

// The row takes nothing of the file, so it cannot complete on it; the host's
// log tells what is wrong; a subject loaded before keeps its data.
void TestBadInputHostFiles::badVtc()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, hostSays);

    Session s;
    QVERIFY(s.ready());
    QVERIFY(corvana::writeVtc(s.path("good.vtc"), smallVtc()));
    QVERIFY(corvana::writeVoi(s.path("good.voi"), threeRegions()));
    QVERIFY(place(s, QStringLiteral("bad.vtc"), bytes));

    // A fully loaded row beside the spoilt one, to show that a failed load does not touch other
    // subjects.
    const int first = s.addRow(QStringLiteral("Good"));
    s.choose(first, VtcColumn, s.path("good.vtc"));
    s.choose(first, VoiColumn, s.path("good.voi"));
    QVERIFY(subjectAt(s, first).loaded());
    // Declared as a matrix of its own, so it holds a snapshot to compare with after the failed
    // load.
    const Eigen::MatrixXf before = subjectAt(s, first).seedTimeSeries({});

    const int row = s.addRow(QStringLiteral("Spoilt"));
    // Drops the lines from loading the good row, so that whatever is found below comes from the
    // spoilt file.
    corvana::Host::instance().clearLog();
    s.choose(row, VtcColumn, s.path("bad.vtc"));

    const QStringList log = Session::log();
    QVERIFY2(hasLineContaining(log, hostSays), qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY(log.contains(VtcFailed));
    // A refused VTC is reported in the log alone, whereas a refused VOI or PRT also raises a box.
    QVERIFY(s.boxTexts().isEmpty());
    QVERIFY(!subjectAt(s, row).hasProtocol());
    QVERIFY(subjectAt(s, row).vtcPath().isEmpty());
    QCOMPARE(s.button(row, VtcColumn)->text(), QStringLiteral("select"));
    QCOMPARE(s.button(row, PrtColumn)->text(), QStringLiteral("select"));

    // Without a VTC the host took, the VOI does not complete the row.
    corvana::Host::instance().clearLog();
    // Choosing the second of the two files is what starts loading, as it did for the good row.
    // Here the VTC was refused, so a valid VOI must not start it.
    s.choose(row, VoiColumn, s.path("good.voi"));
    QVERIFY(!Session::log().join(QString()).contains(QStringLiteral("Loading subject data: Spoilt")));
    // The button has to stay usable, so that the user can pick another VTC for the same row.
    QVERIFY(s.button(row, VtcColumn)->isEnabled());
    QVERIFY(!subjectAt(s, row).loaded());
    QVERIFY(subjectAt(s, row).timeSeries().isEmpty());

    QVERIFY(subjectAt(s, first).loaded());
    QCOMPARE(subjectAt(s, first).timeSeries().size(), 3);
    QCOMPARE(subjectAt(s, first).seedTimeSeries({}), before);
}

void TestBadInputHostFiles::badVoi_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("hostSays");

    const QByteArray good = corvana::voiText(threeRegions());
    // Without the final newline, lastIndexOf() finds the break before the last line, and the cut
    // just after it drops that line whole. "a\nb\n" becomes "a\nb", then "a\n". The file thus ends
    // cleanly, one voxel short.
    const QByteArray lastLine = good.left(good.size() - 1);
    QTest::newRow("truncated") << lastLine.left(lastLine.lastIndexOf('\n') + 1)
                               << "the file ends; expected voxel 2 of 2 of region \"R3\"";
    // replace() changes the array in place, so it works on a temporary copy and good stays intact
    // for the rows below.
    QTest::newRow("wrong format line") << QByteArray(good).replace("corvana-regions 1", "corvana-regions 2")
                                       << "format \"corvana-regions 2\", expected";
    QTest::newRow("region count does not match") << QByteArray(good).replace("regions: 3", "regions: 4")
                                                 << "the file ends; expected \"region: NAME\"";
    // The length is given because the bytes contain zeros; without it the array would stop at the
    // first one, after 8 bytes. 0x89 cannot begin a UTF-8 character, hence the expected message.
    QTest::newRow("binary garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << "not valid UTF-8 text";
    QTest::newRow("folder instead of a file") << QByteArray() << "is a folder, not a file";
}

void TestBadInputHostFiles::badVoi()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, hostSays);

    Session s;
    QVERIFY(s.ready());
    QVERIFY(place(s, QStringLiteral("bad.voi"), bytes));
    const int row = s.addRow();
    // No VTC is chosen for this row, so the VOI is judged as soon as it is picked and not only
    // when the row is complete.
    s.choose(row, VoiColumn, s.path("bad.voi"));

    const QStringList log = Session::log();
    QVERIFY2(hasLineContaining(log, hostSays), qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY(log.contains(VoiFailed));
    QVERIFY(subjectAt(s, row).voiPath().isEmpty());
    QCOMPARE(s.button(row, VoiColumn)->text(), QStringLiteral("select"));
    // The box tells a file the host cannot read from one with the wrong voxel size.
    QCOMPARE(s.boxTexts(), QStringList{VoiUnreadable});
}

void TestBadInputHostFiles::badPrtKeepsTheProtocol_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("hostSays");

    const QByteArray good = corvana::prtText(restTask());
    // Cuts right before the second condition's interval count, the very item the reader then asks
    // for. This and the replacements below rely on prtText() writing exactly these characters; a
    // change of its layout would leave the file unspoilt.
    QTest::newRow("truncated") << good.left(good.indexOf("intervals: 1\n11 20"))
                               << "the file ends; expected \"intervals: N\"";
    QTest::newRow("wrong magic") << QByteArray(good).replace("corvana-protocol", "corvana-regions")
                                 << "format \"corvana-regions 1\", expected";
    QTest::newRow("reversed interval") << QByteArray(good).replace("11 20", "20 11")
                                       << "interval 20 11: expected 1 <= first <= last";
    // The first condition now claims two intervals but lists only "1 10", so the reader takes the
    // following line for the second interval and finds no pair of numbers there.
    QTest::newRow("interval count does not match") << QByteArray(good).replace("intervals: 1\n1 10",
                                                                               "intervals: 2\n1 10")
                                                   << "expected two whole numbers";
    QTest::newRow("folder instead of a file") << QByteArray() << "is a folder, not a file";
}

void TestBadInputHostFiles::badPrtKeepsTheProtocol()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, hostSays);

    Session s;
    QVERIFY(s.ready());
    QVERIFY(corvana::writeVtc(s.path("plain.vtc"), smallVtc()));
    QVERIFY(corvana::writePrt(s.path("good.prt"), restTask()));
    QVERIFY(place(s, QStringLiteral("bad.prt"), bytes));
    s.setUseProtocol(true);
    const int row = s.addRow();
    s.choose(row, VtcColumn, s.path("plain.vtc"));
    s.choose(row, PrtColumn, s.path("good.prt"));
    // A copy taken before the bad file is chosen. The names come in order of their first volumes,
    // Rest at 1 and Task at 11.
    const Protocol before = subjectAt(s, row).protocol();
    QCOMPARE(before.startToName.values(), (QList<QString>{"Rest", "Task"}));

    corvana::Host::instance().clearLog();
    s.choose(row, PrtColumn, s.path("bad.prt"));

    QVERIFY2(hasLineContaining(Session::log(), hostSays), qPrintable(Session::log().join(QLatin1Char('\n'))));
    // Compares the whole list of boxes, so it also shows that choosing good.prt raised none.
    QCOMPARE(s.boxTexts(), QStringList{prtRefused(s.path("bad.prt"))});
    // The label is the last folder name plus the file name: for /tmp/x/good.prt it reads
    // x/good.prt. The inner QFileInfo yields the folder, the outer one its last part. The tooltip
    // carries the full path.
    QCOMPARE(s.button(row, PrtColumn)->text(), QFileInfo(QFileInfo(s.path("good.prt")).absolutePath()).fileName()
                                                   + QStringLiteral("/good.prt"));
    QCOMPARE(s.button(row, PrtColumn)->toolTip(), QDir::toNativeSeparators(s.path("good.prt")));
    const Subject &subject = subjectAt(s, row);
    QCOMPARE(subject.prtPath(), QStringLiteral("good.prt"));
    QVERIFY(subject.hasProtocol());
    QCOMPARE(subject.protocol().startToName, before.startToName);
    QCOMPARE(subject.protocol().conditions.value(1).intervals, before.conditions.value(1).intervals);
}

void TestBadInputHostFiles::protocolsTheHostAccepts_data()
{
    QTest::addColumn<corvana::ProtocolData>("protocol");
    // One matrix is expected for each interval, not for each condition.
    QTest::addColumn<int>("matrices"); // 0: refused
    QTest::addColumn<QString>("refusal");

    corvana::ProtocolData overlapping = restTask();
    // Rest covers 1 to 12 and Task 8 to 20, so volumes 8 to 12 belong to both. Two intervals give
    // two matrices.
    overlapping.conditions = {condition(QStringLiteral("Rest"), {1}, {12}),
                              condition(QStringLiteral("Task"), {8}, {20})};
    QTest::newRow("overlapping intervals") << overlapping << 2 << QString();

    corvana::ProtocolData nested = restTask();
    // The lists hold starts and ends pairwise: Task runs from 5 to 6 and from 9 to 9, all within
    // Rest's 1 to 20. One interval plus two makes three matrices.
    nested.conditions = {condition(QStringLiteral("Rest"), {1}, {20}),
                         condition(QStringLiteral("Task"), {5, 9}, {6, 9})};
    QTest::newRow("intervals inside another, one a single volume") << nested << 3 << QString();

    corvana::ProtocolData milliseconds = restTask();
    // The host accepts this unit, but the numbers are held against volumes unconverted: 0 lies
    // below 1 and 9999 above 20, so the run is refused.
    milliseconds.timeUnit = corvana::TimeUnit::Milliseconds;
    milliseconds.conditions = {condition(QStringLiteral("Rest"), {0}, {9999})};
    QTest::newRow("milliseconds taken as volumes") << milliseconds << 0
                                                   << "Protocol interval 0-9999 of condition \"Rest\" lies "
                                                      "outside volumes 1 to 20 of the run. Aborting.";
}

// Overlapping intervals are legal: each interval is computed on its own
// volumes. Bounds the run does not have are refused with a message.
void TestBadInputHostFiles::protocolsTheHostAccepts()
{
    QFETCH(corvana::ProtocolData, protocol);
    QFETCH(int, matrices);
    QFETCH(QString, refusal);

    Session s;
    QVERIFY(s.ready());
    QVERIFY(corvana::writePrt(s.path("task.prt"), protocol));
    // The protocol arrives through the link in the VTC, not through the PRT button, so task.prt
    // has to be in place before the VTC is chosen.
    QVERIFY(corvana::writeVtc(s.path("run.vtc"), smallVtc(QStringLiteral("task.prt"))));
    QVERIFY(corvana::writeVoi(s.path("regions.voi"), threeRegions()));
    s.setUseProtocol(true);
    const int row = s.addRow(QStringLiteral("S"));
    s.choose(row, VtcColumn, s.path("run.vtc"));
    s.choose(row, VoiColumn, s.path("regions.voi"));
    // Holds for the refused protocol as well: loading takes it, and its bounds are only reported
    // once computing starts.
    QVERIFY(subjectAt(s, row).loaded());

    s.selectProfile(QStringLiteral("S"));
    // Baseline, so that only boxes raised by the compute click are judged.
    const int boxesBefore = s.boxTexts().size();
    QTest::mouseClick(s.find<QPushButton>("btn_Compute"), Qt::LeftButton);

    // Read straight after the click without waiting, so the result must already be there when
    // mouseClick() returns. Results are direct children of the dialog.
    const QList<ConnectivityObject *> results =
        s.dialog->findChildren<ConnectivityObject *>(QString(), Qt::FindDirectChildrenOnly);
    if (matrices == 0) {
        QVERIFY(results.isEmpty());
        QCOMPARE(s.boxTexts().mid(boxesBefore), QStringList{refusal});
    } else {
        QCOMPARE(results.size(), 1);
        const QVector<Eigen::MatrixXf> m = results.first()->matrices();
        QCOMPARE(m.size(), matrices);
        // One row for each of the three regions, however few volumes the interval has.
        for (const Eigen::MatrixXf &matrix : m)
            QCOMPARE(matrix.rows(), 3);
        QCOMPARE(s.boxTexts().size(), boxesBefore);
    }
}

void TestBadInputHostFiles::namesInHostLogLines_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("300 Latin letters") << QString(300, QLatin1Char('a'));
    // Two bytes a letter: the 256-byte line ends inside a letter unless cut with care.
    QTest::newRow("300 Cyrillic letters") << QString(300, QChar(0x0416));
    // Three bytes a letter in UTF-8, 900 in all, so a cut can leave one or two stray bytes.
    QTest::newRow("300 CJK letters") << QString(300, QChar(0x8111));
    // Short enough to fit uncut. The name must come through as plain text, with %s and %n not
    // taken as format patterns.
    QTest::newRow("path separators and patterns") << QStringLiteral("../a/b\\c %s %n %%");
}

// A subject name (typed into the table) and a region name (from the VOI file)
// in the lines the plug-in composes for the host's log pane.
void TestBadInputHostFiles::namesInHostLogLines()
{
    QFETCH(QString, name);

    Session s;
    QVERIFY(s.ready());
    corvana::VoiSet set = threeRegions();
    // The outside voxel makes the plug-in log a line with the region's name, while the voxel
    // inside keeps the region usable and the row can load.
    set.regions[1] = region(name, {{102, 50, 20}, {250, 250, 250}}); // one voxel outside the box
    QVERIFY(corvana::writeVtc(s.path("run.vtc"), smallVtc()));
    QVERIFY(corvana::writeVoi(s.path("regions.voi"), set));
    const int row = s.addRow(name);
    s.choose(row, VtcColumn, s.path("run.vtc"));
    s.choose(row, VoiColumn, s.path("regions.voi"));
    QVERIFY(subjectAt(s, row).loaded());
    // Only the log lines may be shortened; the subject keeps its full name.
    QCOMPARE(subjectAt(s, row).name(), name);

    // The line as it would read uncut. A logged line must be a beginning of it, so it may lose
    // text at the end but nowhere else.
    const QString loading = QStringLiteral("\n** Loading subject data: ") + name + QStringLiteral("...");
    const QString leftOut = QStringLiteral("Plugin> VOI ");
    int checked = 0;
    for (const QString &line : Session::log()) {
        const bool isLoading = line.startsWith(QStringLiteral("\n** Loading subject data: "));
        const bool isLeftOut = line.startsWith(leftOut);
        if (!isLoading && !isLeftOut)
            continue;
        ++checked;
        // At most 255 bytes of UTF-8, counted in bytes and not letters. The loading prefix takes
        // 26, which leaves 229: room for 114 Cyrillic letters, with one byte that must stay
        // unused.
        QVERIFY2(line.toUtf8().size() <= 255, qPrintable(QString::number(line.toUtf8().size())));
        // A letter cut in half would decode to the replacement character, so its absence shows
        // that the cut fell between letters.
        QVERIFY2(!line.contains(QChar::ReplacementCharacter), qPrintable(line.right(20)));
        if (isLoading)
            QVERIFY2(loading.startsWith(line), qPrintable(line.right(20)));
        else
            QVERIFY2(line.mid(leftOut.size()).startsWith(name.left(20)), qPrintable(line.left(40)));
    }
    // Without this count the loop would pass even if neither line had been logged.
    QCOMPARE(checked, 2);
}

// The host hands out its texts as UTF-8, as it reads them from the files.
void TestBadInputHostFiles::nonLatinNamesFromTheHost()
{
    // The names are written as escapes, so the test does not depend on the encoding the compiler
    // assumes for this source.
    const QString rest = QStringLiteral("\u041f\u043e\u043a\u043e\u0439");      // Cyrillic
    const QString regionName = QStringLiteral("\u8111\u533a-\u00c4");          // CJK, A umlaut
    const QString prtName = QStringLiteral("\u0394\u03bf\u03ba\u03b9\u03bc\u03ae.prt"); // Greek
    const QString experiment = QStringLiteral("\u5b9f\u9a13 \u00e9");          // CJK, e acute

    Session s;
    QVERIFY(s.ready());
    corvana::ProtocolData protocol = restTask();
    protocol.conditions[0].name = rest;
    protocol.experiment = experiment;
    QVERIFY(corvana::writePrt(s.path(prtName), protocol));
    // The Greek name is used twice, as the file's name on disk and as the link inside the VTC. The
    // host must match the two for the protocol to load.
    QVERIFY(corvana::writeVtc(s.path("run.vtc"), smallVtc(prtName)));
    corvana::VoiSet set = threeRegions();
    set.regions[0].name = regionName;
    QVERIFY(corvana::writeVoi(s.path("regions.voi"), set));
    s.setUseProtocol(true);
    const int row = s.addRow(QStringLiteral("S"));
    s.choose(row, VtcColumn, s.path("run.vtc"));
    s.choose(row, VoiColumn, s.path("regions.voi"));
    Subject &subject = subjectAt(s, row);
    QVERIFY(subject.loaded());
    QCOMPARE(subject.numberOfVois(true), 3);
    QCOMPARE(subject.voiNames().value(0), regionName);
    // The key is the first volume of an interval. Only the first condition was renamed, so volume
    // 11 still gives Task.
    QCOMPARE(subject.protocol().startToName.value(1), rest);
    QCOMPARE(subject.protocol().startToName.value(11), QStringLiteral("Task"));
    QCOMPARE(subject.protocol().name, experiment);
    // For a linked protocol the tooltip shows the link as stored in the VTC, not a full path as
    // after a choice by button.
    QCOMPARE(s.button(row, PrtColumn)->toolTip(), prtName);

    // The names reach the files the results dialog exports.
    s.selectProfile(QStringLiteral("S"));
    QTest::mouseClick(s.find<QPushButton>("btn_Compute"), Qt::LeftButton);
    const QList<ConnectivityObject *> results =
        s.dialog->findChildren<ConnectivityObject *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(results.size(), 1);
    // Declared after s and therefore destroyed before it, so the view is gone before the dialog
    // that owns the result it shows.
    ConnectivityObjectUI view(results.first());
    view.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(4);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(QDir().mkpath(s.path("out")));
    // The answer to the file prompt has to be set before the click that asks for it.
    s.prompts->selectFile(s.path("out/m.csv"));
    QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("btn_exportConnectivityMatrix")), Qt::LeftButton);
    // The chosen m.csv serves as a pattern: each matrix gets its own file, with its index and
    // condition name before the suffix. The full listing also shows that no plain m.csv is
    // written.
    QCOMPARE(QDir(s.path("out")).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("m_0_") + rest + QStringLiteral(".csv"), QStringLiteral("m_1_Task.csv")}));
}

// The dump folder is checked when the dialog opens; if it goes later, the
// result must still be made.
void TestBadInputHostFiles::dumpFolderVanishesBeforeComputing()
{
    Session s("[tessela]\ndump_all=true\ndump_output_dir=%DIR%/dumps\n");
    QVERIFY(QDir().mkpath(s.path("dumps")));
    // The Session's first dialog was set up before the dumps folder existed, so a new one must
    // open for the check to find it. The old dialog is destroyed first, so the two never exist
    // side by side.
    s.dialog.reset();
    s.dialog = std::make_unique<Weftmap>();
    s.dialog->setPlugin(&s.plugin);
    s.dialog->show();
    QVERIFY(s.ready());
    QVERIFY(settings().dumpAll);
    // Dumps go into a dump_ subfolder of the configured folder, which also shows that %DIR% was
    // replaced by the Session's folder.
    QVERIFY(settings().dumpDir.startsWith(s.path("dumps/dump_")));

    QVERIFY(corvana::writeVtc(s.path("run.vtc"), smallVtc()));
    QVERIFY(corvana::writeVoi(s.path("regions.voi"), threeRegions()));
    const int row = s.addRow(QStringLiteral("S"));
    s.choose(row, VtcColumn, s.path("run.vtc"));
    s.choose(row, VoiColumn, s.path("regions.voi"));
    // The moment matters: after the dialog accepted the folder and the row loaded, but before
    // computing writes anything. The dump_ subfolder goes with it.
    QVERIFY(QDir(s.path("dumps")).removeRecursively());
    corvana::Host::instance().clearLog();
    s.selectProfile(QStringLiteral("S"));
    QTest::mouseClick(s.find<QPushButton>("btn_Compute"), Qt::LeftButton);

    const QList<ConnectivityObject *> results =
        s.dialog->findChildren<ConnectivityObject *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(results.size(), 1);
    // No protocol is in use, so the whole run gives a single matrix.
    QCOMPARE(results.first()->matrices().size(), 1);
    QCOMPARE(s.find<QListWidget>("list_ConnObjs")->count(), 1);
    // The plug-in must not quietly make the folder again.
    QVERIFY(!QFileInfo::exists(s.path("dumps")));
    // The lost dumps get one line in the host's log, and no box: the time
    // series, the matrix before and after each treatment, and its tree if made.
    const int lost = 1 + 3 + (subjectAt(s, row).computeMst() ? 1 : 0);
    QStringList lines;
    for (const QString &line : Session::log()) {
        if (line.contains(QLatin1String("dump file")))
            lines.append(line);
    }
    // The failures are added up into one line instead of one for each file. The folder is filled
    // in last, so a percent sign in its path is not taken for a placeholder.
    QCOMPARE(lines, QStringList{QStringLiteral("Plugin> Could not write %1 dump file(s) into %2.")
                                    .arg(lost)
                                    .arg(settings().dumpDir)});
    QVERIFY(s.boxTexts().isEmpty());
}

// With Qt Widgets in use this macro creates a QApplication, which the dialogs need. The moc
// include after it is required because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestBadInputHostFiles)
#include "tst_badinput_hostfiles.moc"

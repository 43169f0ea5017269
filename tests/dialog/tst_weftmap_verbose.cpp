// The main dialog's debug lines: none without the settings file, and the
// slot signatures and values in the log file when verbose logging is on.

#include "dialogfixture.h"

#include "plugin/settings.h"

#include <QDir>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QSettings>

using namespace fixture;

namespace {

// Checks the dialog's debug output in two runs within one process. The first goes through a whole
// computation without a settings file while a message handler collects debug messages here, and
// the list must stay empty. The second writes a settings file that turns verbose logging on,
// triggers the slots one after another and looks for their lines in the log file. The quiet run
// has to come first, and each test builds its own Session after the settings are in the state it
// needs.
QStringList captured;

// Qt takes a plain function as message handler, so the result goes into a file-level list.
// Messages of other types are dropped while it is installed.
void capture(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        captured << message;
}

} // namespace

// Relies on Qt Test running the slots in the order of their declaration, so a new test that turns
// logging on must stand after the quiet one.
class TestWeftmapVerbose : public QObject
{
    Q_OBJECT

private slots:
    // The private home folder outlives a run.
    void initTestCase() { QFile::remove(settingsFilePath()); }

    // Runs first: the log-file handler, once installed, stays for the process.
    void quietWithoutSettingsFile()
    {
        Session s;
        QVERIFY(s.ready());
        // Installed once the dialog is ready, so start-up messages are not counted, and taken out
        // again before the first check that could leave the function early.
        QtMessageHandler previous = qInstallMessageHandler(capture);
        // A run that links its protocol, its regions, a seed choice, a computation
        // and its window.
        s.setUseProtocol(true);
        s.addSubjects(1);
        s.fill(0, s.files.path("linked.vtc"), s.files.path("three.voi"));
        s.profiles()->setCurrentIndex(1);
        s.find<QCheckBox>("chkBox_ShowResults")->setChecked(true); // its window too
        // The answer is set before the clicks because the seed dialog is modal. It selects every
        // region if the dialog has a list, then accepts.
        s.prompts.handle([](QDialog &d) {
            if (auto *list = d.findChild<QListWidget *>())
                list->selectAll();
            d.accept();
            return d.result();
        });
        QTest::mouseClick(s.find<QPushButton>("btn_ConfigureVOIs"), Qt::LeftButton);
        QTest::mouseClick(s.find<QPushButton>("btn_Compute"), Qt::LeftButton);
        qInstallMessageHandler(previous);
        // These checks show that the run really linked a protocol, computed and opened its window;
        // without them an empty list of messages could just mean that nothing had happened.
        QVERIFY(s.model()->subject(0).hasProtocol());
        QVERIFY(s.model()->subject(0).computed());
        bool windowShown = false;
        for (const QWidget *w : QApplication::topLevelWidgets())
            windowShown = windowShown || (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Result: ")));
        QVERIFY(windowShown);
        QVERIFY2(captured.isEmpty(), qPrintable(captured.join(QLatin1Char('\n'))));
        QVERIFY(!verbose());
    }

    void slotsLogTheirSignaturesWhenVerbose()
    {
        // Declared before the Session, so the log folder outlives the dialog that writes to it.
        QTemporaryDir logDir;
        QVERIFY(QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath()));
        {
            // The inner block matters: QSettings writes its values to the file at the latest when
            // it is destroyed, which must happen before the Session below is built.
            QSettings ini(settingsFilePath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("plugin/verbose_logging"), true);
            ini.setValue(QStringLiteral("plugin/log_dir"), logDir.path());
        }
        Session s;
        QVERIFY(s.ready());
        QVERIFY(verbose());
        s.addSubjects(1);
        s.fill(0, s.files.path("plain.vtc"), s.files.path("three.voi"));
        s.profiles()->setCurrentIndex(1);
        // Rejecting the seed dialog is enough, as the slot's own line is expected whatever the
        // answer.
        s.prompts.handle([](QDialog &) { return int(QDialog::Rejected); });
        QTest::mouseClick(s.find<QPushButton>("btn_ConfigureVOIs"), Qt::LeftButton);
        // The argument picks the overload taking a QModelIndex; the loop below calls the one
        // without arguments, and the log must show both.
        QVERIFY(QMetaObject::invokeMethod(s.dialog.get(), "subjects_OpenSelected",
                                          Q_ARG(QModelIndex, QModelIndex())));
        // The slots of the results list write their line with nothing to act on, too.
        for (const char *slot : {"subjects_OpenSelected", "subjects_ReleaseSelected", "subjects_ReleaseAll"})
            QVERIFY(QMetaObject::invokeMethod(s.dialog.get(), slot));
        // A second row's protocol button, its file dialog cancelled.
        s.setUseProtocol(true);
        s.addSubjects(1);
        s.vmr(1)->setCurrentIndex(1);
        s.choose(1, Vtc, s.files.path("plain.vtc"));
        s.choose(1, Prt, QString());
        QTest::mouseClick(s.find<QPushButton>("btn_CloseDialog"), Qt::LeftButton);

        QFile log(logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(log.readAll());
        // The signatures use the MSVC spelling, with __cdecl, "class QModelIndex" and "(void)", so
        // these texts hold for that toolchain. The doubled blanks are what qDebug() gives when a
        // label already ends in one.
        const QStringList expected{
            QStringLiteral("void __cdecl Weftmap::addSubject(bool) \t\t\t (:0, )"),
            QStringLiteral("void __cdecl Weftmap::openVTCFile(bool)"),
            QStringLiteral("Selected VTC:  \"%1\"").arg(s.files.path("plain.vtc")),
            QStringLiteral("documentID =  %1").arg(corvana::Host::instance().documentId(0)),
            QStringLiteral("void __cdecl Weftmap::openVOIFile(bool)"),
            QStringLiteral("Selected VOI:  \"%1\"").arg(s.files.path("three.voi")),
            QStringLiteral("void __cdecl Weftmap::setVOIsList(void) (\"R1\", \"R2\", \"R3\")"),
            QStringLiteral("void __cdecl Weftmap::configurationSeedToSeedVOIs(bool)"),
            QStringLiteral("void __cdecl Weftmap::subjects_OpenSelected(class QModelIndex)"),
            QStringLiteral("void __cdecl Weftmap::subjects_OpenSelected(void)"),
            QStringLiteral("void __cdecl Weftmap::subjects_ReleaseSelected(void)"),
            QStringLiteral("void __cdecl Weftmap::subjects_ReleaseAll(void)"),
            QStringLiteral("void __cdecl Weftmap::openPRTFile(bool)"),
            QStringLiteral("void __cdecl Weftmap::closeDialog(bool)"),
        };
        // Each line is searched for on its own, so their order in the log does not matter, and a
        // failure names the missing line.
        for (const QString &line : expected)
            QVERIFY2(text.contains(line), qPrintable(line));
        QVERIFY(text.contains(QStringLiteral("Name: Subject 1")));
    }
};

QTEST_MAIN(TestWeftmapVerbose)
#include "tst_weftmap_verbose.moc"

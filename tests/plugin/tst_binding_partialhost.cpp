// The plug-in on hosts that lack functions it calls. Each host module is
// loaded into this process under the name the plug-in binds, one at a time.

#include "plugin/hostabi/hostapi.h"
#include "plugin/module/weftmap_plugin.h"

#include <QTest>

#include <dlfcn.h>

#include <memory>

class TestBindingPartialHost : public QObject
{
    Q_OBJECT

private slots:
    void hostLackingFunctionsIsRefused_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("logLine"); // the one line in the host's log, or none
        QTest::addColumn<QString>("warning"); // the one line on standard error, or none

        QTest::newRow("two region and protocol functions missing")
            << HOST_LACKING_TWO
            << "Plugin> This host lacks functions Weftmap calls: hxGetProtocolCondition, hxGetVOI. "
               "The plug-in does not start."
            << QString();
        // No log to write to: the line goes to standard error.
        QTest::newRow("only the version function")
            << HOST_WITH_VERSION_ONLY << QString()
            << "Weftmap: this host lacks functions Weftmap calls: hxShowLogPane, hxLogText, hxMessageBox, "
               "hxGetNumberOfDocsInWorkspace, hxGetDocumentType, hxGetDocumentTypeName, "
               "hxGetIDOfCurrentDocument, hxSetAsCurrentDocument, hxGetCurrentVMR, "
               "hxGetMainHeaderOfCurrentVMR, hxLinkVTCToCurrentVMR, hxGetHeaderOfVTCOfCurrentVMR, "
               "hxGetVTCFloatDataOfCurrentVMR, hxGetVTCIntDataOfCurrentVMR, hxLoadProtocol, "
               "hxGetProtocol, hxGetProtocolCondition, hxLoadVOIs, hxGetVOIs, hxGetVOI. "
               "The plug-in does not start.";
    }

    // Refused at once with one line naming what is missing, and nothing stays
    // bound, instead of a call through a null entry now or later.
    void hostLackingFunctionsIsRefused()
    {
        QFETCH(QString, module);
        QFETCH(QString, logLine);
        QFETCH(QString, warning);

        // Unloaded whatever the outcome, so that the next row meets its own host.
        const std::unique_ptr<void, int (*)(void *)> host(
            dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL), &dlclose);
        QVERIFY2(host, dlerror());
        const auto hostLog = reinterpret_cast<const char *(*)()>(dlsym(host.get(), "partialHostLog"));
        QVERIFY(hostLog);

        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        {
            Weftmap_Plugin plugin;
            QVERIFY(!plugin.initPlugin());
            QVERIFY(!plugin.dialog());
            QVERIFY(!plugin.host().hxGetVersionOfCorvanaHX);
            QVERIFY(!plugin.host().hxLogText);
        }
        QVERIFY(!hostapi::boundAddress("hxGetVersionOfCorvanaHX"));

        const QStringList lines = QString::fromUtf8(hostLog()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, logLine.isEmpty() ? QStringList() : QStringList{logLine});
    }
};

QTEST_GUILESS_MAIN(TestBindingPartialHost)
#include "tst_binding_partialhost.moc"

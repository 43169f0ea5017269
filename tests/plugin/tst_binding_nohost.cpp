// Linked without the host library: the host module is not in the process.

#include "plugin/hostabi/hostapi.h"
#include "plugin/module/weftmap_plugin.h"

#include <QTest>

// Both tests rest on the same absence: no loaded module offers the host's functions, so binding
// has to fail by its return value alone.
class TestBindingWithoutHost : public QObject
{
    Q_OBJECT

private slots:
    void bindingFailsSilently()
    {
        hostapi::HostFunctions called;
        QVERIFY(!hostapi::bindHostFunctions(called));
        // A failed bind also leaves the table's entries null.
        QVERIFY(!called.hxLogText);
        QVERIFY(!hostapi::boundAddress("hxGetVersionOfCorvanaHX"));

        Weftmap_Plugin plugin;
        QVERIFY(!plugin.initPlugin());
        QVERIFY(!plugin.dialog());
        QVERIFY(!plugin.host().hxLogText);
    }

    void tableHoldsTheHostNamesInOrder()
    {
        QCOMPARE(QString::fromLatin1(hostapi::hostFunctionName(0)), QStringLiteral("hxGetVersionOfCorvanaHX"));
        QCOMPARE(QString::fromLatin1(hostapi::hostFunctionName(hostapi::HostFunctionCount - 1)),
                 QStringLiteral("hxLaunchICADialog"));
        // Valid indices run from 0 to HostFunctionCount - 1; one step past either end gives null.
        QVERIFY(!hostapi::hostFunctionName(hostapi::HostFunctionCount));
        QVERIFY(!hostapi::hostFunctionName(-1));
    }
};

QTEST_MAIN(TestBindingWithoutHost)
#include "tst_binding_nohost.moc"

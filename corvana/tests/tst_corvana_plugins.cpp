// Plug-ins loaded from a folder: which libraries count, and the order of the
// calls the host makes into a plug-in.

#include "corvana/host.h"
#include "corvana/pluginregistry.h"

#include <QtTest>

using namespace corvana;

namespace {

// The log order is kept and the prefix cut off: "TestPlugin> " is 12 characters long, so
// "TestPlugin> execute" becomes "execute". Lines from the host itself are dropped, which lets a
// test compare the plug-in's calls alone.
QStringList pluginLines()
{
    QStringList lines;
    for (const QString &line : Host::instance().logLines()) {
        if (line.startsWith(QLatin1String("TestPlugin> ")))
            lines.append(line.mid(12));
    }
    return lines;
}

} // namespace

class TestCorvanaPlugins : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function. The host is one shared instance and scan()
    // compares its whole log, so no lines may remain from an earlier test.
    void init() { Host::instance().reset(); }
    void scan();
    void missingFolder();
    void firstUseCreatesAndInitialisesOnce();
    void refusedPluginIsNeverExecuted();
    void unknownName();
};

void TestCorvanaPlugins::scan()
{
    PluginRegistry registry;
    QCOMPARE(registry.scan(QStringLiteral(CORVANA_TEST_PLUGIN_DIR)), 1);
    QCOMPARE(registry.names(), QStringList{QStringLiteral("Tester")});
    QVERIFY(registry.libraryPath(QStringLiteral("Tester")).contains(QStringLiteral("corvana_testplugin")));
    const QStringList log = Host::instance().logLines();
    // The whole log is compared, so the accepted library must add no line of its own. The skipped
    // one is named with its lib prefix and .so suffix.
    QCOMPARE(log, QStringList{QStringLiteral("Host> libcorvana_notaplugin.so: skipped, it exports no createPlugin.")});
    // Scanning creates no plug-in object.
    QVERIFY(pluginLines().isEmpty());
}

void TestCorvanaPlugins::missingFolder()
{
    PluginRegistry registry;
    QCOMPARE(registry.scan(QStringLiteral("/nonexistent/plugins")), 0);
    QCOMPARE(Host::instance().logLines(), QStringList{QStringLiteral("Host> /nonexistent/plugins: no such plug-in folder.")});
}

void TestCorvanaPlugins::firstUseCreatesAndInitialisesOnce()
{
    {
        // The inner block ends the registry's life before the last check, which expects
        // "destroyed" to be logged by then.
        PluginRegistry registry;
        registry.scan(QStringLiteral(CORVANA_TEST_PLUGIN_DIR));
        QVERIFY(registry.run(QStringLiteral("Tester")));
        QVERIFY(registry.run(QStringLiteral("Tester")));
        QCOMPARE(pluginLines(), (QStringList{QStringLiteral("createPlugin"), QStringLiteral("initPlugin"),
                                             QStringLiteral("execute"), QStringLiteral("execute")}));
    }
    // The host destroys the plug-in object it owns.
    QCOMPARE(pluginLines().last(), QStringLiteral("destroyed"));
}

void TestCorvanaPlugins::refusedPluginIsNeverExecuted()
{
    // The version has to be set before the first run(), because that is when initPlugin is called
    // and the plug-in can refuse.
    Host::instance().setVersion(1, 9, 9);
    PluginRegistry registry;
    registry.scan(QStringLiteral(CORVANA_TEST_PLUGIN_DIR));
    QVERIFY(!registry.run(QStringLiteral("Tester")));
    // A plug-in is initialised once; a later use does not try again.
    Host::instance().setVersion(2, 8, 0);
    QVERIFY(!registry.run(QStringLiteral("Tester")));
    // Two runs leave one createPlugin and one initPlugin. "destroyed" is missing because the
    // registry is still alive here.
    QCOMPARE(pluginLines(), (QStringList{QStringLiteral("createPlugin"), QStringLiteral("initPlugin")}));
    QVERIFY(Host::instance().logLines().contains(QStringLiteral("Host> Tester did not start (its initialisation failed).")));
}

void TestCorvanaPlugins::unknownName()
{
    PluginRegistry registry;
    registry.scan(QStringLiteral(CORVANA_TEST_PLUGIN_DIR));
    QVERIFY(!registry.run(QStringLiteral("Weftmap2")));
    // Only the last line is compared, since scan() has already logged the library it skipped.
    QCOMPARE(Host::instance().logLines().last(), QStringLiteral("Host> There is no plug-in named Weftmap2."));
    QVERIFY(pluginLines().isEmpty());
}

QTEST_GUILESS_MAIN(TestCorvanaPlugins)
#include "tst_corvana_plugins.moc"

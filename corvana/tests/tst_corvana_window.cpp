// The host's window: tabs follow the documents and the current document, the
// log pane follows the log, the Plugins menu runs the folder's plug-ins.

#include "mainwindow.h"

#include "corvana/host.h"
#include "corvana/hostfunctions.h"
#include "corvana/pluginregistry.h"
#include "corvana/writers.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>

using namespace corvana;

// Each test builds its own MainWindow on the one shared Host, then checks the widgets by object
// name. Renaming a widget in the window therefore breaks these tests even if nothing visible
// changes.
class TestCorvanaWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tabsFollowDocuments();
    void slicesShowTheMiddleOfTheVolume();
    void logPane();
    void pluginsMenu();

private:
    // Writes a VMR file into the temporary folder and returns its path. With intensities, byte i
    // holds i % 256, so a 4 x 5 x 6 volume has 120 bytes with the values 0 to 119, each different.
    // Without them, writeVmr() gets the dimensions and an empty array. A failed write ends the
    // program, as no test could go on without its file.
    QString volume(const QString &name, int x, int y, int z, bool intensities)
    {
        QByteArray data;
        if (intensities) {
            data.resize(x * y * z);
            for (int i = 0; i < data.size(); ++i)
                data[i] = char(i % 256);
        }
        const QString path = dir.filePath(name);
        if (!writeVmr(path, x, y, z, data))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Lives as long as the test object, so files written by one test stay until all have run; the
    // folder is then removed.
    QTemporaryDir dir;
};

void TestCorvanaWindow::init()
{
    Host::instance().reset();
}

void TestCorvanaWindow::tabsFollowDocuments()
{
    Host &host = Host::instance();
    // The window exists before any document is opened, so the tabs must come from following the
    // host's changes, not from a first fill.
    MainWindow window(host);
    window.show();
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_Documents"));
    QVERIFY(tabs);
    QVERIFY(host.openDocument(volume(QStringLiteral("one.vmr"), 4, 5, 6, true)));
    QVERIFY(host.openDocument(volume(QStringLiteral("two.vmr"), 256, 256, 256, false)));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("one.vmr"));
    // Opening a document also makes it the current one, hence the second tab.
    QCOMPARE(tabs->currentIndex(), 1);
    auto *dims = tabs->widget(1)->findChild<QLabel *>(QStringLiteral("lbl_Dimensions"));
    QVERIFY(dims);
    QCOMPARE(dims->text(), QStringLiteral("256 x 256 x 256"));
    QCOMPARE(tabs->widget(1)->findChild<QLabel *>(QStringLiteral("lbl_FileName"))->text(), QStringLiteral("two.vmr"));
    QVERIFY(!tabs->widget(1)->findChild<QLabel *>(QStringLiteral("lbl_SliceZ")));

    // The active tab is the current document, both ways.
    tabs->setCurrentIndex(0);
    QCOMPARE(hxGetIDOfCurrentDocument(), FirstDocumentId);
    QVERIFY(hxSetAsCurrentDocument(FirstDocumentId + 1));
    QCOMPARE(tabs->currentIndex(), 1);

    // Two documents of the same file name show their folders.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    QVERIFY(host.openDocument(volume(QStringLiteral("sub/one.vmr"), 2, 2, 2, true)));
    QCOMPARE(tabs->count(), 3);
    // Opening the namesake also changes the title of tab 0, which was plain "one.vmr" before. Its
    // folder is the temporary one, whose name differs between runs, so it is taken from dir. The
    // unique two.vmr keeps its short title.
    QCOMPARE(tabs->tabText(0), QDir(dir.path()).dirName() + QStringLiteral("/one.vmr"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("two.vmr"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("sub/one.vmr"));

    host.closeAllDocuments();
    QCOMPARE(tabs->count(), 0);
}

void TestCorvanaWindow::slicesShowTheMiddleOfTheVolume()
{
    Host &host = Host::instance();
    QVERIFY(host.openDocument(volume(QStringLiteral("v.vmr"), 4, 5, 6, true)));
    // Documents opened before the window appear too.
    MainWindow window(host);
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_Documents"));
    QCOMPARE(tabs->count(), 1);
    QWidget *page = tabs->widget(0);
    // The middle is half the size, rounded down: 4, 5 and 6 give x = 2, y = 2 and z = 3. The
    // expected greys work out as 66, 69 and 73, so a slice shown under the wrong label is noticed.
    struct Expected { const char *name; int width; int height; int value; };
    // Value at (col, row) of each slice, with intensity (x + 4 (y + 5 z)) % 256.
    const Expected slices[] = {
        {"lbl_SliceX", 5, 6, (2 + 4 * (1 + 5 * 3)) % 256},  // x = 2, col = y = 1, row = z = 3
        {"lbl_SliceY", 4, 6, (1 + 4 * (2 + 5 * 3)) % 256},  // y = 2, col = x = 1, row = z = 3
        {"lbl_SliceZ", 4, 5, (1 + 4 * (3 + 5 * 3)) % 256},  // z = 3, col = x = 1, row = y = 3
    };
    for (const Expected &e : slices) {
        auto *label = page->findChild<QLabel *>(QLatin1String(e.name));
        QVERIFY2(label, e.name);
        const QImage image = label->pixmap(Qt::ReturnByValue).toImage();
        // The size is checked first, so that the pixel read below is known to lie inside the
        // image.
        QCOMPARE(image.size(), QSize(e.width, e.height));
        // Column 1, row 3 exists in all three slices and lies off the centre of each, so a
        // mirrored or flipped image would give another value.
        QCOMPARE(qGray(image.pixel(1, 3)), e.value);
    }
}

void TestCorvanaWindow::logPane()
{
    Host &host = Host::instance();
    MainWindow window(host);
    window.show();
    // A dock counts as visible only when its window is shown too, so without this wait the check
    // for a hidden pane would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *dock = window.findChild<QDockWidget *>(QStringLiteral("dock_Log"));
    auto *text = window.findChild<QPlainTextEdit *>(QStringLiteral("text_Log"));
    QVERIFY(dock && text);
    QVERIFY(text->isReadOnly());
    QVERIFY(!dock->isVisible());
    // Logged while the pane is still hidden; the last comparison shows that such lines are not
    // lost.
    hxLogText("first line");
    hxShowLogPane();
    // Retries while events are processed, so the pane need not appear within the call itself.
    QTRY_VERIFY(dock->isVisible());
    hxLogText("second line");
    QCOMPARE(text->toPlainText(), QStringLiteral("first line\nsecond line"));
}

void TestCorvanaWindow::pluginsMenu()
{
    Host &host = Host::instance();
    MainWindow window(host);
    auto *menu = window.findChild<QMenu *>(QStringLiteral("menu_Plugins"));
    QVERIFY(menu);
    // This entry stands in while no plug-ins are set. The count of 1 after setPlugins() shows that
    // it has made way for the real one.
    QVERIFY(window.findChild<QAction *>(QStringLiteral("action_NoPlugins")));

    PluginRegistry registry;
    registry.scan(QStringLiteral(CORVANA_TEST_PLUGIN_DIR));
    window.setPlugins(&registry);
    QCOMPARE(menu->actions().size(), 1);
    QAction *action = menu->actions().first();
    QCOMPARE(action->objectName(), QStringLiteral("action_Plugin_Tester"));
    QCOMPARE(action->text(), QStringLiteral("Tester"));
    // The scan has logged the library it skipped. Clearing the log lets the whole of it be
    // compared below, and also shows that createPlugin comes with the first trigger and not with
    // setPlugins().
    host.clearLog();
    action->trigger();
    action->trigger();
    QCOMPARE(host.logLines(), (QStringList{QStringLiteral("TestPlugin> createPlugin"), QStringLiteral("TestPlugin> initPlugin"),
                                           QStringLiteral("TestPlugin> execute"), QStringLiteral("TestPlugin> execute")}));
}

QTEST_MAIN(TestCorvanaWindow)
#include "tst_corvana_window.moc"

// The Group Analysis tab's open, release and release-all buttons, and the
// Help button, through the main dialog's widgets with subjects served by the
// substitute host.

#include <QAbstractButton>

#include "support/maindialogfixture.h"

#include "data/subject.h"
#include "dialog/helpbrowser.h"
#include "dialog/weftmap.h"
#include "engine/connectivityobject.h"
#include "plugin/module/weftmap_plugin.h"
#include "results/connectivityobjectui.h"
#include "tessela/tessela.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTableView>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The run: the 4 x 2 x 1 box of support/boxrun.h; each subject's phase gives other values.
float voxelValue(int phase, int k, int t)
{
    // The phase sits inside the sine only, so subjects differ in the wave and share the 0.05 * k *
    // t trend. At k = 0, t = 0, phase 0 gives sin(0.37), about 0.36, and phase 1 gives sin(1.37),
    // about 0.98.
    return float(std::sin(0.37 * (k + 1) * (t + 1) + k + phase) + 0.05 * k * t);
}

} // namespace

// Each test gets a freshly opened dialog from init(), fills it through addComputedSubjects(),
// picks items with select() and presses buttons by object name. Results are looked up by name and
// not by position, because a release shifts the positions. Prompts are answered by the fixture's
// script, which has to hold the answer before the click that raises the prompt.
class TestGroupTab : public QObject, private MainDialogFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openShowsEverySelectedResult();
    void release_data();
    void release();
    void releaseThenCompareAndComputeAgain();
    void releaseAll();
    void helpShowsTheGuide();
    void f1OpensTheGuideFromEveryWindow();
    void everyLinkOfTheGuideIsShipped();

private:
    void addComputedSubjects(int count);
    QListWidget *list() const { return widget<QListWidget>("list_ConnObjs"); }
    ConnectivityObject *resultNamed(const QString &name) const
    {
        for (ConnectivityObject *r : results())
            if (r->name() == name)
                return r;
        // Null means that no result has this name, as after a release; the tests use it only for
        // names they expect to be there.
        return nullptr;
    }
    QStringList listedNames() const
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i)
            names << list()->item(i)->text();
        return names;
    }
    void select(const QStringList &names) const
    {
        // The given names replace whatever was selected before. Selection goes by list position,
        // so the order of the names has no effect, and a name that is not listed is passed over
        // silently.
        list()->clearSelection();
        for (int i = 0; i < list()->count(); ++i)
            list()->item(i)->setSelected(names.contains(list()->item(i)->text()));
    }
};

void TestGroupTab::initTestCase()
{
    QVERIFY(bindHost());
}

void TestGroupTab::init()
{
    // A failure here makes Qt Test skip the test function that would follow, so no test runs on a
    // dialog that did not open.
    QVERIFY(openDialog());
}

void TestGroupTab::cleanup()
{
    closeDialog();
}

// Subjects 1 to count, each with three regions and its own run, all computed
// with their windows closed.
void TestGroupTab::addComputedSubjects(int count)
{
    // One region file serves all the subjects. Its three lists take the indices 0 to 7 once each,
    // which fills the eight voxels of the 4 x 2 x 1 box.
    const QString voi = writeRegions(QStringLiteral("regions.voi"), boxrun::Box(), {{0, 1}, {2, 3, 4}, {5, 6, 7}});
    for (int s = 0; s < count; ++s) {
        // File numbers start at 0 and subject names at 1: run0.vtc belongs to Subject 1. The index
        // s is also the phase, which is what makes the matrices of the subjects differ.
        const QString run = writeRun(QStringLiteral("run%1.vtc").arg(s), boxrun::Box(),
                                     [s](int k, int t) { return voxelValue(s, k, t); });
        addSubject(run, voi);
        selectProfile(QStringLiteral("Subject %1").arg(s + 1));
        compute();
    }
    QCOMPARE(results().size(), count);
}

void TestGroupTab::openShowsEverySelectedResult()
{
    addComputedSubjects(3);
    // Counted after the setup, so that only prompts raised by opening can change the number.
    const int prompts = script->seen().size();
    select({QStringLiteral("Subject 1"), QStringLiteral("Subject 3")});
    click("btn_OpenSubject");
    QVERIFY(ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 1"))));
    // Showing a window may need the event loop, so visibility is polled. That the window exists is
    // checked once, above, before the pointer is used.
    QTRY_VERIFY(ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 1")))->isVisible());
    QTRY_VERIFY(ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 3")))->isVisible());
    // Subject 2 has a result but was not selected, so no window may belong to it.
    QVERIFY(!ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 2"))));
    QCOMPARE(ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 3")))->connectivityObject(),
             resultNamed(QStringLiteral("Subject 3")));

    // Open again: the same windows, no second ones.
    ConnectivityObjectUI *first = ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 1")));
    // The selection is still Subjects 1 and 3. Comparing the pointer with the one taken before the
    // click shows that the window was reused and not replaced.
    click("btn_OpenSubject");
    QCOMPARE(ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 1"))), first);
    QCOMPARE(script->seen().size(), prompts); // opening asks nothing
}

void TestGroupTab::release_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("confirmed") << int(QMessageBox::Yes);
    QTest::newRow("declined") << int(QMessageBox::No);
}

void TestGroupTab::release()
{
    QFETCH(int, answer);
    const bool confirmed = answer == QMessageBox::Yes;
    addComputedSubjects(3);
    select({QStringLiteral("Subject 2")});
    click("btn_OpenSubject");
    // A QPointer turns null when its object is destroyed, so the checks below tell a deleted
    // window from one that was merely closed. The same holds for the result.
    QPointer<ConnectivityObjectUI> window = ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 2")));
    QPointer<ConnectivityObject> released = resultNamed(QStringLiteral("Subject 2"));
    QVERIFY(window);

    const int before = script->seen().size();
    // The answer is queued before the click because the prompt is raised and answered within it;
    // the count right after the click already includes it.
    script->press(QMessageBox::StandardButton(answer));
    click("btn_ReleaseSubject");
    QCOMPARE(script->seen().size(), before + 1);
    QCOMPARE(script->seen().last().title, QStringLiteral("Release"));
    QVERIFY(script->seen().last().text.contains(QStringLiteral("Subject 2")));

    // One comparison covers both rows: after Yes the window and the result must be gone, after No
    // both must still exist.
    QCOMPARE(window.isNull(), confirmed);
    QCOMPARE(released.isNull(), confirmed);
    QCOMPARE(listedNames(), confirmed ? (QStringList{"Subject 1", "Subject 3"})
                                      : (QStringList{"Subject 1", "Subject 2", "Subject 3"}));
    QCOMPARE(results().size(), confirmed ? 2 : 3);
    // Every item still names the result it opens.
    for (int i = 0; i < list()->count(); ++i) {
        // The item's user data is an index into results(), so a release has to renumber the items
        // behind the removed one. With Subject 2 gone, Subject 3 moves from index 2 to 1; a stale
        // 2 would fail the range check against a size of 2.
        const int index = list()->item(i)->data(Qt::UserRole).toInt();
        QVERIFY(index >= 0 && index < results().size());
        list()->clearSelection();
        list()->item(i)->setSelected(true);
        click("btn_OpenSubject");
        // The range check alone would accept a swapped pair of indices, so the window that opens
        // must also carry the result named by the item.
        QCOMPARE(ConnectivityObjectUI::dialogOf(resultNamed(list()->item(i)->text()))->connectivityObject()->name(), list()->item(i)->text());
    }
}

void TestGroupTab::releaseThenCompareAndComputeAgain()
{
    addComputedSubjects(3);
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
    // Held by value, because the release destroys Subject 1's result and its matrix is needed
    // again below.
    const Eigen::MatrixXf first = resultNamed(QStringLiteral("Subject 1"))->matrices().first();
    const Eigen::MatrixXf third = resultNamed(QStringLiteral("Subject 3"))->matrices().first();
    select({QStringLiteral("Subject 1")});
    script->press(QMessageBox::Yes);
    click("btn_ReleaseSubject");
    QCOMPARE(listedNames(), (QStringList{"Subject 2", "Subject 3"}));
    // The button has to go off although two results are still listed; it takes a new selection to
    // release another.
    QVERIFY(!widget<QPushButton>("btn_ReleaseSubject")->isEnabled());

    // The comparison takes the results the items name, not the old positions.
    select({QStringLiteral("Subject 2"), QStringLiteral("Subject 3")});
    QVERIFY(widget<QPushButton>("btn_ComputeGraphDistance")->isEnabled());
    click("btn_ComputeGraphDistance");
    const Eigen::MatrixXf second = resultNamed(QStringLiteral("Subject 2"))->matrices().first();
    // The expected distance is worked out straight from the matrices, so a table filled from the
    // wrong pair of results shows up as another number.
    const float expected = tessela::distances::spectral_euclidean(second, third, 3);
    auto *table = widget<QTableWidget>("tbl_GroupDistances");
    QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("Subject 2"));
    // The cell is compared as text, so the table must also format the distance with 'g' and six
    // significant digits. Row 0, column 1 is the first selected subject against the second.
    QCOMPARE(table->item(0, 1)->text(), QString::number(double(expected), 'g', 6));

    // The released subject computes again and joins the list anew.
    auto *profiles = widget<QComboBox>("cBox_connectivityProfile");
    profiles->setCurrentIndex(profiles->findText(QStringLiteral("Subject 1")));
    // A computed profile has this button disabled, so finding it enabled shows that the release
    // made Subject 1 computable again.
    QVERIFY(widget<QPushButton>("btn_Compute")->isEnabled());
    widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    click("btn_Compute");
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
    // The new result goes to the end of the list and does not return to its old first place.
    QCOMPARE(listedNames(), (QStringList{"Subject 2", "Subject 3", "Subject 1"}));
    // The largest difference of any element must stay below 1e-6: the same run and regions have to
    // give the same matrix again.
    QVERIFY((resultNamed(QStringLiteral("Subject 1"))->matrices().first() - first).cwiseAbs().maxCoeff() < 1e-6f);
    select({QStringLiteral("Subject 1"), QStringLiteral("Subject 3")});
    click("btn_ComputeGraphDistance");
    // Subject 3 comes first here, because the table follows the list, now 2, 3, 1, and not the
    // order of the names given to select().
    const float again = tessela::distances::spectral_euclidean(third, first, 3);
    QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("Subject 3"));
    QCOMPARE(table->item(0, 1)->text(), QString::number(double(again), 'g', 6));
}

void TestGroupTab::releaseAll()
{
    addComputedSubjects(2);
    select({QStringLiteral("Subject 1"), QStringLiteral("Subject 2")});
    click("btn_OpenSubject");
    QPointer<ConnectivityObjectUI> window = ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 2")));
    // Declining comes first, since it must leave both results and the open window in place for the
    // confirmed release that follows.
    script->press(QMessageBox::No);
    click("btn_ReleaseAllSubjects");
    QCOMPARE(results().size(), 2);
    QVERIFY(window);

    script->press(QMessageBox::Yes);
    click("btn_ReleaseAllSubjects");
    QCOMPARE(script->seen().last().title, QStringLiteral("Release All"));
    QVERIFY(results().isEmpty());
    QCOMPARE(list()->count(), 0);
    QVERIFY(window.isNull());
    // With an empty list none of these buttons has anything to act on. The button's name is the
    // failure message, which tells which one stayed enabled.
    for (const char *button : {"btn_OpenSubject", "btn_ReleaseSubject", "btn_ReleaseAllSubjects",
                               "btn_ComputeGraphDistance"})
        QVERIFY2(!widget<QPushButton>(button)->isEnabled(), button);
}

void TestGroupTab::helpShowsTheGuide()
{
    click("btn_Help");
    // The help window is a child of the main dialog, which is how the tests find it and count its
    // instances.
    auto *help = dialog->findChild<HelpBrowser *>();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    auto *text = help->findChild<QTextBrowser *>(QStringLiteral("text_Help"));
    // First the user's guide: what to click, what each view shows.
    QString shown = text->toPlainText();
    QVERIFY(shown.startsWith(QStringLiteral("User's guide")));
    QVERIFY(shown.contains(QStringLiteral("The matrix browser")));
    QVERIFY(!shown.contains(QStringLiteral("bash scripts/test.sh")));
    // The document is asked for the picture by the address the page itself uses; an invalid
    // QVariant means that it could not be loaded. This address is relative to the page shown, so
    // the guide says screenshots/ where the README says docs/screenshots/.
    const QVariant guidePicture = text->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("screenshots/6-matrix-browser.png")));
    QVERIFY(guidePicture.isValid());

    // The README's user part, without the developers' commands.
    auto *pages = help->findChild<QListWidget *>(QStringLiteral("list_HelpPages"));
    QCOMPARE(pages->item(0)->text(), QStringLiteral("User's guide"));
    help->showPage(HelpBrowser::readmePage());
    shown = text->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("What it does")));
    QVERIFY(shown.contains(QStringLiteral("Graph definitions")));
    QVERIFY(!shown.contains(QStringLiteral("For developers")));
    QVERIFY(!shown.contains(QStringLiteral("bash scripts/test.sh")));
    // The screenshots come along.
    const QVariant picture = text->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("docs/screenshots/2-data-tab.png")));
    QVERIFY(picture.isValid());

    // A page of the list, then back.
    QVERIFY(pages->count() > 1);
    // value(0) gives null for an empty match, which the next check reports, where indexing the
    // empty list would not be allowed.
    QListWidgetItem *batch = pages->findItems(QStringLiteral("weftmap-batch"), Qt::MatchExactly).value(0);
    QVERIFY(batch);
    // Item rectangles are in the viewport's coordinates, so the click is sent to the viewport and
    // not to the list itself.
    QTest::mouseClick(pages->viewport(), Qt::LeftButton, Qt::NoModifier, pages->visualItemRect(batch).center());
    QVERIFY(text->toPlainText().contains(QStringLiteral("computes a whole study from the command line")));
    // Back has to lead to the README, which was opened by showPage() and not by a click, so pages
    // shown that way must enter the history too.
    QTest::mouseClick(help->findChild<QPushButton *>(QStringLiteral("btn_HelpBack")), Qt::LeftButton);
    QVERIFY(text->toPlainText().contains(QStringLiteral("What it does")));

    // A second press shows the same window.
    help->close();
    click("btn_Help");
    // Closing must leave the browser alive as a child of the dialog, and the second press must
    // reuse it: a count of 2 would mean a new window for each press.
    QCOMPARE(dialog->findChildren<HelpBrowser *>().size(), 1);
    QTRY_VERIFY(help->isVisible());
}

// F1 in the main dialog, in a result's window and in a view it opened.
void TestGroupTab::f1OpensTheGuideFromEveryWindow()
{
    addComputedSubjects(1);
    select({QStringLiteral("Subject 1")});
    click("btn_OpenSubject");
    ConnectivityObjectUI *resultWindow = ConnectivityObjectUI::dialogOf(resultNamed(QStringLiteral("Subject 1")));
    QVERIFY(resultWindow);
    // The matrix view is opened from the result's window and is its child, which makes it the
    // third level from which F1 is tried.
    QTest::mouseClick(resultWindow->findChild<QPushButton *>(QStringLiteral("btn_PlotConnMtx")), Qt::LeftButton);
    auto *browser = resultWindow->findChild<QDialog *>(QStringLiteral("ViewMatrix"));
    QVERIFY(browser);

    for (QWidget *window : {static_cast<QWidget *>(dialog.data()), static_cast<QWidget *>(resultWindow),
                            static_cast<QWidget *>(browser)}) {
        // Help left open by the previous pass would satisfy the visibility check below without any
        // key press. On the first pass there is none yet.
        if (HelpBrowser *help = dialog->findChild<HelpBrowser *>())
            help->close();
        // Each window on its own: a browser would otherwise share its result window's activation.
        window->show();
        QApplication::setActiveWindow(window);
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QTest::keyClick(window, Qt::Key_F1);
        auto *help = dialog->findChild<HelpBrowser *>();
        QVERIFY2(help, qPrintable(window->objectName()));
        QTRY_VERIFY2(help->isVisible(), qPrintable(window->objectName()));
    }
}

// What the guide links to (pages and pictures) ships with the plug-in.
void TestGroupTab::everyLinkOfTheGuideIsShipped()
{
    // Captures the target of a Markdown link or picture up to a space, a # or the closing bracket:
    // from [x](page.md#part) it takes page.md. A link such as (#part), within its own page, does
    // not match at all.
    const QRegularExpression link(QStringLiteral("\\]\\(([^)\\s#]+)[^)]*\\)"));
    int links = 0;
    for (const QUrl &page : HelpBrowser::pages()) {
        // A leading colon makes the path a Qt resource path, so the pages are read from what is
        // built into the program and not from the disk.
        QFile file(QLatin1Char(':') + page.path());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page.toString()));
        const QString markdown = QString::fromUtf8(file.readAll());
        // Of the README only the user's part is shown in the help, so links in the rest of it need
        // not be shipped.
        const QString text = page == HelpBrowser::readmePage() ? HelpBrowser::userPart(markdown) : markdown;
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (target.startsWith(QLatin1String("http")))
                continue;
            // Targets are relative to the page that holds them: from /docs/a.md, screenshots/b.png
            // becomes /docs/screenshots/b.png.
            const QUrl resolved = page.resolved(QUrl(target));
            QVERIFY2(QFile::exists(QLatin1Char(':') + resolved.path()),
                     qPrintable(page.path() + QStringLiteral(" links to ") + target));
            ++links;
        }
    }
    // Without this the test would pass with nothing checked if the pattern stopped matching or the
    // pages held no local links.
    QVERIFY(links > 0);
}

QTEST_MAIN(TestGroupTab)
#include "tst_weftmap_grouptab.moc"

// The main dialog by keyboard alone: Tab reaches every control of each tab
// in reading order, "Add subject" among them, and a control that has the
// keyboard's focus looks different from one that has not.

#include "support/maindialogfixture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <cmath>

namespace {

QString nameOf(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(none)");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('@')
                                           + w->parentWidget()->objectName()
                                     : w->objectName();
}

// The controls a keyboard user must reach on the page shown: enabled and
// on screen, taking focus by Tab, not inside a control that takes it for
// them (a spin box's line edit), not a scrolling page. Of a group of radio
// buttons one is reached, the arrows choose among them.
bool mustBeReached(const QWidget *w, const QWidget *window)
{
    if (!w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
        return false;
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p))
            return false;
    }
    return !qobject_cast<const QScrollArea *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

} // namespace

class TestWeftmapKeyboard : public QObject, private MainDialogFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(bindHost()); }
    void init() { QVERIFY(openDialog()); }
    void cleanup() { closeDialog(); }

    void tabReachesEveryControlAndShowsWhere_data();
    void tabReachesEveryControlAndShowsWhere();
};

void TestWeftmapKeyboard::tabReachesEveryControlAndShowsWhere_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("groupPage"); // the page of Group Analysis shown
    QTest::newRow("Data") << 0 << 0;
    QTest::newRow("Functional Connectivity") << 1 << 0;
    QTest::newRow("Group Analysis: spectral distance") << 2 << 0;
    QTest::newRow("Group Analysis: group statistics") << 2 << 1;
}

void TestWeftmapKeyboard::tabReachesEveryControlAndShowsWhere()
{
    QFETCH(int, tab);
    QFETCH(int, groupPage);
    // One subject computed (a result on Group Analysis), one complete to
    // compute, one being filled in (its row's buttons open).
    const QString voi = writeRegions(QStringLiteral("regions.voi"), boxrun::Box(), {{0, 1}, {2, 3, 4}, {5, 6, 7}});
    for (int s = 0; s < 2; ++s) {
        const QString run = writeRun(QStringLiteral("run%1.vtc").arg(s), boxrun::Box(),
                                     [s](int k, int t) { return float(std::sin(0.3 * (k + 1) * (t + 1 + s))); });
        addSubject(run, voi);
    }
    selectProfile(QStringLiteral("Subject 1"));
    compute();
    selectProfile(QStringLiteral("Subject 2"));
    click("btn_AddSubject");
    auto *tabs = widget<QTabWidget>("tabWidget");
    tabs->setCurrentIndex(tab);
    widget<QTabWidget>("tabWidget_GroupAnalysis")->setCurrentIndex(groupPage);
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));

    QTabBar *bar = tabs->tabBar();
    bar->setFocus(Qt::TabFocusReason);
    QList<QWidget *> expected;
    QHash<QWidget *, QImage> unfocused;
    QSet<QWidget *> radioGroups;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!mustBeReached(w, dialog))
            continue;
        if (qobject_cast<QRadioButton *>(w))
            radioGroups.insert(w->parentWidget());
        else
            expected.append(w);
        unfocused.insert(w, w->grab().toImage());
    }
    QVERIFY(expected.contains(tabs->tabBar()));

    QList<QWidget *> order;
    QStringList unseenFocus;
    for (int step = 0; step < 100; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *w = QApplication::focusWidget();
        QVERIFY2(w && w->window() == dialog, qPrintable(nameOf(w)));
        if (w == bar)
            break;
        QVERIFY2(!order.contains(w), qPrintable(QStringLiteral("Tab comes back to %1 before the tab bar").arg(nameOf(w))));
        order.append(w);
        // Seen where it is: drawn otherwise than without the focus.
        if (unfocused.contains(w) && w->grab().toImage() == unfocused.value(w))
            unseenFocus.append(nameOf(w));
    }
    QStringList missed;
    for (QWidget *w : qAsConst(expected)) {
        if (w != bar && !order.contains(w))
            missed.append(nameOf(w));
    }
    for (QWidget *group : qAsConst(radioGroups)) {
        bool reached = false;
        for (QWidget *w : qAsConst(order))
            reached = reached || (qobject_cast<QRadioButton *>(w) && w->parentWidget() == group);
        if (!reached)
            missed.append(QStringLiteral("a radio button of ") + group->objectName());
    }
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
    QVERIFY2(unseenFocus.isEmpty(), qPrintable(unseenFocus.join(QStringLiteral(", "))));

    if (tab == 0) {
        // Reading order: the table, its rows' files, then the buttons below it.
        const auto at = [&order](const char *name) {
            for (int i = 0; i < order.size(); ++i) {
                if (order.at(i)->objectName() == QLatin1String(name))
                    return i;
            }
            return -1;
        };
        QVERIFY(at("tbl_Subjects") >= 0);
        QVERIFY(at("tbl_Subjects") < at("cbox_UseProtocol"));
        QCOMPARE(qMax(at("cbox_UseProtocol"), at("btn_RemoveAll")) + 1, at("btn_AddSubject"));
        QCOMPARE(at("btn_AddSubject") + 1, at("btn_RemoveSubject"));
        QVERIFY(at("btn_RemoveSubject") < at("btn_CloseDialog"));
        auto *table = widget<QTableView>("tbl_Subjects");
        QWidget *lastRowVmr = table->indexWidget(table->model()->index(2, 1));
        QVERIFY(order.indexOf(lastRowVmr) > at("tbl_Subjects"));
        QVERIFY(order.indexOf(lastRowVmr) < at("cbox_UseProtocol"));
    }
}

QTEST_MAIN(TestWeftmapKeyboard)
#include "tst_weftmap_keyboard.moc"

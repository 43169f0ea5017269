// The main dialog as it opens: its widgets, their first state and the wiring
// of the controls that act on the dialog itself.

#include "dialogfixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

using namespace fixture;

// Checks the main dialog right after it is built: its tabs, table, texts and default choices, then
// the few controls that change the dialog itself. Each test gets its own Session, which holds the
// dialog and finds its widgets by object name, so renaming a widget breaks these tests even if
// nothing changes on screen. The buttons are covered by one table of expected values, other
// widgets by separate checks. The last test makes a dialog of its own because closing deletes it.
class TestWeftmapForm : public QObject
{
    Q_OBJECT

private slots:
    // A new session for each test keeps one test's added subjects or toggled boxes from showing in
    // the next. A failure here makes Qt Test skip the test function itself.
    void init()
    {
        session = std::make_unique<Session>();
        QVERIFY(session->ready());
    }
    void cleanup() { session.reset(); }

    void newDialogShowsAnEmptyDataTab()
    {
        Weftmap &d = *session->dialog;
        QCOMPARE(d.objectName(), QStringLiteral("Weftmap"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Weftmap Plugin"));
        QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!d.isModal());
        QVERIFY(!d.isSizeGripEnabled());

        auto *tabs = session->find<QTabWidget>("tabWidget");
        // Each tab's page scrolls on a small screen.
        auto *page = qobject_cast<QScrollArea *>(tabs->currentWidget());
        // The tab widget's direct page is a scroll area, and the named page sits inside it. Code
        // that looks for "tab_Data" among the tab widget's pages would not find it; it has to go
        // through widget().
        QVERIFY(page);
        QCOMPARE(page->widget()->objectName(), QStringLiteral("tab_Data"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Data"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Functional Connectivity"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Group Analysis"));
        QVERIFY(!tabs->isMovable());
        QVERIFY(session->find<QWidget>("tab_Data")->isEnabled());
        // The connectivity and group pages start disabled, while no subject has been loaded. The
        // disabled state is checked on the named inner pages, not on the scroll areas around them.
        QVERIFY(!session->find<QWidget>("tab_Connectivity")->isEnabled());
        QVERIFY(!session->find<QWidget>("tab_Graphs")->isEnabled());

        QCOMPARE(session->find<QLabel>("lbl_SubjectsCounter")->text(), QStringLiteral("0"));

        QTableView *table = session->table();
        QCOMPARE(table->model()->rowCount(), 0);
        QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
        // The order is part of the check: position c in this list must be column c of the model.
        // All six columns are visible and share the width, PRT included although "use protocol"
        // starts off.
        const QStringList headers{"Subject", "VMR", "VTC", "VOI", "PRT", "Confounds"};
        for (int c = 0; c < headers.size(); ++c) {
            QCOMPARE(table->model()->headerData(c, Qt::Horizontal).toString(), headers.at(c));
            QCOMPARE(table->horizontalHeader()->sectionResizeMode(c), QHeaderView::Stretch);
            QVERIFY(!table->isColumnHidden(c));
        }

        QComboBox *profiles = session->profiles();
        QCOMPARE(profiles->count(), 1);
        QCOMPARE(profiles->itemText(0), QStringLiteral("All"));
        // The "All" entry carries -1 as its data, a value no row index can take, so it can be told
        // apart from an entry for a single subject.
        QCOMPARE(profiles->itemData(0, Qt::UserRole).toInt(), -1);
    }

    void widgets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");

        // Adds one row, named after the widget so that a failure tells which one. Most buttons
        // start enabled and unchecked, so those are the defaults and only the exceptions are
        // spelled out.
        const auto row = [](const char *name, const char *type, const char *text, bool enabled = true,
                            bool checked = false) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(type)
                                << QString::fromLatin1(text) << enabled << checked;
        };
        row("cbox_UseProtocol", "QCheckBox", "use protocol");
        row("btn_RemoveAll", "QPushButton", "Remove All", false);
        row("btn_AddSubject", "QPushButton", "Add subject");
        row("btn_RemoveSubject", "QPushButton", "Remove selected", false);
        // Texts include the ampersand that marks the keyboard shortcut, because text() returns it
        // too. Moving it to another letter, as in "Positi&ve", changes the expected text.
        row("rbtn_VoxelToVoxel", "QRadioButton", "&Voxel to voxel");
        // One radio button of each choice starts checked: seed to seed, static, correlation and
        // absolute values. A new option needs its own row, and a new default means changing two
        // rows.
        row("rbtn_SeedToSeed", "QRadioButton", "&Seed to seed", true, true);
        row("btn_ConfigureVOIs", "QPushButton", "select");
        row("rdBtn_Static", "QRadioButton", "Static", true, true);
        row("rdBtn_Dynamic", "QRadioButton", "&Dynamic");
        row("btn_ConfigureDynamic", "QPushButton", "configure");
        row("rbtn_Correlation", "QRadioButton", "&Correlation", true, true);
        row("rbtn_PartialCorrelation", "QRadioButton", "&Partial Correlation");
        row("rbtn_Covariance", "QRadioButton", "C&ovariance");
        row("rbtn_Tangent", "QRadioButton", "&Tangent");
        row("rbtn_AbsoluteMtx", "QRadioButton", "&Absolute", true, true);
        row("rbtn_PositiveMtx", "QRadioButton", "Positi&ve");
        row("rbtn_NegativeMtx", "QRadioButton", "Negat&ive");
        row("chkBox_ComputeMST", "QCheckBox", "compute Minimum Spanning Tree", true, true);
        row("chkBox_ShowResults", "QCheckBox", "Show Single Subject's Results Dialog", true, true);
        row("btn_Compute", "QPushButton", "Compute All");
        // These buttons count as enabled although the group page they sit on is disabled at first;
        // what is compared is their state within the page.
        row("btn_OpenSubject", "QPushButton", "Open");
        row("btn_ReleaseSubject", "QPushButton", "Release");
        row("btn_ReleaseAllSubjects", "QPushButton", "Release All");
        row("cbox_grp_useFilteredMatrix", "QCheckBox", "use filtered matrix");
        row("btn_ComputeGraphDistance", "QPushButton", "Compute");
        row("btn_Help", "QPushButton", "Help");
        row("cbox_KeepOnTop", "QCheckBox", "Keep on top", true, true);
        row("btn_CloseDialog", "QPushButton", "Close");
    }

    // Enabled means "enabled within its tab": two of the tabs start disabled.
    void widgets()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);

        // The search accepts any button class, and the class name is then compared exactly, so a
        // subclass put in place of a plain QPushButton would fail here.
        auto *button = session->dialog->findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(QString::fromLatin1(button->metaObject()->className()), type);
        QCOMPARE(button->text(), text);
        QWidget *page = button;
        // Climbs from the button to the nearest ancestor whose name starts with "tab_", or to the
        // window for a button outside the pages. isEnabledTo() then ignores whether that ancestor
        // is itself disabled: a plain isEnabled() would be false for everything on a disabled
        // page.
        while (!page->isWindow() && !page->objectName().startsWith(QLatin1String("tab_")))
            page = page->parentWidget();
        QCOMPARE(button->isEnabledTo(page), enabled);
        QCOMPARE(button->isChecked(), checked);
    }

    // Covers what the table of buttons cannot express: tool tips, list entries, selection modes,
    // group titles and a font. Most lookups go by object name, including plain ones such as
    // "label" and "groupBox_2".
    void othersWidgetsAndTheirState()
    {
        auto *voxel = session->find<QRadioButton>("rbtn_VoxelToVoxel");
        QVERIFY(voxel->isCheckable());
        QVERIFY(!voxel->isChecked());
        QVERIFY(voxel->toolTip().contains(QStringLiteral("This will result into a huge matrix")));
        auto *voi = session->find<QComboBox>("cbox_ConfigureVOI");
        QCOMPARE(voi->count(), 1);
        QCOMPARE(voi->itemText(0), QStringLiteral("select"));
        auto *distance = session->find<QComboBox>("cbox_GraphDistance");
        QCOMPARE(distance->itemText(0), QStringLiteral("Spectral Euclidean Distance"));
        QVERIFY(session->find<QPlainTextEdit>("plain_GraphResults")->isReadOnly());
        auto *list = session->find<QListWidget>("list_ConnObjs");
        QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);
        QVERIFY(list->alternatingRowColors());
        QVERIFY(session->find<QPushButton>("btn_Compute")->font().bold());
        QCOMPARE(session->find<QGroupBox>("groupBox_2")->title(), QStringLiteral("Configuration"));
        QCOMPARE(session->find<QGroupBox>("group_ConnectivityType")->title(), QStringLiteral("Measure"));
        QCOMPARE(session->find<QGroupBox>("groupBox")->title(), QStringLiteral("Matrix Values"));
        QVERIFY(session->find<QLabel>("label")->text().contains(
            QStringLiteral("Begin by loading some subject data; that is a combination of VTC/VOI files.")));
    }

    // The misspellings once on screen stay mended: every label, button,
    // title, tab, list entry and tool tip of the dialog.
    void shownTextsHaveNoKnownMisspelling()
    {
        QStringList texts;
        // Goes through all descendants, so pages not currently shown are included. The dialog
        // itself is not its own descendant, so its title is not collected here.
        for (const QWidget *w : session->dialog->findChildren<QWidget *>()) {
            texts << w->toolTip() << w->windowTitle();
            if (auto *label = qobject_cast<const QLabel *>(w))
                texts << label->text();
            if (auto *button = qobject_cast<const QAbstractButton *>(w))
                texts << button->text();
            if (auto *group = qobject_cast<const QGroupBox *>(w))
                texts << group->title();
            if (auto *tabs = qobject_cast<const QTabWidget *>(w)) {
                for (int i = 0; i < tabs->count(); ++i)
                    texts << tabs->tabText(i) << tabs->tabToolTip(i);
            }
            // A combo box's entries are not child widgets, so their texts and tool tips are read
            // item by item; the tabs' titles above are read likewise.
            if (auto *box = qobject_cast<const QComboBox *>(w)) {
                for (int i = 0; i < box->count(); ++i)
                    texts << box->itemText(i) << box->itemData(i, Qt::ToolTipRole).toString();
            }
        }
        // Proves that the collection found real texts. With an empty list the loop below would
        // pass without checking anything.
        QVERIFY(texts.join(QLatin1Char(' ')).contains(QStringLiteral("visualization structures per subject")));
        // Each entry is searched for as part of a text and without regard to case, so "fliter"
        // inside a longer word or sentence is caught too.
        for (const char *wrong : {"strucrtures", "Fliter", "Segragation", "Eigenector", "Faild", "Will full"}) {
            for (const QString &text : qAsConst(texts))
                QVERIFY2(!text.contains(QLatin1String(wrong), Qt::CaseInsensitive), qPrintable(text));
        }
    }

    // The columns keep their places: "use protocol" offers the PRT buttons
    // of the rows with a run, it inserts no column.
    void useProtocolOffersThePrtButtons()
    {
        session->addSubjects(1);
        session->vmr(0)->setCurrentIndex(1);
        session->choose(0, Vtc, session->files.path("plain.vtc"));
        // The VOI cell's rectangle is taken before the protocol is switched on and compared after
        // each switch. A column inserted, hidden or resized to its left would move or change it.
        const QRect voiCell = session->table()->visualRect(session->table()->model()->index(0, Voi));
        // The row already has a run at this point, so what still keeps the PRT button disabled is
        // the unticked "use protocol" box. Ticking enables it and unticking disables it again.
        QVERIFY(!session->button(0, Prt)->isEnabled());
        session->setUseProtocol(true);
        QVERIFY(!session->table()->isColumnHidden(Prt));
        QVERIFY(session->button(0, Prt)->isEnabled());
        QCOMPARE(session->table()->visualRect(session->table()->model()->index(0, Voi)), voiCell);
        session->setUseProtocol(false);
        QVERIFY(!session->button(0, Prt)->isEnabled());
        QCOMPARE(session->table()->visualRect(session->table()->model()->index(0, Voi)), voiCell);
    }

    // Changing window flags on a visible widget hides it in Qt, so the dialog has to be shown
    // again after each change. That is why visibility is checked in both directions, not just the
    // flag.
    void keepOnTopTogglesOnlyItsHint()
    {
        Weftmap &d = *session->dialog;
        auto *keep = session->find<QCheckBox>("cbox_KeepOnTop");
        QTest::mouseClick(keep, Qt::LeftButton);
        QVERIFY(!(d.windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(d.isVisible());
        QTest::mouseClick(keep, Qt::LeftButton);
        QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(d.isVisible());
    }

    void closeButtonDeletesADeleteOnCloseDialog()
    {
        // Created with new and held by no smart pointer, because the delete-on-close attribute
        // makes Qt delete it; a second owner would delete it twice.
        auto *d = new Weftmap();
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        QPointer<Weftmap> guard(d);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btn_CloseDialog")), Qt::LeftButton);
        // Qt deletes the closed dialog later, from the event loop. QTRY_VERIFY keeps processing
        // events until the guard is null or the time runs out, where a plain QVERIFY could look
        // too early.
        QTRY_VERIFY(guard.isNull());
    }

private:
    std::unique_ptr<Session> session;
};

// The tests need widgets, so this main function creates a QApplication. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWeftmapForm)
#include "tst_weftmap_form.moc"

// The "Select VOIs" dialog's selection rules, through real clicks.

#include "dialog/voiselectiondialog.h"

#include "core/validation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

// Opens a VoiSelectionDialog on regions named V0, V1 and so on, and clicks list items and buttons
// with simulated mouse events, so the dialog's own handlers run. Each test calls open() first,
// since the other helpers look up widgets in the dialog it creates. Most checks follow three
// things that change together: the number of selected items, whether OK is enabled, and the list's
// selection mode, which the dialog switches to NoSelection when the list is full.
class TestVoiSelectionDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VoiSelectionDialog> dialog;
    QListWidget *list = nullptr;

    // The second argument gives the regions selected from the start. The wait for exposure matters
    // because click() takes item positions from the list's layout on screen.
    void open(int regions, const QVector<int> &seeds)
    {
        QStringList names;
        for (int i = 0; i < regions; ++i)
            names << QStringLiteral("V%1").arg(i);
        dialog = std::make_unique<VoiSelectionDialog>(names, seeds);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        list = dialog->findChild<QListWidget *>();
        QVERIFY(list);
    }

    // visualItemRect() is in viewport coordinates, so the event goes to the viewport; sent to the
    // list itself it would be off by the frame.
    void click(int item)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(item)).center());
    }

    QPushButton *button(QDialogButtonBox::StandardButton which) const
    {
        return dialog->findChild<QDialogButtonBox *>()->button(which);
    }

    // "Select None" is not a standard button, so it is found by its text. The result is null when
    // no button bears it, which layout() checks.
    QPushButton *selectNone() const
    {
        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (b->text() == QStringLiteral("Select None"))
                return b;
        }
        return nullptr;
    }

    int selectedCount() const { return list->selectedItems().size(); }

private slots:
    void cleanup() { dialog.reset(); }

    void layout()
    {
        open(3, {});
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select VOIs"));
        // The dialog is opened with show(), which does not make it modal, so the modality must
        // come from the dialog itself.
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->findChild<QLabel *>()->text(),
                 QStringLiteral("Select the VOIs (max 10) to include to your analysis."));
        QCOMPARE(list->count(), 3);
        // Each item carries its region's index as data, counted from zero: the third item holds 2.
        QCOMPARE(list->item(2)->data(Qt::UserRole).toInt(), 2);
        QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);
        QVERIFY(button(QDialogButtonBox::Cancel));
        QVERIFY(selectNone());
        QVERIFY(selectNone()->isFlat());
        // The reset role keeps the button in the box without closing the dialog, unlike the accept
        // and reject roles.
        QCOMPARE(dialog->findChild<QDialogButtonBox *>()->buttonRole(selectNone()), QDialogButtonBox::ResetRole);
    }

    // By keyboard alone: Tab reaches the list, "Select None" and Cancel (OK
    // waits for two seeds), and each is drawn otherwise while it has the focus.
    void tabShowsWhereTheFocusIs()
    {
        open(3, {});
        QApplication::setActiveWindow(dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        const QList<QWidget *> controls{list, selectNone(), button(QDialogButtonBox::Cancel)};
        // The list takes the focus when the dialog opens.
        if (QWidget *first = QApplication::focusWidget())
            first->clearFocus();
        // These pictures are the unfocused reference, so the focus has to be cleared before they
        // are taken; otherwise the list would be compared with its own focused look.
        QHash<QWidget *, QImage> unfocused;
        for (QWidget *w : controls)
            unfocused.insert(w, w->grab().toImage());
        QSet<QWidget *> reached;
        // Two rounds of the three controls, six Tabs, leave room for stops on other widgets. When
        // nothing has the focus the key goes to the dialog. Stops outside the three, repeats and a
        // null focus widget are skipped.
        for (int step = 0; step < 2 * controls.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(dialog.get()), Qt::Key_Tab);
            QWidget *w = QApplication::focusWidget();
            if (!controls.contains(w) || reached.contains(w))
                continue;
            reached.insert(w);
            QVERIFY2(w->grab().toImage() != unfocused.value(w), qPrintable(w->metaObject()->className()));
        }
        for (QWidget *w : controls)
            QVERIFY2(reached.contains(w), qPrintable(QStringLiteral("Tab never reaches ") + w->metaObject()->className() + QLatin1Char(' ') + w->property("text").toString()));
    }

    // The rows sit just below the lower limit, on it, and on the upper limit. Eleven is left to
    // the full-list test, because the list refuses the first click after ten.
    void okNeedsTwoToTenSeeds_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
        QTest::newRow("ten") << 10 << true;
    }

    void okNeedsTwoToTenSeeds()
    {
        QFETCH(int, clicks);
        QFETCH(bool, okEnabled);
        open(12, {});
        QVERIFY(!button(QDialogButtonBox::Ok)->isEnabled());
        for (int i = 0; i < clicks; ++i)
            click(i);
        QCOMPARE(selectedCount(), clicks);
        QCOMPARE(button(QDialogButtonBox::Ok)->isEnabled(), okEnabled);
    }

    // Three starting seeds already lie within two to ten, yet OK stays disabled until the user
    // changes something. Clicking item 0 adds a fourth and enables it.
    void startingSeedsAreShownButDoNotEnableOk()
    {
        open(5, {1, 3, 4});
        QCOMPARE(selectedCount(), 3);
        QVERIFY(list->item(3)->isSelected());
        QVERIFY(!button(QDialogButtonBox::Ok)->isEnabled());
        click(0);
        QVERIFY(button(QDialogButtonBox::Ok)->isEnabled());
        QCOMPARE(dialog->selectedSeeds().size(), 4);
    }

    void aFullListStopsSelectingUntilClickedAgain()
    {
        open(12, {});
        for (int i = 0; i < 10; ++i)
            click(i);
        QCOMPARE(selectedCount(), 10);
        // The tenth seed switches selecting off while OK stays available.
        QCOMPARE(list->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(button(QDialogButtonBox::Ok)->isEnabled());

        // This click selects nothing, since the list is in NoSelection, but it turns
        // MultiSelection back on. Only the next click on the same item selects it, giving eleven:
        // too many for OK, and the list closes again.
        click(10);
        QCOMPARE(selectedCount(), 10);
        QVERIFY(!list->item(10)->isSelected());
        QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);

        click(10);
        QCOMPARE(selectedCount(), 11);
        QVERIFY(!button(QDialogButtonBox::Ok)->isEnabled());
        QCOMPARE(list->selectionMode(), QAbstractItemView::NoSelection);
    }

    // OK opens for exactly the seed lists the core's analysis accepts.
    void okFollowsTheCoreLimit()
    {
        // Two regions more than the limit, so that there is still an item to click once the list
        // is full.
        open(core::limits::MostSeeds + 2, {});
        for (int n = 1; n <= core::limits::MostSeeds; ++n) {
            core::AnalysisChoice choice;
            // The seeds are n copies of region 0, so only their number varies. Clicking item n - 1
            // brings the dialog to the same number, and an empty answer from validate() means the
            // choice is accepted.
            choice.seeds.fill(0, n);
            click(n - 1);
            QCOMPARE(button(QDialogButtonBox::Ok)->isEnabled(), core::validate(choice).isEmpty());
        }
        // One more than the core takes cannot be chosen.
        click(core::limits::MostSeeds);
        QCOMPARE(selectedCount(), core::limits::MostSeeds);
    }

    // Starts from a full list, so clearing has to restore the selection mode as well as drop the
    // ten items; otherwise the emptied list would ignore the next click.
    void selectNoneClearsAndReopensTheList()
    {
        open(12, {});
        for (int i = 0; i < 10; ++i)
            click(i);
        QTest::mouseClick(selectNone(), Qt::LeftButton);
        QCOMPARE(selectedCount(), 0);
        QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);
        QVERIFY(!button(QDialogButtonBox::Ok)->isEnabled());
        QVERIFY(dialog->isVisible());
    }

    void buttonsCloseTheDialog_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void buttonsCloseTheDialog()
    {
        QFETCH(bool, ok);
        open(4, {});
        click(3);
        click(1);
        QTest::mouseClick(button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog->result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // The dialog object outlives its closing, so the seeds can still be read. They are the
        // same after Cancel, so a caller has to look at result() before using them. Sorting
        // removes any dependence on the order of the clicks, 3 before 1.
        QVector<int> seeds = dialog->selectedSeeds();
        std::sort(seeds.begin(), seeds.end());
        QCOMPARE(seeds, (QVector<int>{1, 3}));
    }
};

QTEST_MAIN(TestVoiSelectionDialog)
#include "tst_voiselectiondialog.moc"

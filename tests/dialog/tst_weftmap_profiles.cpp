// The Functional Connectivity tab: switching profiles, the controls that edit
// the selected profile, and the "Select VOIs" dialog run from it.

#include "dialogfixture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QRadioButton>
#include <QStandardItemModel>

using namespace fixture;

namespace {

QListWidget *voiList(QDialog &d)
{
    return d.findChild<QListWidget *>();
}

// Walks the rows from the top, so the texts come in list order, whatever order they were selected
// in.
QStringList selectedTexts(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            texts << list->item(i)->text();
    }
    return texts;
}

QPushButton *okOf(QDialog &d)
{
    return d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

} // namespace

// Each test gets its own Session with two filled subjects: the first uses three.voi with regions
// R1 to R3, the second one.voi with R1 alone. The profile box lists "All" first, so entry 1 edits
// subject(0) of the model and entry 2 edits subject(1), while entry 0 stands for the defaults.
class TestWeftmapProfiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The defaults live outside the session and would carry one test's changes into the next,
        // so they are reset before the new session is built.
        defaultsProfile() = Subject();
        session = std::make_unique<Session>();
        QVERIFY(session->ready());
        Session &s = *session;
        s.addSubjects(2);
        s.fill(0, s.files.path("plain.vtc"), s.files.path("three.voi"));
        s.fill(1, s.files.path("plain.vtc"), s.files.path("one.voi"));
        // "All" and the two subjects.
        QCOMPARE(s.profiles()->count(), 3);
    }
    void cleanup() { session.reset(); }

    void allSelectsTheDefaults()
    {
        Session &s = *session;
        // Moving away and back makes the change to "All" a real one: setting a combo box to the
        // index it already has emits no signal.
        s.profiles()->setCurrentIndex(1);
        s.profiles()->setCurrentIndex(0);
        auto *compute = s.find<QPushButton>("btn_Compute");
        QCOMPARE(compute->text(), QStringLiteral("Compute All"));
        QVERIFY(compute->isEnabled());
        auto *voi = s.find<QComboBox>("cbox_ConfigureVOI");
        QCOMPARE(voi->count(), 1);
        QCOMPARE(voi->itemText(0), QStringLiteral("select"));

        s.find<QRadioButton>("rbtn_PartialCorrelation")->click();
        QCOMPARE(defaultsProfile().measure(), 2);
        // Under "All" the click changes the defaults only; a subject that already exists keeps its
        // own measure, 1.
        QCOMPARE(s.model()->subject(0).measure(), 1);
    }

    // Under "All" the seeds are chosen for every complete subject, among
    // the regions they all have; each keeps its own file's order.
    void allChoosesTheSeedsOfEverySubject()
    {
        Session &s = *session;
        s.addSubjects(1);
        s.fill(2, s.files.path("plain.vtc"), s.files.path("three.voi"));
        s.profiles()->setCurrentIndex(0);
        auto *button = s.find<QPushButton>("btn_ConfigureVOIs");
        QCOMPARE(button->text(), QStringLiteral("select"));
        QStringList offered;
        // The handler is registered before the click because the dialog opens and ends within it.
        // It only reads the list and then rejects, so no seeds are stored by this first look.
        s.prompts.handle([&offered](QDialog &d) {
            QListWidget *list = voiList(d);
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // Subject 2 has only R1.
        QCOMPARE(offered, QStringList{QStringLiteral("R1")});

        // Without Subject 2, the three regions the others share; chosen last first.
        s.table()->selectRow(1);
        // Row 1 is Subject 2, the one with a single region. After its removal the subject added
        // last moves to model index 1, and both that remain use three.voi.
        s.table()->setCurrentIndex(s.table()->model()->index(1, 0));
        QTest::mouseClick(s.find<QPushButton>("btn_RemoveSubject"), Qt::LeftButton);
        QCOMPARE(s.model()->count(), 2);
        s.profiles()->setCurrentIndex(0);
        s.prompts.handle([](QDialog &d) {
            d.show();
            QListWidget *list = voiList(d);
            // QVERIFY leaves its function with a bare return, which a handler returning int cannot
            // contain, so it is wrapped in a lambda that returns nothing. The window has to be
            // exposed before the clicks, which rely on the items' positions on screen.
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&d)); }();
            // Rows 2 and 0 are clicked without a modifier key, and both end up chosen: a plain
            // click adds to the selection instead of replacing it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            okOf(d)->click();
            return d.result();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(s.model()->subject(0).seeds(), (QVector<int>{0, 2}));
        QCOMPARE(s.model()->subject(1).seeds(), (QVector<int>{0, 2}));
        QCOMPARE(button->text(), QStringLiteral("2 chosen"));
        s.profiles()->setCurrentIndex(1);
        QCOMPARE(button->text(), QStringLiteral("2 chosen"));
        // Seeds chosen under "All" go to the subjects themselves and not to the defaults, unlike
        // the measure in allSelectsTheDefaults().
        QCOMPARE(defaultsProfile().seeds(), QVector<int>());
    }

    void controlsEditTheSelectedProfile()
    {
        Session &s = *session;
        s.profiles()->setCurrentIndex(1);
        QCOMPARE(s.find<QPushButton>("btn_Compute")->text(), QStringLiteral("Compute"));
        s.find<QRadioButton>("rbtn_PartialCorrelation")->click();
        s.find<QRadioButton>("rbtn_NegativeMtx")->click();
        // The box starts checked, so one click turns it off; the second profile below still shows
        // it on.
        s.find<QCheckBox>("chkBox_ComputeMST")->click();
        const Subject &first = s.model()->subject(0);
        QCOMPARE(first.measure(), 2);
        QCOMPARE(first.matrixValues(), 2);
        QVERIFY(!first.computeMst());

        s.profiles()->setCurrentIndex(2);
        QVERIFY(s.find<QRadioButton>("rbtn_Correlation")->isChecked());
        QVERIFY(s.find<QRadioButton>("rbtn_AbsoluteMtx")->isChecked());
        QVERIFY(s.find<QCheckBox>("chkBox_ComputeMST")->isChecked());
        s.find<QRadioButton>("rbtn_PositiveMtx")->click();
        QCOMPARE(s.model()->subject(1).matrixValues(), 1);

        // Returning to the first profile has to load its stored values into the controls, over
        // those just shown for the second.
        s.profiles()->setCurrentIndex(1);
        QVERIFY(s.find<QRadioButton>("rbtn_PartialCorrelation")->isChecked());
        QVERIFY(s.find<QRadioButton>("rbtn_NegativeMtx")->isChecked());
        QVERIFY(!s.find<QCheckBox>("chkBox_ComputeMST")->isChecked());
        // Edits made under a single subject must not reach the defaults, which keep measure 1 and
        // matrix values 0.
        QCOMPARE(defaultsProfile().measure(), 1);
        QCOMPARE(defaultsProfile().matrixValues(), 0);
    }

    void voiListFollowsTheProfile()
    {
        Session &s = *session;
        auto *voi = s.find<QComboBox>("cbox_ConfigureVOI");
        s.profiles()->setCurrentIndex(1);
        QCOMPARE(voi->count(), 4);
        QCOMPARE(voi->itemText(3), QStringLiteral("R3"));
        // Row 0 is a heading, so rows and regions are one apart: R3 stands in row 3 and carries
        // the region index 2. That makes four rows for three regions.
        QCOMPARE(voi->itemData(3).toInt(), 2);
        auto *model = qobject_cast<QStandardItemModel *>(voi->model());
        QVERIFY(model->item(0)->font().bold());
        QVERIFY(!(model->item(0)->flags() & Qt::ItemIsSelectable));

        s.profiles()->setCurrentIndex(2);
        QCOMPARE(voi->count(), 1);
        // The model is fetched again after the switch, so the check does not depend on the box
        // keeping the same one. The single entry left is in plain type, unlike the bold heading
        // above.
        model = qobject_cast<QStandardItemModel *>(voi->model());
        QVERIFY(!model->item(0)->font().bold());
    }

    void computedProfileDisablesCompute()
    {
        Session &s = *session;
        auto *compute = s.find<QPushButton>("btn_Compute");
        // Marked in the model before the profile is selected, so the switch itself has to bring
        // the button into the right state.
        s.model()->subject(0).setComputed(true);
        s.profiles()->setCurrentIndex(1);
        QVERIFY(!compute->isEnabled());
        s.profiles()->setCurrentIndex(2);
        // Empty seeds alone do not disable the button: this profile has a file with one region and
        // can be computed. In noSeedsLeaveComputeDisabled() the file has three regions, and there
        // the button stays off.
        QVERIFY(s.model()->subject(1).seeds().isEmpty());
        QVERIFY(compute->isEnabled());
    }

    void selectVoisStoresTheChosenSeeds()
    {
        Session &s = *session;
        s.profiles()->setCurrentIndex(1);
        s.prompts.handle([](QDialog &d) {
            d.show();
            QListWidget *list = voiList(d);
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&d)); }();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            okOf(d)->click();
            return d.result();
        });
        QTest::mouseClick(s.find<QPushButton>("btn_ConfigureVOIs"), Qt::LeftButton);
        // Nothing pending means that the handler was used, so the dialog really did open.
        QCOMPARE(s.prompts.pending(), 0);
        QCOMPARE(s.prompts.seen().last().title, QStringLiteral("Select VOIs"));
        // The VOI file's order, not the order of the clicks.
        QCOMPARE(s.model()->subject(0).seeds(), (QVector<int>{0, 2}));
        QCOMPARE(s.find<QPushButton>("btn_ConfigureVOIs")->text(), QStringLiteral("2 chosen"));
        QVERIFY(s.find<QPushButton>("btn_Compute")->isEnabled());
    }

    void reopeningShowsTheSeedsAndCancelKeepsThem()
    {
        Session &s = *session;
        // Set before the profile is selected, so that the button and the dialog both start from
        // seeds already stored.
        s.model()->subject(0).setSeeds({0, 1, 2});
        s.profiles()->setCurrentIndex(1);
        QStringList shown;
        // Starts as true so that the check below fails if the handler never runs.
        bool okEnabled = true;
        s.prompts.handle([&](QDialog &d) {
            QListWidget *list = voiList(d);
            shown = selectedTexts(list);
            okEnabled = okOf(d)->isEnabled();
            // The selection is changed and then the dialog rejected, so the stored seeds must
            // still be 0, 1 and 2 afterwards. The OK button was read before this change, in its
            // opening state.
            list->item(1)->setSelected(false);
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(s.find<QPushButton>("btn_ConfigureVOIs"), Qt::LeftButton);
        QCOMPARE(shown, (QStringList{"R1", "R2", "R3"}));
        QVERIFY(!okEnabled);
        QCOMPARE(s.model()->subject(0).seeds(), (QVector<int>{0, 1, 2}));
        QVERIFY(s.find<QPushButton>("btn_Compute")->isEnabled());
    }

    void noSeedsLeaveComputeDisabled()
    {
        Session &s = *session;
        s.profiles()->setCurrentIndex(1);
        s.prompts.handle([](QDialog &) { return int(QDialog::Rejected); });
        QTest::mouseClick(s.find<QPushButton>("btn_ConfigureVOIs"), Qt::LeftButton);
        QVERIFY(!s.find<QPushButton>("btn_Compute")->isEnabled());
    }

private:
    // Owns the dialog session of the running test; init() makes it and cleanup() destroys it.
    std::unique_ptr<Session> session;
};

QTEST_MAIN(TestWeftmapProfiles)
#include "tst_weftmap_profiles.moc"

// The Functional Connectivity tab on its own: its profile list follows the
// subjects, and its controls edit and show the chosen profile's analysis
// choice (the defaults profile while "All" is chosen).

#include "core/denoisekeys.h"
#include "core/validation.h"
#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/connectivitytab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Drives a ConnectivityTab without its dialog, over a model of three subjects, and checks that the
// tab, the model and the process-wide defaults profile stay in step. A slot on the tab first moves
// to a profile or changes it; the test then reads the result back both from the Subject and from
// the widgets. Profile arguments are entries of the combo box, so entry 0 is "All" and entry n
// stands for model row n - 1, while adding, renaming and removing take model rows. The tab does
// not watch the model for additions or removals here: each is made on the model first and then
// told to the tab.
class TestConnectivityTab : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The defaults profile is shared by the whole process and handed out by reference. It is
        // replaced before the tab is built and again in cleanup, so that no test sees another's
        // edits.
        defaultsProfile() = Subject();
        tab = std::make_unique<ConnectivityTab>();
        // As the dialog does once a subject is complete.
        tab->setEnabled(true);
        model = std::make_unique<SubjectsModel>();
        // The tab gets a plain pointer while the test keeps the ownership, so the model has to
        // stay alive for as long as the tab can use it.
        tab->setSubjects(model.get());
        for (int i = 0; i < 3; ++i) {
            model->addSubject();
            // The row passed is the subject's place in the model; its entry in the list is one
            // further down, because "All" comes first.
            tab->addProfile(model->subject(i).name(), i);
        }
    }
    void cleanup()
    {
        // The tab goes before the model whose address it was given.
        tab.reset();
        model.reset();
        defaultsProfile() = Subject();
    }

    void profileListFollowsTheSubjects()
    {
        QCOMPARE(tab->objectName(), QStringLiteral("tab_Connectivity"));
        QComboBox *profiles = tab->cBox_connectivityProfile;
        QCOMPARE(profiles->count(), 4);
        // The row is kept as the entry's user data; -1 marks "All", which has no subject.
        QCOMPARE(profiles->itemData(0, Qt::UserRole).toInt(), -1);
        tab->renameProfile(QStringLiteral("anna"), 1);
        QCOMPARE(profiles->itemText(2), QStringLiteral("anna"));
        // No entry carries row 7, so this must change nothing; the count after the removal below
        // would show an added entry.
        tab->renameProfile(QStringLiteral("nobody"), 7);

        profiles->setCurrentIndex(3);
        tab->selectProfile(3);
        QCOMPARE(tab->currentRow(), 2);
        // The subject of row 0 leaves: the entries after it move up with their rows.
        model->removeSubject(0);
        // The argument is the row the subject had before it left. Entries with rows 0, 1, 2 lose
        // the first, and the remaining two are renumbered to 0 and 1; the chosen subject's row
        // goes from 2 to 1 although the user chose nothing new.
        tab->removeProfile(0);
        QCOMPARE(profiles->count(), 3);
        QCOMPARE(profiles->itemText(1), QStringLiteral("anna"));
        QCOMPARE(profiles->itemData(1, Qt::UserRole).toInt(), 0);
        QCOMPARE(profiles->itemData(2, Qt::UserRole).toInt(), 1);
        QCOMPARE(tab->currentRow(), 1);
        // The chosen one leaves: the defaults take over.
        model->removeSubject(1);
        tab->removeProfile(1);
        QCOMPARE(profiles->currentIndex(), 0);
        QCOMPARE(tab->currentRow(), -1);
        // Addresses are compared, so an equal copy of the defaults would not pass.
        QCOMPARE(&tab->profile(), &defaultsProfile());
    }

    void computeFollowsTheProfile()
    {
        tab->selectProfile(0);
        QCOMPARE(tab->btn_Compute->text(), QStringLiteral("Compute All"));
        QVERIFY(tab->btn_Compute->isEnabled());
        // The flag is set on the subject before its profile is chosen, so choosing it must read
        // the flag and switch the button off.
        model->subject(1).setComputed(true);
        tab->selectProfile(2);
        QCOMPARE(tab->btn_Compute->text(), QStringLiteral("Compute"));
        QVERIFY(!tab->btn_Compute->isEnabled());
        model->subject(1).setComputed(false);
        tab->offerComputeAgain();
        QVERIFY(tab->btn_Compute->isEnabled());
        // Subject 1 is not the chosen one, so the button stays on; the same call naming the chosen
        // subject then switches it off.
        tab->subjectComputed(&model->subject(0));
        QVERIFY(tab->btn_Compute->isEnabled());
        tab->subjectComputed(&model->subject(1));
        QVERIFY(!tab->btn_Compute->isEnabled());
    }

    void controlsEditTheProfilesChoice()
    {
        tab->selectProfile(2); // Subject 2
        tab->setMeasure(core::Measure::PartialCorrelation);
        tab->setValues(core::MatrixValues::Negative);
        tab->setComputeMst(false);
        tab->setLedoitWolf(true);
        tab->setDynamic(true);
        const core::AnalysisChoice &choice = model->subject(1).choice();
        QVERIFY(choice.measure == core::Measure::PartialCorrelation);
        QVERIFY(choice.values == core::MatrixValues::Negative);
        QVERIFY(!choice.spanningTrees && choice.ledoitWolf);
        QVERIFY(choice.scope == core::Scope::Windows);
        QVERIFY(tab->rbtn_PartialCorrelation->isChecked() && tab->rdBtn_Dynamic->isChecked());
        // The edits must land in the chosen profile alone; the defaults still hold plain
        // correlation.
        QVERIFY(defaultsProfile().choice().measure == core::Measure::Correlation);

        // Another profile shows its own; back again, this one's.
        tab->selectProfile(1);
        // showProfile fills the controls from the chosen profile, so selectProfile has to come
        // first. Profile 1 was never edited and shows a fresh subject's choice.
        tab->showProfile();
        QVERIFY(tab->rbtn_Correlation->isChecked() && tab->rbtn_AbsoluteMtx->isChecked());
        QVERIFY(tab->chkBox_ComputeMST->isChecked() && tab->rdBtn_Static->isChecked());
        tab->selectProfile(2);
        tab->showProfile();
        QVERIFY(tab->rbtn_PartialCorrelation->isChecked() && tab->rbtn_NegativeMtx->isChecked());
        QVERIFY(!tab->chkBox_ComputeMST->isChecked() && tab->chkBox_LedoitWolf->isChecked());
    }

    // A strategy chooses its preset (its censoring too), the other controls
    // change it; each profile shows its own; the FD threshold's range is the
    // core's limit.
    void denoisingControlsEditTheProfile()
    {
        QCOMPARE(tab->dspin_FdThreshold->maximum(), core::limits::MostFdThresholdMm);
        // The extra entry is the one for no strategy at index 0, which is also what setStrategy(0)
        // picks at the end of this test.
        QCOMPARE(tab->cbox_Strategy->count(), 1 + core::denoise::strategyNames().size());
        tab->selectProfile(1);
        tab->setStrategy(tab->cbox_Strategy->findText(QStringLiteral("scrubbing")));
        // A reference into the subject, not a copy: the checks below read later edits through it,
        // as when the threshold goes from the preset's 0.2 to 0.5.
        const core::denoise::DenoiseOptions &d = model->subject(0).denoise();
        QVERIFY(d.strategy.name == core::denoise::StrategyName::Scrubbing);
        QVERIFY(d.strategy.wmCsf == core::denoise::Expansion::Full);
        QCOMPARE(d.censoring.fdThreshold, 0.2);
        QCOMPARE(tab->dspin_FdThreshold->value(), 0.2);
        tab->dspin_FdThreshold->setValue(0.5);
        tab->setFdThreshold(0.5);
        tab->setHighPass(0.01);
        tab->setLowPass(0.1);
        tab->setButterworth(true);
        tab->setRepetitionTime(2);
        QCOMPARE(d.censoring.fdThreshold, 0.5);
        QVERIFY(d.filter == core::denoise::FilterKind::Butterworth && d.highPassHz == 0.01 && d.lowPassHz == 0.1);
        QCOMPARE(model->subject(0).repetitionTime(), 2.0);
        // Subject 2 must stay without any denoising while subject 1 is edited.
        QVERIFY(!model->subject(1).denoise().any());

        tab->selectProfile(2);
        tab->showProfile();
        QCOMPARE(tab->cbox_Strategy->currentIndex(), 0);
        // Showing this profile takes the spin box from 0.5 back to 0. That change must not be
        // stored as an edit, neither here nor in the profile shown before.
        QCOMPARE(tab->dspin_FdThreshold->value(), 0.0);
        QVERIFY(!tab->chkBox_Butterworth->isChecked());
        QVERIFY(!model->subject(1).denoise().any());
        tab->selectProfile(1);
        tab->showProfile();
        QCOMPARE(tab->cbox_Strategy->currentText(), QStringLiteral("scrubbing"));
        QCOMPARE(tab->dspin_FdThreshold->value(), 0.5);
        // The value was given to the slot and not typed into the spin box, so it can only appear
        // here by way of the profile.
        QCOMPARE(tab->dspin_LowPass->value(), 0.1);
        QCOMPARE(tab->dspin_RepetitionTime->value(), 2.0);
        QVERIFY(tab->chkBox_Butterworth->isChecked());
        QCOMPARE(d.censoring.fdThreshold, 0.5); // showing wrote nothing back
        tab->setStrategy(0);
        QVERIFY(model->subject(0).denoise().strategy.name == core::denoise::StrategyName::None);
    }

    // Voxel to voxel takes the correlation and offers no other measure.
    void voxelToVoxelOnlyCorrelates()
    {
        tab->selectProfile(1);
        // Starting from covariance makes the forced change to correlation visible; a fresh profile
        // already has correlation.
        tab->setMeasure(core::Measure::Covariance);
        tab->chooseVoxelRegion(2);
        const Subject &s = model->subject(0);
        QVERIFY(s.regionMode() == RegionMode::VoxelToVoxel);
        QCOMPARE(s.voxelVoi(), 2);
        QVERIFY(s.choice().measure == core::Measure::Correlation);
        QVERIFY(tab->rbtn_VoxelToVoxel->isChecked() && tab->rbtn_Correlation->isChecked());
        QVERIFY(!tab->rbtn_Covariance->isEnabled() && !tab->btn_ConfigureVOIs->isEnabled());
        tab->setSeedToSeed();
        QVERIFY(s.regionMode() == RegionMode::SeedToSeed);
        // Going back to seeds keeps the voxel region that was chosen, and only the mode changes.
        QCOMPARE(s.voxelVoi(), 2);
        QVERIFY(tab->rbtn_Covariance->isEnabled() && tab->btn_ConfigureVOIs->isEnabled());
    }

private:
    // Members are destroyed in reverse order of declaration, which would take the model first;
    // cleanup resets both by hand, tab first.
    std::unique_ptr<ConnectivityTab> tab;
    std::unique_ptr<SubjectsModel> model;
};

QTEST_MAIN(TestConnectivityTab)
#include "tst_connectivitytab.moc"

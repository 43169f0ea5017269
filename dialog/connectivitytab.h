#pragma once

#include "core/choices.h"

#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QVBoxLayout;
class Subject;
class SubjectsModel;

// The main dialog's Functional Connectivity tab: the profile list (the
// defaults profile "All", then one per complete subject) and the controls
// of the profile's analysis choice, which they show and edit: the regions
// (seed to seed with its seeds, or voxel to voxel with its region), the
// measure with shrinkage and Fisher z, static or dynamic, the matrix values,
// the spanning tree and the denoising (a strategy over the subject's
// confounds table, a high-, low- or band-pass as cosines or a Butterworth
// filter, censoring by framewise displacement: the study file's "denoise"). The dialog connects the controls and hands their
// actions to the operations below.
class ConnectivityTab : public QWidget
{
    Q_OBJECT

public:
    explicit ConnectivityTab(QWidget *parent = nullptr);

    void setSubjects(SubjectsModel *model) { subjectsModel = model; }

    // The row of the subject whose profile the tab edits; -1 for the defaults profile.
    int currentRow() const { return row; }
    // The subject of currentRow, or the defaults profile.
    Subject &profile();

    // The profile list: an entry per complete subject, named after it.
    void addProfile(const QString &name, int subjectRow);
    void renameProfile(const QString &name, int subjectRow);
    // The rows of the subjects that have an entry (the complete ones), in list order.
    QVector<int> profileRows() const;
    // The subject of subjectRow is gone: its entry too (the defaults take
    // over if it was selected), and the later entries move up with their rows.
    void removeProfile(int subjectRow);

    // The profile of entry index: Compute's text and state.
    void selectProfile(int index);
    // The regions box lists the profile's regions; true when it lists any.
    bool listVoxelRegions();
    // The controls as the profile's choice is.
    void showProfile();

    void setSeedToSeed();
    void setVoxelToVoxel();
    // Entry index of the regions box; choosing a region chooses voxel to voxel.
    void chooseVoxelRegion(int index);
    // The "Select VOIs" dialog; Compute is offered when seeds are chosen.
    // Under "All" it lists the regions every complete subject has (by
    // name) and gives the choice to each of them. The button then reads
    // the number chosen.
    void chooseSeeds();
    void setMeasure(core::Measure measure);
    void setLedoitWolf(bool state);
    void setFisherZ(bool state);
    void setDynamic(bool dynamic);
    // The sliding windows' dialog; accepting it chooses dynamic.
    void configureDynamic();
    void setValues(core::MatrixValues values);
    void setComputeMst(bool state);
    // Denoising. A strategy chooses its preset, as the study file's
    // "strategy" does (its censoring too); a cut-off, a threshold or a
    // repetition time of 0 is none.
    void setStrategy(int index);
    void setHighPass(double hz);
    void setLowPass(double hz);
    void setButterworth(bool state);
    void setFdThreshold(double mm);
    void setRepetitionTime(double seconds);

    // Called each time a subject has become ready after a file was opened.
    void disableUnavailableOptions();
    // Compute is offered again for a profile whose result was released.
    void offerComputeAgain();
    // A result of subject was made: Compute is no longer offered for its profile.
    void subjectComputed(const Subject *subject);
    // Whether each result opens its window at once.
    bool showsResults() const;

    QVBoxLayout *verticalLayout_3 = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;
    QLabel *label_4 = nullptr;
    QComboBox *cBox_connectivityProfile = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QHBoxLayout *horizontalLayout_5 = nullptr;
    QRadioButton *rbtn_VoxelToVoxel = nullptr;
    QComboBox *cbox_ConfigureVOI = nullptr;
    QHBoxLayout *horizontalLayout_6 = nullptr;
    QRadioButton *rbtn_SeedToSeed = nullptr;
    QPushButton *btn_ConfigureVOIs = nullptr;
    QGroupBox *groupBox_3 = nullptr;
    QHBoxLayout *horizontalLayout_7 = nullptr;
    QRadioButton *rdBtn_Static = nullptr;
    QRadioButton *rdBtn_Dynamic = nullptr;
    QPushButton *btn_ConfigureDynamic = nullptr;
    QSpacerItem *horizontalSpacer_3 = nullptr;
    QGroupBox *group_ConnectivityType = nullptr;
    QHBoxLayout *horizontalLayout_8 = nullptr;
    QRadioButton *rbtn_Correlation = nullptr;
    QRadioButton *rbtn_PartialCorrelation = nullptr;
    QRadioButton *rbtn_Covariance = nullptr;
    QRadioButton *rbtn_Tangent = nullptr;
    QCheckBox *chkBox_LedoitWolf = nullptr;
    QCheckBox *chkBox_FisherZ = nullptr;
    QGroupBox *groupBox = nullptr;
    QHBoxLayout *horizontalLayout_9 = nullptr;
    QRadioButton *rbtn_AbsoluteMtx = nullptr;
    QRadioButton *rbtn_PositiveMtx = nullptr;
    QRadioButton *rbtn_NegativeMtx = nullptr;
    QGroupBox *groupBox_4 = nullptr;
    QHBoxLayout *horizontalLayout_10 = nullptr;
    QCheckBox *chkBox_ComputeMST = nullptr;
    QGroupBox *group_Denoising = nullptr;
    QVBoxLayout *verticalLayout_Denoising = nullptr;
    QLabel *lbl_Strategy = nullptr;
    QComboBox *cbox_Strategy = nullptr;
    QLabel *lbl_FdThreshold = nullptr;
    QDoubleSpinBox *dspin_FdThreshold = nullptr;
    QLabel *lbl_HighPass = nullptr;
    QDoubleSpinBox *dspin_HighPass = nullptr;
    QLabel *lbl_LowPass = nullptr;
    QDoubleSpinBox *dspin_LowPass = nullptr;
    QCheckBox *chkBox_Butterworth = nullptr;
    QLabel *lbl_RepetitionTime = nullptr;
    QDoubleSpinBox *dspin_RepetitionTime = nullptr;
    QSpacerItem *verticalSpacer = nullptr;
    QFrame *line = nullptr;
    QHBoxLayout *horizontalLayout_11 = nullptr;
    QCheckBox *chkBox_ShowResults = nullptr;
    QSpacerItem *horizontalSpacer_4 = nullptr;
    QPushButton *btn_Compute = nullptr;

private:
    void setupUi();
    void retranslateUi();
    int profileEntry(int subjectRow) const;
    // The seed-to-seed / voxel-to-voxel controls as the profile has them.
    void showSelectionMode(const Subject &s);
    // The measure, shrinkage, Fisher z and static/dynamic controls.
    void showEstimatorChoices(const Subject &s);
    // The seed button's text: the number of seeds the profile has (under
    // "All": that every complete subject has), or "select".
    void showSeedCount();
    void chooseSeedsForAll();
    // The denoising controls, without writing back into the profile.
    void showDenoising(const Subject &s);

    SubjectsModel *subjectsModel = nullptr;
    int row = -1;
};

/*
 * Builds the tab where an analysis is set up and keeps its controls in step with one profile at a
 * time: a subject's own, or the defaults behind the entry All. The member row says which, -1 for
 * All, and profile() turns it into the object that the setters write and the show methods read.
 * selectProfile has to run before listVoxelRegions and showProfile, which read the profile it
 * picks. Seeds are the exception under All: they are written to the listed subjects, not to the
 * defaults.
 */
#include "dialog/connectivitytab.h"

#include "core/denoisekeys.h"
#include "core/denoise/strategy.h"
#include "core/validation.h"
#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/dialogtext.h"
#include "dialog/dynamicwindowdialog.h"
#include "dialog/voiselectiondialog.h"
#include "plugin/prompts/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>


namespace {

// Item 0 of a combo box as a heading: bold and not selectable.
void makeHeadingItem(QComboBox *combo)
{
    // A combo box has a QStandardItemModel unless it was given another; with a different model, or
    // without items, the box is left as it is.
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    if (!model || model->rowCount() == 0)
        return;
    QStandardItem *item = model->item(0);
    QFont font = item->font();
    font.setBold(true);
    font.setWeight(75);
    item->setFont(font);
    // The item stays enabled, and setCurrentIndex can still show it as the current one.
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
}

// A count of 1 has a sentence of its own; 0 takes the plural, as in V1: 0 voxels of the run.
QString voxelCountText(const QString &region, int voxels)
{
    return voxels == 1 ? dialogtext::tr("%1: 1 voxel of the run").arg(region)
                       : dialogtext::tr("%1: %2 voxels of the run").arg(region).arg(voxels);
}

} // namespace

ConnectivityTab::ConnectivityTab(QWidget *parent)
    : QWidget(parent)
{
    // The widgets must exist before retranslateUi, which uses their pointers unchecked.
    setupUi();
    retranslateUi();
    // All carries -1, the value row has for the defaults, so that entry data and row share one
    // numbering.
    cBox_connectivityProfile->setItemData(0, -1, Qt::UserRole);
    // The form keeps it unchecked and uncheckable; voxel to voxel is offered.
    rbtn_VoxelToVoxel->setCheckable(true);
}

// Creates the widgets and layouts without texts. Each set of radio buttons has a group box of its
// own as parent, because Qt makes radio buttons with the same parent exclude each other: with a
// shared parent, choosing Dynamic would uncheck Correlation.
void ConnectivityTab::setupUi()
{
    setObjectName(QString::fromUtf8("tab_Connectivity"));
    // Disabling the tab disables its children too, so no control takes input until
    // setEnabled(true) is called on the tab.
    setEnabled(false);
    verticalLayout_3 = new QVBoxLayout(this);
    verticalLayout_3->setSpacing(6);
    verticalLayout_3->setContentsMargins(11, 11, 11, 11);
    verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));

    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setSpacing(6);
    horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
    label_4 = new QLabel(this);
    label_4->setObjectName(QString::fromUtf8("label_4"));
    label_4->setMinimumSize(QSize(180, 0));
    label_4->setStyleSheet(QString::fromUtf8("background-color: #feffbb;\npadding: 5px;\ncolor: rgb(0, 0, 0);"));
    label_4->setTextFormat(Qt::RichText);
    label_4->setWordWrap(true);
    horizontalLayout_4->addWidget(label_4);
    cBox_connectivityProfile = new QComboBox(this);
    // An empty entry holds the place of All, since retranslateUi sets its text with
    // setItemText(0), which does nothing when there is no entry 0.
    cBox_connectivityProfile->addItem(QString());
    cBox_connectivityProfile->setObjectName(QString::fromUtf8("cBox_connectivityProfile"));
    QSizePolicy growing(QSizePolicy::Expanding, QSizePolicy::Fixed);
    growing.setHorizontalStretch(0);
    growing.setVerticalStretch(0);
    growing.setHeightForWidth(cBox_connectivityProfile->sizePolicy().hasHeightForWidth());
    cBox_connectivityProfile->setSizePolicy(growing);
    cBox_connectivityProfile->setMinimumSize(QSize(150, 0));
    horizontalLayout_4->addWidget(cBox_connectivityProfile);
    verticalLayout_3->addLayout(horizontalLayout_4);

    groupBox_2 = new QGroupBox(this);
    groupBox_2->setObjectName(QString::fromUtf8("groupBox_2"));
    verticalLayout_5 = new QVBoxLayout(groupBox_2);
    verticalLayout_5->setSpacing(6);
    verticalLayout_5->setContentsMargins(11, 11, 11, 11);
    verticalLayout_5->setObjectName(QString::fromUtf8("verticalLayout_5"));
    horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setSpacing(6);
    horizontalLayout_5->setObjectName(QString::fromUtf8("horizontalLayout_5"));
    rbtn_VoxelToVoxel = new QRadioButton(groupBox_2);
    rbtn_VoxelToVoxel->setObjectName(QString::fromUtf8("rbtn_VoxelToVoxel"));
    // Qt ignores setChecked(true) on a button that is not checkable, so showSelectionMode can
    // select this one only after the constructor has made it checkable.
    rbtn_VoxelToVoxel->setCheckable(false);
    rbtn_VoxelToVoxel->setChecked(false);
    horizontalLayout_5->addWidget(rbtn_VoxelToVoxel);
    cbox_ConfigureVOI = new QComboBox(groupBox_2);
    cbox_ConfigureVOI->addItem(QString());
    cbox_ConfigureVOI->setObjectName(QString::fromUtf8("cbox_ConfigureVOI"));
    cbox_ConfigureVOI->setMinimumSize(QSize(150, 0));
    horizontalLayout_5->addWidget(cbox_ConfigureVOI);
    verticalLayout_5->addLayout(horizontalLayout_5);
    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setSpacing(6);
    horizontalLayout_6->setObjectName(QString::fromUtf8("horizontalLayout_6"));
    rbtn_SeedToSeed = new QRadioButton(groupBox_2);
    rbtn_SeedToSeed->setObjectName(QString::fromUtf8("rbtn_SeedToSeed"));
    rbtn_SeedToSeed->setChecked(true);
    horizontalLayout_6->addWidget(rbtn_SeedToSeed);
    btn_ConfigureVOIs = new QPushButton(groupBox_2);
    btn_ConfigureVOIs->setObjectName(QString::fromUtf8("btn_ConfigureVOIs"));
    horizontalLayout_6->addWidget(btn_ConfigureVOIs);
    verticalLayout_5->addLayout(horizontalLayout_6);
    verticalLayout_3->addWidget(groupBox_2);

    groupBox_3 = new QGroupBox(this);
    groupBox_3->setObjectName(QString::fromUtf8("groupBox_3"));
    horizontalLayout_7 = new QHBoxLayout(groupBox_3);
    horizontalLayout_7->setSpacing(6);
    horizontalLayout_7->setContentsMargins(11, 11, 11, 11);
    horizontalLayout_7->setObjectName(QString::fromUtf8("horizontalLayout_7"));
    rdBtn_Static = new QRadioButton(groupBox_3);
    rdBtn_Static->setObjectName(QString::fromUtf8("rdBtn_Static"));
    rdBtn_Static->setChecked(true);
    horizontalLayout_7->addWidget(rdBtn_Static);
    rdBtn_Dynamic = new QRadioButton(groupBox_3);
    rdBtn_Dynamic->setObjectName(QString::fromUtf8("rdBtn_Dynamic"));
    horizontalLayout_7->addWidget(rdBtn_Dynamic);
    btn_ConfigureDynamic = new QPushButton(groupBox_3);
    btn_ConfigureDynamic->setObjectName(QString::fromUtf8("btn_ConfigureDynamic"));
    btn_ConfigureDynamic->setFlat(true);
    horizontalLayout_7->addWidget(btn_ConfigureDynamic);
    horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_7->addItem(horizontalSpacer_3);
    verticalLayout_3->addWidget(groupBox_3);

    group_ConnectivityType = new QGroupBox(this);
    group_ConnectivityType->setObjectName(QString::fromUtf8("group_ConnectivityType"));
    horizontalLayout_8 = new QHBoxLayout(group_ConnectivityType);
    horizontalLayout_8->setSpacing(6);
    horizontalLayout_8->setContentsMargins(11, 11, 11, 11);
    horizontalLayout_8->setObjectName(QString::fromUtf8("horizontalLayout_8"));
    rbtn_Correlation = new QRadioButton(group_ConnectivityType);
    rbtn_Correlation->setObjectName(QString::fromUtf8("rbtn_Correlation"));
    rbtn_Correlation->setChecked(true);
    horizontalLayout_8->addWidget(rbtn_Correlation);
    rbtn_PartialCorrelation = new QRadioButton(group_ConnectivityType);
    rbtn_PartialCorrelation->setObjectName(QString::fromUtf8("rbtn_PartialCorrelation"));
    horizontalLayout_8->addWidget(rbtn_PartialCorrelation);
    rbtn_Covariance = new QRadioButton(group_ConnectivityType);
    rbtn_Covariance->setObjectName(QString::fromUtf8("rbtn_Covariance"));
    horizontalLayout_8->addWidget(rbtn_Covariance);
    rbtn_Tangent = new QRadioButton(group_ConnectivityType);
    rbtn_Tangent->setObjectName(QString::fromUtf8("rbtn_Tangent"));
    horizontalLayout_8->addWidget(rbtn_Tangent);
    chkBox_LedoitWolf = new QCheckBox(group_ConnectivityType);
    chkBox_LedoitWolf->setObjectName(QString::fromUtf8("chkBox_LedoitWolf"));
    horizontalLayout_8->addWidget(chkBox_LedoitWolf);
    chkBox_FisherZ = new QCheckBox(group_ConnectivityType);
    chkBox_FisherZ->setObjectName(QString::fromUtf8("chkBox_FisherZ"));
    horizontalLayout_8->addWidget(chkBox_FisherZ);
    verticalLayout_3->addWidget(group_ConnectivityType);

    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QString::fromUtf8("groupBox"));
    horizontalLayout_9 = new QHBoxLayout(groupBox);
    horizontalLayout_9->setSpacing(6);
    horizontalLayout_9->setContentsMargins(11, 11, 11, 11);
    horizontalLayout_9->setObjectName(QString::fromUtf8("horizontalLayout_9"));
    rbtn_AbsoluteMtx = new QRadioButton(groupBox);
    rbtn_AbsoluteMtx->setObjectName(QString::fromUtf8("rbtn_AbsoluteMtx"));
    rbtn_AbsoluteMtx->setChecked(true);
    horizontalLayout_9->addWidget(rbtn_AbsoluteMtx);
    rbtn_PositiveMtx = new QRadioButton(groupBox);
    rbtn_PositiveMtx->setObjectName(QString::fromUtf8("rbtn_PositiveMtx"));
    horizontalLayout_9->addWidget(rbtn_PositiveMtx);
    rbtn_NegativeMtx = new QRadioButton(groupBox);
    rbtn_NegativeMtx->setObjectName(QString::fromUtf8("rbtn_NegativeMtx"));
    horizontalLayout_9->addWidget(rbtn_NegativeMtx);
    verticalLayout_3->addWidget(groupBox);

    groupBox_4 = new QGroupBox(this);
    groupBox_4->setObjectName(QString::fromUtf8("groupBox_4"));
    horizontalLayout_10 = new QHBoxLayout(groupBox_4);
    horizontalLayout_10->setSpacing(6);
    horizontalLayout_10->setContentsMargins(11, 11, 11, 11);
    horizontalLayout_10->setObjectName(QString::fromUtf8("horizontalLayout_10"));
    chkBox_ComputeMST = new QCheckBox(groupBox_4);
    chkBox_ComputeMST->setObjectName(QString::fromUtf8("chkBox_ComputeMST"));
    chkBox_ComputeMST->setChecked(true);
    horizontalLayout_10->addWidget(chkBox_ComputeMST);
    verticalLayout_3->addWidget(groupBox_4);

    group_Denoising = new QGroupBox(this);
    group_Denoising->setObjectName(QString::fromUtf8("group_Denoising"));
    verticalLayout_Denoising = new QVBoxLayout(group_Denoising);
    verticalLayout_Denoising->setSpacing(6);
    verticalLayout_Denoising->setContentsMargins(11, 11, 11, 11);
    // Both helpers take the member pointer by reference and fill it in. This one also adds the
    // label to the row, while a spin box is added by the caller.
    const auto labelled = [this](QHBoxLayout *row, QLabel *&label, const char *name) {
        label = new QLabel(group_Denoising);
        label->setObjectName(QString::fromUtf8(name));
        row->addWidget(label);
    };
    // The minimum has to stay 0: Qt shows a box's special value text in place of its minimum, so a
    // stored 0 reads as none, no censoring or unknown. Decimals also limit what can be entered:
    // with 4 of them the smallest frequency above 0 is 0.0001 Hz.
    const auto spinBox = [this](QDoubleSpinBox *&box, const char *name, double most, int decimals, double step) {
        box = new QDoubleSpinBox(group_Denoising);
        box->setObjectName(QString::fromUtf8(name));
        box->setRange(0, most);
        box->setDecimals(decimals);
        box->setSingleStep(step);
    };
    auto *strategyRow = new QHBoxLayout();
    labelled(strategyRow, lbl_Strategy, "lbl_Strategy");
    cbox_Strategy = new QComboBox(group_Denoising);
    cbox_Strategy->setObjectName(QString::fromUtf8("cbox_Strategy"));
    cbox_Strategy->addItem(QString());
    // Strategy i of the core's list becomes entry i + 1. showDenoising and setStrategy convert
    // with that offset, so an entry added before or between these would shift the choice.
    for (const QString &name : core::denoise::strategyNames())
        cbox_Strategy->addItem(name);
    strategyRow->addWidget(cbox_Strategy);
    labelled(strategyRow, lbl_FdThreshold, "lbl_FdThreshold");
    // Taking the upper bound from the core's limits keeps the box from offering a threshold above
    // it.
    spinBox(dspin_FdThreshold, "dspin_FdThreshold", core::limits::MostFdThresholdMm, 2, 0.05);
    strategyRow->addWidget(dspin_FdThreshold);
    strategyRow->addStretch();
    verticalLayout_Denoising->addLayout(strategyRow);
    auto *filterRow = new QHBoxLayout();
    labelled(filterRow, lbl_HighPass, "lbl_HighPass");
    spinBox(dspin_HighPass, "dspin_HighPass", 10, 4, 0.001);
    filterRow->addWidget(dspin_HighPass);
    labelled(filterRow, lbl_LowPass, "lbl_LowPass");
    spinBox(dspin_LowPass, "dspin_LowPass", 10, 4, 0.01);
    filterRow->addWidget(dspin_LowPass);
    chkBox_Butterworth = new QCheckBox(group_Denoising);
    chkBox_Butterworth->setObjectName(QString::fromUtf8("chkBox_Butterworth"));
    filterRow->addWidget(chkBox_Butterworth);
    labelled(filterRow, lbl_RepetitionTime, "lbl_RepetitionTime");
    spinBox(dspin_RepetitionTime, "dspin_RepetitionTime", 100, 3, 0.1);
    filterRow->addWidget(dspin_RepetitionTime);
    filterRow->addStretch();
    verticalLayout_Denoising->addLayout(filterRow);
    verticalLayout_3->addWidget(group_Denoising);

    // This spacer takes the spare height, which keeps the groups at the top and the Compute row at
    // the bottom.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_3->addItem(verticalSpacer);

    line = new QFrame(this);
    line->setObjectName(QString::fromUtf8("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout_3->addWidget(line);

    horizontalLayout_11 = new QHBoxLayout();
    horizontalLayout_11->setSpacing(6);
    horizontalLayout_11->setObjectName(QString::fromUtf8("horizontalLayout_11"));
    chkBox_ShowResults = new QCheckBox(this);
    chkBox_ShowResults->setObjectName(QString::fromUtf8("chkBox_ShowResults"));
    chkBox_ShowResults->setChecked(true);
    horizontalLayout_11->addWidget(chkBox_ShowResults);
    horizontalSpacer_4 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_11->addItem(horizontalSpacer_4);
    btn_Compute = new QPushButton(this);
    btn_Compute->setObjectName(QString::fromUtf8("btn_Compute"));
    QFont bold;
    bold.setBold(true);
    bold.setWeight(75);
    btn_Compute->setFont(bold);
    btn_Compute->setFlat(false);
    horizontalLayout_11->addWidget(btn_Compute);
    verticalLayout_3->addLayout(horizontalLayout_11);
}

// Sets the texts on widgets that setupUi has made. Those that depend on state go back to their
// starting words: the seed button to select, the main button to Compute All. After a later call,
// showSeedCount and selectProfile have to run again to show the current state.
void ConnectivityTab::retranslateUi()
{
    label_4->setText(dialogtext::tr("<html><head/><body><p><span style=\" font-size:9pt;\">Estimate the connectivity "
                        "for</span></p></body></html>"));
    cBox_connectivityProfile->setItemText(0, dialogtext::tr("All"));
    groupBox_2->setTitle(dialogtext::tr("Configuration"));
    rbtn_VoxelToVoxel->setToolTip(
        dialogtext::tr("<html><head/><body><p>Compute the connectivity between all the voxels within a VOI. "
           "<span style=\" font-weight:600;\">This will result into a huge matrix and any subsequent "
           "graph analysis might be computationally intense and time consuming.</span></p></body></html>"));
    rbtn_VoxelToVoxel->setText(dialogtext::tr("&Voxel to voxel"));
    cbox_ConfigureVOI->setItemText(0, dialogtext::tr("select"));
    cbox_ConfigureVOI->setToolTip(
        dialogtext::tr("<html><head/><body><p>Select a VOI, in case there are multiple ones.</p></body></html>"));
    rbtn_SeedToSeed->setToolTip(dialogtext::tr("Compute the connectivity between the defined VOIs."));
    rbtn_SeedToSeed->setText(dialogtext::tr("&Seed to seed"));
    btn_ConfigureVOIs->setText(dialogtext::tr("select"));
    groupBox_3->setTitle(dialogtext::tr("Connectivity"));
    rdBtn_Static->setText(dialogtext::tr("Static"));
    rdBtn_Dynamic->setText(dialogtext::tr("&Dynamic"));
    btn_ConfigureDynamic->setText(dialogtext::tr("configure"));
    group_ConnectivityType->setTitle(dialogtext::tr("Measure"));
    rbtn_Correlation->setText(dialogtext::tr("&Correlation"));
    rbtn_PartialCorrelation->setText(dialogtext::tr("&Partial Correlation"));
    rbtn_Covariance->setText(dialogtext::tr("C&ovariance"));
    rbtn_Tangent->setText(dialogtext::tr("&Tangent"));
    chkBox_LedoitWolf->setText(dialogtext::tr("Ledoit-Wolf shrinkage"));
    chkBox_LedoitWolf->setToolTip(dialogtext::tr("Derive the measure from the Ledoit-Wolf shrunk covariance"));
    chkBox_FisherZ->setText(dialogtext::tr("Fisher z"));
    chkBox_FisherZ->setToolTip(dialogtext::tr("atanh of the correlations and partial correlations off the diagonal"));
    groupBox->setTitle(dialogtext::tr("Matrix Values"));
    rbtn_AbsoluteMtx->setText(dialogtext::tr("&Absolute"));
    rbtn_PositiveMtx->setText(dialogtext::tr("Positi&ve"));
    rbtn_NegativeMtx->setText(dialogtext::tr("Negat&ive"));
    groupBox_4->setTitle(dialogtext::tr("Filter"));
    chkBox_ComputeMST->setText(dialogtext::tr("compute Minimum Spanning Tree"));
    group_Denoising->setTitle(dialogtext::tr("Denoising"));
    lbl_Strategy->setText(dialogtext::tr("strategy"));
    cbox_Strategy->setItemText(0, dialogtext::tr("none"));
    cbox_Strategy->setToolTip(dialogtext::tr("Confounds by fMRIPrep's names from the subject's confounds table "
                                             "(Data tab), as the study file's \"strategy\""));
    lbl_FdThreshold->setText(dialogtext::tr("censor FD above"));
    dspin_FdThreshold->setSuffix(dialogtext::tr(" mm"));
    dspin_FdThreshold->setSpecialValueText(dialogtext::tr("no censoring"));
    lbl_HighPass->setText(dialogtext::tr("high-pass"));
    dspin_HighPass->setSuffix(dialogtext::tr(" Hz"));
    dspin_HighPass->setSpecialValueText(dialogtext::tr("none"));
    lbl_LowPass->setText(dialogtext::tr("low-pass"));
    dspin_LowPass->setSuffix(dialogtext::tr(" Hz"));
    dspin_LowPass->setSpecialValueText(dialogtext::tr("none"));
    chkBox_Butterworth->setText(dialogtext::tr("Butterworth"));
    chkBox_Butterworth->setToolTip(dialogtext::tr("A zero-phase Butterworth filter of order 5 instead of cosines "
                                                  "in the regression"));
    lbl_RepetitionTime->setText(dialogtext::tr("TR"));
    dspin_RepetitionTime->setSuffix(dialogtext::tr(" s"));
    dspin_RepetitionTime->setSpecialValueText(dialogtext::tr("unknown"));
    dspin_RepetitionTime->setToolTip(dialogtext::tr("The run's repetition time, which the filters need"));
    chkBox_ShowResults->setText(dialogtext::tr("Show Single Subject's Results Dialog"));
    btn_Compute->setText(dialogtext::tr("Compute All"));
}

// Falls back to the defaults not only for row -1 but also without a model or with a row past its
// end, so callers get a valid object in each case. A caller that must not edit the defaults by
// accident has to check row itself, as chooseSeeds does.
Subject &ConnectivityTab::profile()
{
    if (subjectsModel && row >= 0 && row < subjectsModel->count())
        return subjectsModel->subject(row);
    return defaultsProfile();
}

// Finds the combo box entry that stands for a subject row, or gives -1. The search starts at 1
// because entry 0 is All. Entry and row are different numbers: the entries follow the order of
// addProfile calls, so row 0 may well be entry 3.
int ConnectivityTab::profileEntry(int subjectRow) const
{
    for (int i = 1; i < cBox_connectivityProfile->count(); ++i) {
        if (cBox_connectivityProfile->itemData(i, Qt::UserRole).toInt() == subjectRow)
            return i;
    }
    return -1;
}

// The row is stored as the entry's user data, under Qt::UserRole, where the other methods look it
// up. Duplicates are not filtered: with two entries for one row, profileEntry finds just the
// first.
void ConnectivityTab::addProfile(const QString &name, int subjectRow)
{
    cBox_connectivityProfile->addItem(name, subjectRow);
}

// Gives the rows in entry order, without All. chooseSeedsForAll depends on that order, as the
// first row decides how the common regions are sorted.
QVector<int> ConnectivityTab::profileRows() const
{
    QVector<int> rows;
    for (int i = 1; i < cBox_connectivityProfile->count(); ++i)
        rows.append(cBox_connectivityProfile->itemData(i, Qt::UserRole).toInt());
    return rows;
}

// A subject without an entry yet has nothing to rename there.
void ConnectivityTab::renameProfile(const QString &name, int subjectRow)
{
    const int entry = profileEntry(subjectRow);
    if (entry > 0)
        cBox_connectivityProfile->setItemText(entry, name);
}

// Drops a subject's entry and renumbers the rest, as the subjects after it move up by one row.
// With entries for rows 0, 1 and 2, removing row 1 takes out the second and turns the third's 2
// into 1. The renumbering is done even when the subject has no entry.
void ConnectivityTab::removeProfile(int subjectRow)
{
    // Looked up before the renumbering, because afterwards the next subject's entry carries the
    // same row and could be taken for the removed one.
    const int entry = profileEntry(subjectRow);
    QComboBox *profiles = cBox_connectivityProfile;
    for (int i = 1; i < profiles->count(); ++i) {
        const int entryRow = profiles->itemData(i, Qt::UserRole).toInt();
        if (entryRow > subjectRow)
            profiles->setItemData(i, entryRow - 1, Qt::UserRole);
    }
    if (entry > 0) {
        // A removed subject's profile gives way to the defaults, not to a neighbour.
        if (profiles->currentIndex() == entry)
            profiles->setCurrentIndex(0);
        profiles->removeItem(entry);
    }
    // The selected entry may have been renumbered without a change of selection, so row is read
    // again from its data. Otherwise it would point one subject too far.
    const int selected = profiles->currentIndex();
    row = selected <= 0 ? -1 : profiles->itemData(selected, Qt::UserRole).toInt();
}

// Makes an entry's subject the current profile; index 0, and -1 for no selection, stand for the
// defaults. The controls are not refreshed here apart from the Compute button.
void ConnectivityTab::selectProfile(int index)
{
    row = index <= 0 ? -1 : cBox_connectivityProfile->itemData(index, Qt::UserRole).toInt();
    btn_Compute->setEnabled(true);
    btn_Compute->setText(row == -1 ? dialogtext::tr("Compute All") : dialogtext::tr("Compute"));
    // A subject that already has its result has nothing to compute. All is left enabled, whatever
    // its subjects' state.
    if (row != -1 && profile().computed())
        btn_Compute->setEnabled(false);
}

// Refills the list of regions for voxel to voxel and tells whether there is a choice to make.
// Under All, or with fewer than two regions, the list is left with its heading alone and the
// answer is false.
bool ConnectivityTab::listVoxelRegions()
{
    QComboBox *combo = cbox_ConfigureVOI;
    combo->clear();
    combo->addItem(dialogtext::tr("select"));

    if (row == -1)
        return false;
    Subject &s = profile();
    const int count = s.numberOfVois(true);
    if (count <= 1)
        return false;

    const QStringList names = s.voiNames();
    const QVector<QVector<core::RunVoxel>> &voxels = s.regionVoxels();
    // Bounded by both the count and the names, which need not be equally long. The tooltip is
    // likewise set only for regions that have a voxel list.
    for (int i = 0; i < count && i < names.size(); ++i) {
        combo->addItem(names.at(i), i);
        if (i < voxels.size())
            combo->setItemData(combo->count() - 1, voxelCountText(names.at(i), voxels.at(i).size()),
                               Qt::ToolTipRole);
    }
    // voxelVoi is the position in this list, heading included, not the region's index: the region
    // at index 0 is entry 1, and 0 selects the heading. chooseVoxelRegion stores it the same way.
    if (s.voxelVoi() >= 0)
        combo->setCurrentIndex(s.voxelVoi());
    // Repeated on each refill, since clear() has thrown away the styled item.
    makeHeadingItem(combo);
    return true;
}

// Brings the controls in line with the current profile. The region list is used as it stands, so
// listVoxelRegions must have filled it for this profile beforehand.
void ConnectivityTab::showProfile()
{
    showSeedCount();
    const Subject &s = profile();
    // The upper bound matters when the list holds only its heading: a stored position of 3 against
    // a count of 1 is left alone, where setCurrentIndex(3) would leave no entry current.
    if (s.regionMode() == RegionMode::VoxelToVoxel && s.voxelVoi() >= 0 && s.voxelVoi() < cbox_ConfigureVOI->count())
        cbox_ConfigureVOI->setCurrentIndex(s.voxelVoi());
    showSelectionMode(s);
    showEstimatorChoices(s);
    switch (s.choice().values) {
    case core::MatrixValues::Absolute:
        rbtn_AbsoluteMtx->setChecked(true);
        break;
    case core::MatrixValues::Positive:
        rbtn_PositiveMtx->setChecked(true);
        break;
    case core::MatrixValues::Negative:
        rbtn_NegativeMtx->setChecked(true);
        break;
    }
    chkBox_ComputeMST->setChecked(s.computeMst());
    showDenoising(s);
}

void ConnectivityTab::showDenoising(const Subject &s)
{
    const core::denoise::DenoiseOptions &d = s.denoise();
    // Showing values must not count as editing them. With signals blocked until the method
    // returns, filling one box cannot start a handler that writes to the profile while the others
    // still show the previous one. It also lets setStrategy call this method without being entered
    // again.
    const QSignalBlocker strategy(cbox_Strategy), fd(dspin_FdThreshold), high(dspin_HighPass), low(dspin_LowPass),
        butterworth(chkBox_Butterworth), tr(dspin_RepetitionTime);
    // Entry 0 is none, then the strategies in the core's order.
    cbox_Strategy->setCurrentIndex(d.strategy.name == core::denoise::StrategyName::None
                                       ? 0
                                       : int(core::denoise::strategyNames().indexOf(
                                             core::denoise::strategyName(d.strategy.name))) + 1);
    // Qt rounds to the box's decimals, so a stored high-pass of 0.00806 Hz shows as 0.0081. The
    // profile keeps the exact number until the user edits the box.
    dspin_FdThreshold->setValue(d.censoring.fdThreshold);
    dspin_HighPass->setValue(d.highPassHz);
    dspin_LowPass->setValue(d.lowPassHz);
    chkBox_Butterworth->setChecked(d.filter == core::denoise::FilterKind::Butterworth);
    dspin_RepetitionTime->setValue(s.repetitionTime());
}

// Applies the chosen strategy's presets. Entry 2 is the name at index 1 of the core's list; entry
// 0 leaves the name at None, whose presets are applied like any other's.
void ConnectivityTab::setStrategy(int index)
{
    core::denoise::DenoiseOptions &d = profile().denoise();
    core::denoise::StrategyName name = core::denoise::StrategyName::None;
    if (index > 0)
        core::denoise::strategyNamed(core::denoise::strategyNames().value(index - 1), &name);
    // Both parts are replaced whole, so a threshold set by hand is lost when the strategy changes.
    // The filter settings and the repetition time stay as they are.
    d.strategy = core::denoise::presetStrategy(name);
    d.censoring = core::denoise::presetCensoring(name);
    // The preset brings its own threshold, which the box does not show yet.
    showDenoising(profile());
}

void ConnectivityTab::setHighPass(double hz)
{
    profile().denoise().highPassHz = hz;
}

void ConnectivityTab::setLowPass(double hz)
{
    profile().denoise().lowPassHz = hz;
}

void ConnectivityTab::setButterworth(bool state)
{
    profile().denoise().filter = state ? core::denoise::FilterKind::Butterworth : core::denoise::FilterKind::Cosine;
}

void ConnectivityTab::setFdThreshold(double mm)
{
    profile().denoise().censoring.fdThreshold = mm;
}

// The repetition time belongs to the subject and not to its denoising options, so it goes through
// the subject's own setter.
void ConnectivityTab::setRepetitionTime(double seconds)
{
    profile().setRepetitionTime(seconds);
}

// Switching the mode also overwrites the measure. The earlier one is not remembered: after partial
// correlation, going to voxels and back through setSeedToSeed leaves correlation chosen.
void ConnectivityTab::setVoxelToVoxel()
{
    Subject &s = profile();
    s.setRegionMode(RegionMode::VoxelToVoxel);
    // Far more voxels than volumes: only the correlation is defined.
    s.choice().measure = core::Measure::Correlation;
    showSelectionMode(s);
}

void ConnectivityTab::setSeedToSeed()
{
    Subject &s = profile();
    s.setRegionMode(RegionMode::SeedToSeed);
    showSelectionMode(s);
}

// Stores the list position and, for a real region, switches to voxel to voxel as well. The heading
// (0) or no selection (-1) is stored but leaves the mode alone.
void ConnectivityTab::chooseVoxelRegion(int index)
{
    profile().setVoxelVoi(index);
    if (index > 0 && !rbtn_VoxelToVoxel->isChecked()) {
        // setChecked emits no clicked signal, so the mode is put into the profile by a direct
        // call.
        rbtn_VoxelToVoxel->setChecked(true);
        setVoxelToVoxel();
    }
}

// Shows the region mode and limits the controls to what it allows. It changes widgets only; the
// matching measure is put into the profile by setVoxelToVoxel.
void ConnectivityTab::showSelectionMode(const Subject &s)
{
    const bool voxels = s.regionMode() == RegionMode::VoxelToVoxel;
    // Qt refuses to uncheck the checked button of an exclusive set, so of these two calls the one
    // that passes true makes the switch. That is why their order does not matter.
    rbtn_SeedToSeed->setChecked(!voxels);
    rbtn_VoxelToVoxel->setChecked(voxels);
    btn_ConfigureVOIs->setEnabled(!voxels);
    // Voxels far outnumber volumes: only the correlation is offered.
    for (QRadioButton *other : {rbtn_PartialCorrelation, rbtn_Covariance, rbtn_Tangent})
        other->setEnabled(!voxels);
    if (voxels)
        rbtn_Correlation->setChecked(true);
}

// Lets the user choose the seeds of the selected subject, or of the listed subjects together under
// All. Seeds are indices into the subject's own region list.
void ConnectivityTab::chooseSeeds()
{
    if (subjectsModel && row == -1) {
        chooseSeedsForAll();
        return;
    }
    // profile() would answer a bad row with the defaults; here such a row must do nothing, so that
    // no seeds end up in them.
    if (!subjectsModel || row < 0 || row >= subjectsModel->count())
        return;
    // The shared handle keeps the subject alive while the dialog runs its own event loop, even if
    // the subject leaves the model meanwhile.
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);
    QVector<int> seeds = subject->seeds();
    const int count = subject->numberOfVois(true);
    const QStringList names = subject->voiNames().mid(0, count);

    VoiSelectionDialog dialog(names, seeds, window());
    if (prompts::exec(dialog) == QDialog::Accepted) {
        seeds = dialog.selectedSeeds();
        subject->setSeeds(seeds);
    }
    btn_Compute->setEnabled(!seeds.isEmpty());
    showSeedCount();
}

// Offers the regions that the listed subjects have in common and writes the choice to each,
// translated by name, as the same region can have a different index in each file. Accepting
// replaces a subject's seeds entirely, including those on regions the others lack; cancelling
// changes nothing.
void ConnectivityTab::chooseSeedsForAll()
{
    QVector<std::shared_ptr<Subject>> subjects;
    QVector<QStringList> regions; // each subject's, read from its VOI file
    // Rows without a subject are skipped, so subjects and regions are filled together and index k
    // means the same subject in both.
    for (const int r : profileRows()) {
        if (r < 0 || r >= subjectsModel->count())
            continue;
        subjects.append(subjectsModel->subjectHandle(r));
        const int count = subjects.last()->numberOfVois(true);
        regions.append(subjects.last()->voiNames().mid(0, count));
    }
    // regions.first() below needs at least one list.
    if (subjects.isEmpty())
        return;
    // The regions every subject has, in the first one's file order.
    QStringList common;
    // With V1, M1, PCC in the first file and PCC, V1 in the second, common becomes V1, PCC. A name
    // that occurs twice in the first file is offered once, and indexOf later resolves it to its
    // first occurrence.
    for (const QString &name : regions.first()) {
        bool everywhere = true;
        for (const QStringList &names : qAsConst(regions))
            everywhere = everywhere && names.contains(name);
        if (everywhere && !common.contains(name))
            common.append(name);
    }
    // Selected at the start: the seeds all of them have already.
    QVector<int> shared;
    // In the same example, seeds 0 and 2 for the first subject and 1 for the second mean that both
    // have V1 but only the first has PCC. So V1 alone starts selected. The indices in shared refer
    // to common, not to a subject's file.
    for (int i = 0; i < common.size(); ++i) {
        bool everyone = true;
        for (int k = 0; k < subjects.size(); ++k)
            everyone = everyone && subjects.at(k)->seeds().contains(regions.at(k).indexOf(common.at(i)));
        if (everyone)
            shared.append(i);
    }
    VoiSelectionDialog dialog(common, shared, window());
    if (prompts::exec(dialog) == QDialog::Accepted) {
        const QVector<int> chosen = dialog.selectedSeeds();
        for (int k = 0; k < subjects.size(); ++k) {
            QVector<int> seeds;
            // Choosing V1 and PCC gives 0, 2 for the first subject and 1, 0 for the second, which
            // sorting turns into 0, 1. indexOf cannot fail here, as common holds only names found
            // in each list.
            for (const int i : chosen)
                seeds.append(regions.at(k).indexOf(common.at(i)));
            std::sort(seeds.begin(), seeds.end()); // each subject's own file order
            subjects.at(k)->setSeeds(seeds);
        }
    }
    showSeedCount();
}

// Shows on the seed button how many seeds are chosen. Under All a number appears only if the
// listed subjects agree on it; the counts are compared, not the regions behind them.
void ConnectivityTab::showSeedCount()
{
    int count = -1;
    if (row == -1) {
        for (const int r : profileRows()) {
            if (!subjectsModel || r < 0 || r >= subjectsModel->count())
                continue;
            const int n = subjectsModel->subject(r).seeds().size();
            // Here -1 means that no subject has been seen yet, and 0 that there are no seeds or no
            // agreement. Once 0, it stays 0: counts of 3, 4, 4 give 3, then 0, then 0, so the
            // button reads select. Counts of 5, 5 give 5.
            count = count == -1 || count == n ? n : 0;
        }
    } else {
        count = profile().seeds().size();
    }
    btn_ConfigureVOIs->setText(count > 0 ? dialogtext::tr("%n chosen", count) : dialogtext::tr("select"));
    btn_ConfigureVOIs->setToolTip(count > 0 ? dialogtext::tr("%n seed region(s) chosen; click to change them", count)
                                            : dialogtext::tr("Choose 2 to 10 seed regions; none means every region"));
}

void ConnectivityTab::setMeasure(core::Measure measure)
{
    profile().choice().measure = measure;
    // Whether Fisher z can be ticked depends on the measure, so the controls are shown again.
    showEstimatorChoices(profile());
}

void ConnectivityTab::setLedoitWolf(bool state)
{
    profile().choice().ledoitWolf = state;
}

void ConnectivityTab::setFisherZ(bool state)
{
    profile().choice().fisherZ = state;
}

void ConnectivityTab::setDynamic(bool dynamic)
{
    profile().setDynamic(dynamic);
    showEstimatorChoices(profile());
}

// Edits the sliding windows in a dialog and stores them only when it is accepted.
void ConnectivityTab::configureDynamic()
{
    Subject &s = profile();
    const core::SlidingWindows current = s.choice().windows;
    // Volumes are the columns of a time series matrix. Without a series the dialog is given 0.
    const int volumes = s.timeSeries().isEmpty() ? 0 : int(s.timeSeries().first().cols());
    DynamicWindowDialog dialog(current.length, current.step, current.taper == estimators::Taper::Hamming, volumes,
                               window());
    if (prompts::exec(dialog) != QDialog::Accepted)
        return;
    core::SlidingWindows chosen;
    chosen.length = dialog.window();
    chosen.step = dialog.step();
    chosen.taper = dialog.hamming() ? estimators::Taper::Hamming : estimators::Taper::None;
    s.choice().windows = chosen;
    // Accepting a window setup also switches the profile to dynamic, even if Static was selected.
    s.setDynamic(true);
    showEstimatorChoices(s);
}

// Shows the measure, its two options, static or dynamic, and the windows, taken from the profile.
void ConnectivityTab::showEstimatorChoices(const Subject &s)
{
    const core::AnalysisChoice &choice = s.choice();
    switch (choice.measure) {
    case core::Measure::Correlation:
        rbtn_Correlation->setChecked(true);
        break;
    case core::Measure::PartialCorrelation:
        rbtn_PartialCorrelation->setChecked(true);
        break;
    case core::Measure::Covariance:
        rbtn_Covariance->setChecked(true);
        break;
    case core::Measure::Tangent:
        rbtn_Tangent->setChecked(true);
        break;
    }
    // The box is greyed for a measure that takes no Fisher z, but the stored flag is kept and
    // still shown. A tick set for correlation is therefore back in use after a detour through such
    // a measure.
    chkBox_FisherZ->setEnabled(core::measureTakesFisherZ(choice.measure));
    chkBox_LedoitWolf->setChecked(choice.ledoitWolf);
    chkBox_FisherZ->setChecked(choice.fisherZ);
    (s.dynamic() ? rdBtn_Dynamic : rdBtn_Static)->setChecked(true);
    const core::SlidingWindows &w = choice.windows;
    // The window setup has no place of its own in the tab, so the configure button's tooltip
    // carries it. It must be set again whenever the windows change, which is why configureDynamic
    // ends with this method.
    btn_ConfigureDynamic->setToolTip(
        dialogtext::tr("Windows of %1 volumes every %2 volumes, %3")
            .arg(w.length)
            .arg(w.step)
            .arg(w.taper == estimators::Taper::Hamming ? dialogtext::tr("Hamming-tapered")
                                                       : dialogtext::tr("rectangular")));
}

void ConnectivityTab::setValues(core::MatrixValues values)
{
    profile().choice().values = values;
}

void ConnectivityTab::setComputeMst(bool state)
{
    profile().setComputeMst(state);
}

// Sets both buttons outright, whatever state they were in. With subject row 2 selected, Compute
// goes off even if that subject has no result yet, until a call such as selectProfile or
// offerComputeAgain enables it.
void ConnectivityTab::disableUnavailableOptions()
{
    // "Compute All" has a subject to compute now; a subject's Compute waits for its profile.
    btn_Compute->setEnabled(row == -1);
    btn_ConfigureVOIs->setEnabled(true);
}

// Enables Compute for a selected subject without a result. It does not disable the button in any
// case, and it leaves All alone.
void ConnectivityTab::offerComputeAgain()
{
    if (subjectsModel && row >= 0 && row < subjectsModel->count() && !profile().computed())
        btn_Compute->setEnabled(true);
}

// Compares addresses, so Compute is disabled only when the finished subject is the one on show.
// Under All, profile() is the defaults object, and a subject of the model finishing leaves Compute
// All enabled. The pointer is not dereferenced, and null matches nothing.
void ConnectivityTab::subjectComputed(const Subject *subject)
{
    if (subject == &profile())
        btn_Compute->setEnabled(false);
}

bool ConnectivityTab::showsResults() const
{
    return chkBox_ShowResults->isChecked();
}

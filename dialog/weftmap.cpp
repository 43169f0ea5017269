#include "dialog/weftmap.h"

#include "core/choices.h"
#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/helpbrowser.h"
#include "dialog/voiselectiondialog.h"
#include "dialog/weftmapform.h"
#include "engine/connectivityobject.h"
#include "plugin/debugline.h"
#include "plugin/hostboundplugin.h"
#include "plugin/prompts/prompts.h"
#include "plugin/settings.h"
#include "results/connectivityobjectui.h"

#include <QDebug>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QMutexLocker>
#include <QStandardItemModel>

namespace {

constexpr int VmrColumn = 1;
constexpr int VtcColumn = 2;
constexpr int VoiColumn = 3;
constexpr int PrtColumn = 4;

const char *const RowProperty = "row";

// Item 0 of a combo box as a heading: bold and not selectable.
void makeHeadingItem(QComboBox *combo)
{
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    if (!model || model->rowCount() == 0)
        return;
    QStandardItem *item = model->item(0);
    QFont font = item->font();
    font.setBold(true);
    font.setWeight(75);
    item->setFont(font);
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
}

QString voxelCountText(const QString &region, int voxels)
{
    return voxels == 1 ? Weftmap::tr("%1: 1 voxel of the run").arg(region)
                       : Weftmap::tr("%1: %2 voxels of the run").arg(region).arg(voxels);
}

void warnError(QWidget *parent, const QString &text)
{
    prompts::message(parent, QMessageBox::Warning, Weftmap::tr("Error"), text, QMessageBox::Ok,
                     QMessageBox::Ok);
}

} // namespace

Weftmap::Weftmap(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<WeftmapForm>())
{
    ui->setupUi(this);
    connectForm();
    // The results this dialog computes open their windows through it.
    setResultsDialogFactory(&ConnectivityObjectUI::factory());

    setObjectName(QStringLiteral("Weftmap"));
    setWindowFlags(Qt::WindowStaysOnTopHint);

    loadSettings();

    subjectsModel = new SubjectsModel(ui->tbl_Subjects);
    ui->tbl_Subjects->setModel(subjectsModel);
    ui->tbl_Subjects->setColumnHidden(PrtColumn, true);

    connect(subjectsModel, &SubjectsModel::subjectNameChanged, this, &Weftmap::subjectNameChanged);

    QHeaderView *header = ui->tbl_Subjects->horizontalHeader();
    for (int column = 0; column < subjectsModel->columnCount(); ++column)
        header->setSectionResizeMode(column, QHeaderView::Stretch);

    ui->cBox_connectivityProfile->setItemData(0, -1, Qt::UserRole);
    // The form keeps it unchecked and uncheckable; voxel to voxel is offered.
    ui->rbtn_VoxelToVoxel->setCheckable(true);
}

Weftmap::~Weftmap()
{
    ui.reset();
    pluginObject = nullptr;
}

void Weftmap::setPlugin(HostBoundPlugin *plugin)
{
    pluginObject = plugin;
}

HostBoundPlugin *Weftmap::plugin() const
{
    return pluginObject;
}

void Weftmap::connectForm()
{
    connect(ui->btn_CloseDialog, &QPushButton::clicked, this, &Weftmap::closeDialog);
    connect(ui->btn_OpenSubject, &QPushButton::clicked, this,
            QOverload<>::of(&Weftmap::subjects_OpenSelected));
    connect(ui->btn_RemoveSubject, &QPushButton::clicked, this, &Weftmap::removeSubject);
    connect(ui->btn_ReleaseSubject, &QPushButton::clicked, this, &Weftmap::subjects_ReleaseSelected);
    connect(ui->btn_AddSubject, &QPushButton::clicked, this, &Weftmap::addSubject);
    connect(ui->btn_ReleaseAllSubjects, &QPushButton::clicked, this, &Weftmap::subjects_ReleaseAll);
    connect(ui->btn_RemoveAll, &QPushButton::clicked, this, &Weftmap::removeAllSubjects);
    connect(ui->cBox_connectivityProfile, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Weftmap::subjectProfile_Changed);
    connect(ui->rbtn_VoxelToVoxel, &QRadioButton::clicked, this, &Weftmap::click_VoxelToVoxel);
    connect(ui->rbtn_SeedToSeed, &QRadioButton::clicked, this, &Weftmap::click_SeedToSeed);
    connect(ui->btn_ConfigureVOIs, &QPushButton::clicked, this, &Weftmap::configurationSeedToSeedVOIs);
    connect(ui->rbtn_Correlation, &QRadioButton::clicked, this, &Weftmap::click_MeasureCorrelation);
    connect(ui->rbtn_PartialCorrelation, &QRadioButton::clicked, this,
            &Weftmap::click_MeasurePartCorrelation);
    connect(ui->rbtn_Covariance, &QRadioButton::clicked, this, &Weftmap::click_MeasureCovariance);
    connect(ui->rbtn_Tangent, &QRadioButton::clicked, this, &Weftmap::click_MeasureTangent);
    connect(ui->chkBox_LedoitWolf, &QCheckBox::clicked, this, &Weftmap::click_LedoitWolf);
    connect(ui->chkBox_FisherZ, &QCheckBox::clicked, this, &Weftmap::click_FisherZ);
    connect(ui->rdBtn_Static, &QRadioButton::clicked, this, &Weftmap::click_Static);
    connect(ui->rdBtn_Dynamic, &QRadioButton::clicked, this, &Weftmap::click_Dynamic);
    connect(ui->btn_ConfigureDynamic, &QPushButton::clicked, this, &Weftmap::configureDynamic);
    connect(ui->rbtn_AbsoluteMtx, &QRadioButton::clicked, this, &Weftmap::click_MtxAbsolute);
    connect(ui->rbtn_PositiveMtx, &QRadioButton::clicked, this, &Weftmap::click_MtxPositive);
    connect(ui->rbtn_NegativeMtx, &QRadioButton::clicked, this, &Weftmap::click_MtxNegative);
    connect(ui->chkBox_ComputeMST, &QCheckBox::clicked, this, &Weftmap::click_FilterMst);
    connect(ui->btn_Compute, &QPushButton::clicked, this, &Weftmap::computeConnectivity);
    connect(ui->cbox_ConfigureVOI, QOverload<int>::of(&QComboBox::activated), this,
            &Weftmap::configureVoxelToVoxel);
    connect(ui->cbox_UseProtocol, &QCheckBox::toggled, this, &Weftmap::toggled_useProtocol);
    connect(ui->list_ConnObjs, &QListWidget::doubleClicked, this,
            QOverload<QModelIndex>::of(&Weftmap::subjects_OpenSelected));
    connect(ui->btn_ComputeGraphDistance, &QPushButton::clicked, this, &Weftmap::group_ComputeDistance);
    connect(ui->list_ConnObjs, &QListWidget::itemSelectionChanged, this,
            &Weftmap::group_SelectedSubjects);
    connect(ui->cbox_KeepOnTop, &QCheckBox::clicked, this, &Weftmap::toggled_keepWindowOnTop);
    connect(ui->btn_Help, &QPushButton::clicked, this, &Weftmap::showHelp);
}

// ---- Subjects and their rows ----

void Weftmap::addSubject(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    QMutexLocker locker(&subjectsLock);

    ui->btn_RemoveSubject->setEnabled(true);
    const int row = subjectsModel->addSubject() - 1;

    auto *vmr = new QComboBox();
    vmr->setProperty(RowProperty, row);
    vmr->addItem(tr("select"));
    makeHeadingItem(vmr);
    const QMap<int, QString> documents = Subject::openVmrDocuments(pluginObject);
    int item = 1;
    for (auto it = documents.cbegin(); it != documents.cend(); ++it, ++item) {
        vmr->addItem(it.value(), it.key());
        vmr->setItemData(item, it.value(), Qt::ToolTipRole);
    }
    vmr->setMinimumContentsLength(1);
    vmr->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui->tbl_Subjects->setIndexWidget(subjectsModel->index(row, VmrColumn), vmr);
    connect(vmr, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Weftmap::vmrDocumentChanged);

    const struct
    {
        int column;
        void (Weftmap::*slot)(bool);
    } buttons[] = {{VtcColumn, &Weftmap::openVTCFile},
                   {VoiColumn, &Weftmap::openVOIFile},
                   {PrtColumn, &Weftmap::openPRTFile}};
    for (const auto &b : buttons) {
        auto *button = new QPushButton(tr("select"));
        button->setFlat(true);
        button->setProperty(RowProperty, row);
        connect(button, &QPushButton::clicked, this, b.slot);
        ui->tbl_Subjects->setIndexWidget(subjectsModel->index(row, b.column), button);
        if (b.column == PrtColumn)
            button->setEnabled(false);
    }

    subjectsModel->subject(row).setPlugin(pluginObject);
    updateSubjectsCounter();
}

void Weftmap::removeSubject(bool)
{
    QMutexLocker locker(&subjectsLock);
    const QModelIndex current = ui->tbl_Subjects->currentIndex();
    if (subjectsModel->count() > 0 && current.isValid() && current.row() >= 0
        && current.row() < subjectsModel->count())
        removeSubjectRow(current.row());
}

void Weftmap::removeAllSubjects(bool)
{
    while (subjectsModel->count() > 0)
        removeSubjectRow(subjectsModel->count() - 1);
}

// Removes one subject together with its profile entry. The view drops the
// row's widgets and moves the later ones up; their "row" properties and the
// later profile entries are renumbered so that each keeps acting on its own
// subject.
void Weftmap::removeSubjectRow(int row)
{
    const int entry = profileEntry(row);
    subjectsModel->removeSubject(row);

    for (int r = row; r < subjectsModel->count(); ++r) {
        for (int column = VmrColumn; column <= PrtColumn; ++column) {
            if (QWidget *w = ui->tbl_Subjects->indexWidget(subjectsModel->index(r, column)))
                w->setProperty(RowProperty, r);
        }
    }

    QComboBox *profiles = ui->cBox_connectivityProfile;
    for (int i = 1; i < profiles->count(); ++i) {
        const int entryRow = profiles->itemData(i, Qt::UserRole).toInt();
        if (entryRow > row)
            profiles->setItemData(i, entryRow - 1, Qt::UserRole);
    }
    if (entry > 0) {
        // A removed subject's profile gives way to the defaults, not to a neighbour.
        if (profiles->currentIndex() == entry)
            profiles->setCurrentIndex(0);
        profiles->removeItem(entry);
    }
    const int selected = profiles->currentIndex();
    currentRow = selected <= 0 ? -1 : profiles->itemData(selected, Qt::UserRole).toInt();

    updateSubjectsCounter();
}

void Weftmap::updateSubjectsCounter()
{
    ui->lbl_SubjectsCounter->setText(QString::number(subjectsModel->count()));
}

int Weftmap::senderRow(int column) const
{
    auto *widget = qobject_cast<QWidget *>(sender());
    if (!widget)
        return -1;
    const QVariant property = widget->property(RowProperty);
    if (property.isValid()) {
        const int row = property.toInt();
        if (row >= 0 && row < subjectsModel->count()
            && ui->tbl_Subjects->indexWidget(subjectsModel->index(row, column)) == widget)
            return row;
    }
    for (int row = 0; row < subjectsModel->count(); ++row) {
        if (ui->tbl_Subjects->indexWidget(subjectsModel->index(row, column)) == widget)
            return row;
    }
    return -1;
}

QComboBox *Weftmap::vmrSelector(int row) const
{
    if (row < 0 || row >= subjectsModel->count())
        return nullptr;
    return qobject_cast<QComboBox *>(ui->tbl_Subjects->indexWidget(subjectsModel->index(row, VmrColumn)));
}

QPushButton *Weftmap::fileButton(int row, int column) const
{
    if (row < 0 || row >= subjectsModel->count())
        return nullptr;
    return qobject_cast<QPushButton *>(ui->tbl_Subjects->indexWidget(subjectsModel->index(row, column)));
}

int Weftmap::profileEntry(int row) const
{
    const QComboBox *profiles = ui->cBox_connectivityProfile;
    for (int i = 1; i < profiles->count(); ++i) {
        if (profiles->itemData(i, Qt::UserRole).toInt() == row)
            return i;
    }
    return -1;
}

void Weftmap::openVTCFile(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    const int row = senderRow(VtcColumn);
    if (row < 0)
        return;
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);

    const QString path =
        prompts::openFileName(this, tr("Select VTC"), QString(), tr("Volume Time Course (*.vtc)"));
    if (!path.isEmpty()) {
        QPushButton *button = fileButton(row, VtcColumn);
        if (!QFileInfo(path).isReadable()) {
            warnError(this, tr("Unable to read the selected VTC."));
        } else if (button) {
            // A file the host refuses leaves the row as it was; the host's log says why.
            const Subject::VtcChoice choice = subject->chooseVtcFile(path);
            if (choice != Subject::VtcChoice::Refused) {
                button->setText(tr("ok"));
                button->setToolTip(QFileInfo(path).fileName());
                if (verbose())
                    qDebug() << "Selected VTC: " << path;
                if (QPushButton *prt = fileButton(row, PrtColumn)) {
                    prt->setEnabled(true);
                    if (choice == Subject::VtcChoice::AcceptedWithProtocol) {
                        prt->setText(tr("ok - autoloaded"));
                        prt->setToolTip(subject->prtPath());
                    } else if (!subject->hasProtocol()) {
                        prt->setText(tr("select"));
                        prt->setToolTip(QString());
                    }
                }
            }
        }
    }
    completeIfReady(row, true);
}

void Weftmap::openVOIFile(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    const int row = senderRow(VoiColumn);
    if (row < 0)
        return;
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);

    const QString path =
        prompts::openFileName(this, tr("Select VOI"), QString(), tr("Volume of Interest (*.voi)"));
    if (!path.isEmpty()) {
        QPushButton *button = fileButton(row, VoiColumn);
        if (!QFileInfo(path).isReadable()) {
            warnError(this, tr("Unable to read the selected VOI."));
        } else if (button) {
            switch (Subject::inspectVoiFile(pluginObject, path)) {
            case Subject::VoiFileCheck::Accepted:
                button->setText(tr("ok"));
                button->setToolTip(QFileInfo(path).fileName());
                if (verbose())
                    qDebug() << "Selected VOI: " << path;
                subject->setVoiPath(path);
                break;
            case Subject::VoiFileCheck::Unreadable:
                warnError(this, tr("Unable to read the selected VOI."));
                break;
            case Subject::VoiFileCheck::WrongResolution:
                warnError(this, tr("VOI's resolution must be 1.0mm."));
                break;
            }
        }
    }
    completeIfReady(row, true);
}

void Weftmap::openPRTFile(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    const int row = senderRow(PrtColumn);
    if (row < 0)
        return;
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);

    const QString path =
        prompts::openFileName(this, tr("Select PRT"), QString(), tr("Protocol File (*.prt)"));
    if (!path.isEmpty()) {
        QPushButton *button = fileButton(row, PrtColumn);
        if (!QFileInfo(path).isReadable()) {
            warnError(this, tr("Unable to read the selected PRT."));
        } else if (button) {
            const QString fileName = QFileInfo(path).fileName();
            if (subject->setProtocolFile(path)) {
                button->setText(tr("ok"));
                button->setToolTip(fileName);
                subject->setPrtPath(fileName);
                subject->setHasProtocol(true);
                // Chosen by hand: another VTC does not take it away.
                subject->setProtocolFromVtc(false);
            } else {
                warnError(this, tr("Faild to parse and link the selected protocol file."));
            }
        }
    }
    completeIfReady(row, false);
}

// The completion step shared by the three file slots. A row completes once:
// its widgets are frozen then, and loading twice would append the regions again.
void Weftmap::completeIfReady(int row, bool freezeName)
{
    if (row < 0 || row >= subjectsModel->count() || profileEntry(row) > 0)
        return;
    Subject &subject = subjectsModel->subject(row);
    if (!subject.isComplete(ui->cbox_UseProtocol->isChecked()))
        return;

    if (freezeName)
        subject.setNameEditable(false);
    makeSubjectImmutable(row);
    ui->tab_Connectivity->setEnabled(true);
    disableUnavailableOptions();
    ui->cBox_connectivityProfile->addItem(subject.name(), row);

    const QComboBox *vmr = vmrSelector(row);
    subject.setVmrDocument(vmr ? vmr->currentData().toInt() : 0);
    subject.loadData();
}

void Weftmap::vmrDocumentChanged(int index)
{
    const int row = senderRow(VmrColumn);
    const QComboBox *vmr = vmrSelector(row);
    if (!vmr)
        return;
    const int id = vmr->itemData(index).toInt();
    if (verbose())
        qDebug() << "documentID = " << id;
    if (pluginObject)
        pluginObject->host().hxSetAsCurrentDocument(id);
}

void Weftmap::makeSubjectImmutable(int index)
{
    if (QWidget *vmr = vmrSelector(index))
        vmr->setEnabled(false);
    for (int column = VtcColumn; column <= PrtColumn; ++column) {
        if (QPushButton *button = fileButton(index, column))
            button->setEnabled(false);
    }
}

// The profile entry of the renamed subject follows it; a subject without an
// entry yet has nothing to rename there.
void Weftmap::subjectNameChanged(QString name, int row)
{
    const int entry = profileEntry(row);
    if (entry > 0)
        ui->cBox_connectivityProfile->setItemText(entry, name);
}

void Weftmap::toggled_useProtocol(bool state)
{
    ui->tbl_Subjects->setColumnHidden(PrtColumn, !state);
    ui->tbl_Subjects->viewport()->update();
}

// ---- Dialog actions ----

void Weftmap::closeDialog(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    close();
}

void Weftmap::toggled_keepWindowOnTop(bool state)
{
    Qt::WindowFlags flags = windowFlags();
    if (state)
        flags |= Qt::WindowStaysOnTopHint;
    else
        flags &= ~Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    show();
}

void Weftmap::subjects_OpenSelected(QModelIndex index)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    const int row = index.row();
    if (row >= 0 && row < results.size() && results.at(row))
        results.at(row)->showUI();
}

void Weftmap::subjects_OpenSelected()
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    const QVector<ConnectivityObject *> selected = selectedResults();
    for (ConnectivityObject *result : selected)
        result->showUI();
}

void Weftmap::subjects_ReleaseSelected()
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    const QVector<ConnectivityObject *> selected = selectedResults();
    if (selected.isEmpty())
        return;
    QStringList names;
    for (const ConnectivityObject *result : selected)
        names.append(result->name());
    const QMessageBox::StandardButton answer = prompts::message(
        this, QMessageBox::Question, tr("Release"),
        tr("Release the results of %1? Their windows close and their matrices and graph features are "
           "discarded.")
            .arg(names.join(QStringLiteral(", "))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        releaseResults(selected);
}

void Weftmap::subjects_ReleaseAll()
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    if (results.isEmpty())
        return;
    const QMessageBox::StandardButton answer = prompts::message(
        this, QMessageBox::Question, tr("Release All"),
        tr("Release all %n result(s)? Their windows close and their matrices and graph features are "
           "discarded.",
           nullptr, results.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        releaseResults(results);
}

QVector<ConnectivityObject *> Weftmap::selectedResults() const
{
    QVector<ConnectivityObject *> selected;
    for (int row = 0; row < ui->list_ConnObjs->count(); ++row) {
        const QListWidgetItem *item = ui->list_ConnObjs->item(row);
        const int index = item->data(Qt::UserRole).toInt();
        if (item->isSelected() && index >= 0 && index < results.size())
            selected.append(results.at(index));
    }
    return selected;
}

void Weftmap::releaseResults(const QVector<ConnectivityObject *> &released)
{
    // Copied: released may be the very vector that shrinks below.
    const QVector<ConnectivityObject *> doomed = released;

    // The items refer to results by index; take note of each item's result
    // while the indices still hold, drop the released ones' items, renumber
    // the rest once the results are gone.
    QListWidget *list = ui->list_ConnObjs;
    QVector<ConnectivityObject *> itemResults;
    for (int row = list->count() - 1; row >= 0; --row) {
        const int index = list->item(row)->data(Qt::UserRole).toInt();
        ConnectivityObject *result = index >= 0 && index < results.size() ? results.at(index) : nullptr;
        if (!result || doomed.contains(result))
            delete list->takeItem(row);
        else
            itemResults.prepend(result);
    }

    for (ConnectivityObject *result : doomed) {
        const int index = results.indexOf(result);
        if (index < 0)
            continue;
        results.remove(index);
        if (Subject *subject = result->subject())
            subject->setComputed(false);
        delete result; // closes its results window and the views that window opened
    }
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setData(Qt::UserRole, results.indexOf(itemResults.at(row)));
    group_SelectedSubjects();

    // A released subject's profile may compute again.
    if (currentRow >= 0 && currentRow < subjectsModel->count() && !profile().computed())
        ui->btn_Compute->setEnabled(true);
}

void Weftmap::showHelp()
{
    if (!helpBrowser)
        helpBrowser = new HelpBrowser(this);
    helpBrowser->show();
    helpBrowser->raise();
    helpBrowser->activateWindow();
}

// ---- Analysis configuration ----

Subject &Weftmap::profile()
{
    if (currentRow >= 0 && currentRow < subjectsModel->count())
        return subjectsModel->subject(currentRow);
    return defaultsProfile();
}

void Weftmap::click_VoxelToVoxel()
{
    Subject &s = profile();
    s.setRegionMode(RegionMode::VoxelToVoxel);
    // Far more voxels than volumes: only the correlation is defined.
    s.choice().measure = core::Measure::Correlation;
    showSelectionMode(s);
}

void Weftmap::click_SeedToSeed()
{
    Subject &s = profile();
    s.setRegionMode(RegionMode::SeedToSeed);
    showSelectionMode(s);
}

void Weftmap::configureVoxelToVoxel(int index)
{
    profile().setVoxelVoi(index);
    // Choosing the region chooses voxel to voxel.
    if (index > 0 && !ui->rbtn_VoxelToVoxel->isChecked()) {
        ui->rbtn_VoxelToVoxel->setChecked(true);
        click_VoxelToVoxel();
    }
}

void Weftmap::showSelectionMode(const Subject &s)
{
    const bool voxels = s.regionMode() == RegionMode::VoxelToVoxel;
    ui->rbtn_SeedToSeed->setChecked(!voxels);
    ui->rbtn_VoxelToVoxel->setChecked(voxels);
    ui->btn_ConfigureVOIs->setEnabled(!voxels);
    // Voxels far outnumber volumes: only the correlation is offered.
    for (QRadioButton *other : {ui->rbtn_PartialCorrelation, ui->rbtn_Covariance, ui->rbtn_Tangent})
        other->setEnabled(!voxels);
    if (voxels)
        ui->rbtn_Correlation->setChecked(true);
}

void Weftmap::click_MeasureCorrelation()
{
    profile().choice().measure = core::Measure::Correlation;
    showEstimatorChoices(profile());
}

void Weftmap::click_MeasurePartCorrelation()
{
    profile().choice().measure = core::Measure::PartialCorrelation;
    showEstimatorChoices(profile());
}

void Weftmap::click_MtxAbsolute()
{
    profile().choice().values = core::MatrixValues::Absolute;
}

void Weftmap::click_MtxPositive()
{
    profile().choice().values = core::MatrixValues::Positive;
}

void Weftmap::click_MtxNegative()
{
    profile().choice().values = core::MatrixValues::Negative;
}

void Weftmap::click_FilterMst(bool state)
{
    profile().setComputeMst(state);
}

void Weftmap::disableUnavailableOptions()
{
    ui->btn_Compute->setEnabled(false);
    ui->btn_ConfigureVOIs->setEnabled(true);
}

void Weftmap::subjectProfile_Changed(int index)
{
    currentRow = index <= 0 ? -1
                            : ui->cBox_connectivityProfile->itemData(index, Qt::UserRole).toInt();

    ui->btn_Compute->setEnabled(true);
    ui->btn_Compute->setText(currentRow == -1 ? tr("Compute All") : tr("Compute"));

    Subject &s = profile();
    if (currentRow != -1 && s.computed())
        ui->btn_Compute->setEnabled(false);

    setVOIsList();

    if (s.regionMode() == RegionMode::VoxelToVoxel && s.voxelVoi() >= 0 && s.voxelVoi() < ui->cbox_ConfigureVOI->count())
        ui->cbox_ConfigureVOI->setCurrentIndex(s.voxelVoi());
    showSelectionMode(s);

    showEstimatorChoices(s);

    switch (s.choice().values) {
    case core::MatrixValues::Absolute:
        ui->rbtn_AbsoluteMtx->setChecked(true);
        break;
    case core::MatrixValues::Positive:
        ui->rbtn_PositiveMtx->setChecked(true);
        break;
    case core::MatrixValues::Negative:
        ui->rbtn_NegativeMtx->setChecked(true);
        break;
    }

    ui->chkBox_ComputeMST->setChecked(s.computeMst());
}

void Weftmap::setVOIsList()
{
    QComboBox *combo = ui->cbox_ConfigureVOI;
    combo->clear();
    combo->addItem(tr("select"));

    if (currentRow == -1)
        return;
    Subject &s = profile();
    const int count = s.numberOfVois(true);
    if (count <= 1)
        return;

    const QStringList names = s.voiNames();
    if (verbose()) {
        qDebug() << s.infoText();
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData() << names;
    }
    const QVector<QVector<core::RunVoxel>> &voxels = s.regionVoxels();
    for (int i = 0; i < count && i < names.size(); ++i) {
        combo->addItem(names.at(i), i);
        if (i < voxels.size())
            combo->setItemData(combo->count() - 1, voxelCountText(names.at(i), voxels.at(i).size()),
                               Qt::ToolTipRole);
    }
    if (s.voxelVoi() >= 0)
        combo->setCurrentIndex(s.voxelVoi());
    makeHeadingItem(combo);
}

void Weftmap::configurationSeedToSeedVOIs(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    if (currentRow < 0 || currentRow >= subjectsModel->count())
        return;

    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(currentRow);
    QVector<int> seeds = subject->seeds();
    const int count = subject->numberOfVois(true);
    QStringList names = subject->voiNames();
    names = names.mid(0, count);

    VoiSelectionDialog dialog(names, seeds, this);
    if (prompts::exec(dialog) == QDialog::Accepted) {
        seeds = dialog.selectedSeeds();
        subject->setSeeds(seeds);
    }
    ui->btn_Compute->setEnabled(!seeds.isEmpty());
}

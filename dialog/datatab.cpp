#include "dialog/datatab.h"

#include "core/denoise/confounds.h"
#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/dialogtext.h"
#include "plugin/hostboundplugin.h"
#include "plugin/prompts/prompts.h"
#include "plugin/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>


namespace {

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

void warnError(QWidget *parent, const QString &text)
{
    prompts::message(parent, QMessageBox::Warning, dialogtext::tr("Error"), text, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace

DataTab::DataTab(QWidget *parent)
    : QWidget(parent)
{
    setupUi();
    retranslateUi();

    subjectsModel = new SubjectsModel(tbl_Subjects);
    tbl_Subjects->setModel(subjectsModel);
    tbl_Subjects->setColumnHidden(PrtColumn, true);
    QHeaderView *header = tbl_Subjects->horizontalHeader();
    for (int column = 0; column < subjectsModel->columnCount(); ++column)
        header->setSectionResizeMode(column, QHeaderView::Stretch);
}

void DataTab::setupUi()
{
    setObjectName(QString::fromUtf8("tab_Data"));
    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(11, 11, 11, 11);
    verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
    label = new QLabel(this);
    label->setObjectName(QString::fromUtf8("label"));
    label->setStyleSheet(QString::fromUtf8("background-color: #feffbb;\npadding: 5px;\ncolor: rgb(0, 0, 0);"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    verticalLayout_2->addWidget(label);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(10);
    horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
    lbl_Subjects = new QLabel(this);
    lbl_Subjects->setObjectName(QString::fromUtf8("lbl_Subjects"));
    lbl_Subjects->setTextFormat(Qt::RichText);
    horizontalLayout->addWidget(lbl_Subjects);
    lbl_SubjectsCounter = new QLabel(this);
    lbl_SubjectsCounter->setObjectName(QString::fromUtf8("lbl_SubjectsCounter"));
    lbl_SubjectsCounter->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    horizontalLayout->addWidget(lbl_SubjectsCounter);
    verticalLayout_2->addLayout(horizontalLayout);

    tbl_Subjects = new QTableView(this);
    tbl_Subjects->setObjectName(QString::fromUtf8("tbl_Subjects"));
    tbl_Subjects->setSelectionMode(QAbstractItemView::SingleSelection);
    verticalLayout_2->addWidget(tbl_Subjects);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    cbox_UseProtocol = new QCheckBox(this);
    cbox_UseProtocol->setObjectName(QString::fromUtf8("cbox_UseProtocol"));
    cbox_UseProtocol->setChecked(false);
    horizontalLayout_2->addWidget(cbox_UseProtocol);
    verticalLayout_2->addLayout(horizontalLayout_2);

    line_2 = new QFrame(this);
    line_2->setObjectName(QString::fromUtf8("line_2"));
    line_2->setFrameShape(QFrame::HLine);
    line_2->setFrameShadow(QFrame::Sunken);
    verticalLayout_2->addWidget(line_2);

    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setSpacing(6);
    horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
    btn_RemoveAll = new QPushButton(this);
    btn_RemoveAll->setObjectName(QString::fromUtf8("btn_RemoveAll"));
    btn_RemoveAll->setEnabled(false);
    btn_RemoveAll->setFlat(true);
    horizontalLayout_3->addWidget(btn_RemoveAll);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer_2);
    btn_AddSubject = new QPushButton(this);
    btn_AddSubject->setObjectName(QString::fromUtf8("btn_AddSubject"));
    btn_AddSubject->setFlat(true);
    horizontalLayout_3->addWidget(btn_AddSubject);
    btn_RemoveSubject = new QPushButton(this);
    btn_RemoveSubject->setObjectName(QString::fromUtf8("btn_RemoveSubject"));
    btn_RemoveSubject->setEnabled(false);
    btn_RemoveSubject->setFlat(true);
    horizontalLayout_3->addWidget(btn_RemoveSubject);
    verticalLayout_2->addLayout(horizontalLayout_3);
}

void DataTab::retranslateUi()
{
    label->setText(dialogtext::tr("<html><head/><body><p><span style=\" font-size:9pt;\">Begin by loading some "
                      "subject data; that is a combination of VTC/VOI files.</span></p></body></html>"));
    lbl_Subjects->setText(
        dialogtext::tr("<html><head/><body><p><span style=\" font-weight:600;\">Dataset</span></p></body></html>"));
    lbl_SubjectsCounter->setText(dialogtext::tr("0"));
    cbox_UseProtocol->setText(dialogtext::tr("use protocol"));
    btn_RemoveAll->setText(dialogtext::tr("Remove All"));
    btn_AddSubject->setText(dialogtext::tr("Add subject"));
    btn_RemoveSubject->setText(dialogtext::tr("Remove selected"));
}

bool DataTab::useProtocol() const
{
    return cbox_UseProtocol->isChecked();
}

int DataTab::addSubject()
{
    QMutexLocker locker(&subjectsLock);

    btn_RemoveSubject->setEnabled(true);
    const int row = subjectsModel->addSubject() - 1;
    completed.append(false);

    auto *vmr = new QComboBox();
    vmr->setProperty(RowProperty, row);
    vmr->addItem(dialogtext::tr("select"));
    makeHeadingItem(vmr);
    const QMap<int, QString> documents = Subject::openVmrDocuments(pluginObject);
    int item = 1;
    for (auto it = documents.cbegin(); it != documents.cend(); ++it, ++item) {
        vmr->addItem(it.value(), it.key());
        vmr->setItemData(item, it.value(), Qt::ToolTipRole);
    }
    vmr->setMinimumContentsLength(1);
    vmr->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    tbl_Subjects->setIndexWidget(subjectsModel->index(row, VmrColumn), vmr);

    for (const int column : {VtcColumn, VoiColumn, PrtColumn, ConfoundsColumn}) {
        auto *button = new QPushButton(dialogtext::tr("select"));
        button->setFlat(true);
        button->setProperty(RowProperty, row);
        tbl_Subjects->setIndexWidget(subjectsModel->index(row, column), button);
        if (column == PrtColumn)
            button->setEnabled(false);
    }

    subjectsModel->subject(row).setPlugin(pluginObject);
    updateSubjectsCounter();
    return row;
}

void DataTab::removeSelected()
{
    QMutexLocker locker(&subjectsLock);
    const QModelIndex current = tbl_Subjects->currentIndex();
    if (subjectsModel->count() > 0 && current.isValid() && current.row() >= 0
        && current.row() < subjectsModel->count())
        removeRow(current.row());
}

void DataTab::removeAll()
{
    while (subjectsModel->count() > 0)
        removeRow(subjectsModel->count() - 1);
}

// The view drops the row's widgets and moves the later ones up; their "row"
// properties are renumbered so that each keeps acting on its own subject.
void DataTab::removeRow(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    subjectsModel->removeSubject(row);
    completed.remove(row);
    for (int r = row; r < subjectsModel->count(); ++r) {
        for (int column = VmrColumn; column <= ConfoundsColumn; ++column) {
            if (QWidget *w = tbl_Subjects->indexWidget(subjectsModel->index(r, column)))
                w->setProperty(RowProperty, r);
        }
    }
    emit subjectRemoved(row);
    updateSubjectsCounter();
}

void DataTab::updateSubjectsCounter()
{
    lbl_SubjectsCounter->setText(QString::number(subjectsModel->count()));
}

int DataTab::rowOf(const QObject *widget, int column) const
{
    if (!widget)
        return -1;
    const QVariant property = widget->property(RowProperty);
    if (property.isValid()) {
        const int row = property.toInt();
        if (row >= 0 && row < subjectsModel->count()
            && tbl_Subjects->indexWidget(subjectsModel->index(row, column)) == widget)
            return row;
    }
    for (int row = 0; row < subjectsModel->count(); ++row) {
        if (tbl_Subjects->indexWidget(subjectsModel->index(row, column)) == widget)
            return row;
    }
    return -1;
}

QComboBox *DataTab::vmrSelector(int row) const
{
    if (row < 0 || row >= subjectsModel->count())
        return nullptr;
    return qobject_cast<QComboBox *>(tbl_Subjects->indexWidget(subjectsModel->index(row, VmrColumn)));
}

QPushButton *DataTab::fileButton(int row, int column) const
{
    if (row < 0 || row >= subjectsModel->count())
        return nullptr;
    return qobject_cast<QPushButton *>(tbl_Subjects->indexWidget(subjectsModel->index(row, column)));
}

void DataTab::openVtcFile(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);

    const QString path = prompts::openFileName(window(), dialogtext::tr("Select VTC"), QString(),
                                               dialogtext::tr("Volume Time Course (*.vtc)"));
    if (!path.isEmpty()) {
        QPushButton *button = fileButton(row, VtcColumn);
        if (!QFileInfo(path).isReadable()) {
            warnError(window(), dialogtext::tr("Unable to read the selected VTC."));
        } else if (button) {
            // A file the host refuses leaves the row as it was; the host's log says why.
            const Subject::VtcChoice choice = subject->chooseVtcFile(path);
            if (choice != Subject::VtcChoice::Refused) {
                button->setText(dialogtext::tr("ok"));
                button->setToolTip(QFileInfo(path).fileName());
                if (verbose())
                    qDebug() << "Selected VTC: " << path;
                if (QPushButton *prt = fileButton(row, PrtColumn)) {
                    prt->setEnabled(true);
                    if (choice == Subject::VtcChoice::AcceptedWithProtocol) {
                        prt->setText(dialogtext::tr("ok - autoloaded"));
                        prt->setToolTip(subject->prtPath());
                    } else if (!subject->hasProtocol()) {
                        prt->setText(dialogtext::tr("select"));
                        prt->setToolTip(QString());
                    }
                }
            }
        }
    }
    completeIfReady(row, true);
}

void DataTab::openVoiFile(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);

    const QString path = prompts::openFileName(window(), dialogtext::tr("Select VOI"), QString(),
                                               dialogtext::tr("Volume of Interest (*.voi)"));
    if (!path.isEmpty()) {
        QPushButton *button = fileButton(row, VoiColumn);
        if (!QFileInfo(path).isReadable()) {
            warnError(window(), dialogtext::tr("Unable to read the selected VOI."));
        } else if (button) {
            switch (Subject::inspectVoiFile(pluginObject, path)) {
            case Subject::VoiFileCheck::Accepted:
                button->setText(dialogtext::tr("ok"));
                button->setToolTip(QFileInfo(path).fileName());
                if (verbose())
                    qDebug() << "Selected VOI: " << path;
                subject->setVoiPath(path);
                break;
            case Subject::VoiFileCheck::Unreadable:
                warnError(window(), dialogtext::tr("Unable to read the selected VOI."));
                break;
            case Subject::VoiFileCheck::WrongResolution:
                warnError(window(), dialogtext::tr("VOI's resolution must be 1.0mm."));
                break;
            }
        }
    }
    completeIfReady(row, true);
}

void DataTab::openPrtFile(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);

    const QString path = prompts::openFileName(window(), dialogtext::tr("Select PRT"), QString(),
                                               dialogtext::tr("Protocol File (*.prt)"));
    if (!path.isEmpty()) {
        QPushButton *button = fileButton(row, PrtColumn);
        if (!QFileInfo(path).isReadable()) {
            warnError(window(), dialogtext::tr("Unable to read the selected PRT."));
        } else if (button) {
            const QString fileName = QFileInfo(path).fileName();
            if (subject->setProtocolFile(path)) {
                button->setText(dialogtext::tr("ok"));
                button->setToolTip(fileName);
                subject->setPrtPath(fileName);
                subject->setHasProtocol(true);
                // Chosen by hand: another VTC does not take it away.
                subject->setProtocolFromVtc(false);
            } else {
                warnError(window(), dialogtext::tr("Faild to parse and link the selected protocol file."));
            }
        }
    }
    completeIfReady(row, false);
}

void DataTab::openConfoundsFile(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    const QString path = prompts::openFileName(window(), dialogtext::tr("Select confounds"), QString(),
                                               dialogtext::tr("Confounds table (*.tsv)"));
    QPushButton *button = fileButton(row, ConfoundsColumn);
    if (path.isEmpty() || !button)
        return;
    const core::Result<core::denoise::ConfoundTable> table = core::denoise::readConfounds(path);
    if (!table) {
        warnError(window(), table.error().toString());
        return;
    }
    subjectsModel->subject(row).setConfoundsPath(path);
    button->setText(dialogtext::tr("ok"));
    button->setToolTip(QFileInfo(path).fileName());
    if (verbose())
        qDebug() << "Selected confounds: " << path;
}

// A row completes once: its widgets are frozen then, and loading twice
// would append the regions again.
void DataTab::completeIfReady(int row, bool freezeName)
{
    if (row < 0 || row >= subjectsModel->count() || completed.value(row))
        return;
    Subject &subject = subjectsModel->subject(row);
    if (!subject.isComplete(useProtocol()))
        return;

    completed[row] = true;
    if (freezeName)
        subject.setNameEditable(false);
    makeRowImmutable(row);
    emit subjectCompleted(row);

    const QComboBox *vmr = vmrSelector(row);
    subject.setVmrDocument(vmr ? vmr->currentData().toInt() : 0);
    subject.loadData();
}

void DataTab::vmrDocumentChanged(int row, int index)
{
    const QComboBox *vmr = vmrSelector(row);
    if (!vmr)
        return;
    const int id = vmr->itemData(index).toInt();
    if (verbose())
        qDebug() << "documentID = " << id;
    if (pluginObject)
        pluginObject->host().hxSetAsCurrentDocument(id);
}

void DataTab::makeRowImmutable(int row)
{
    if (QWidget *vmr = vmrSelector(row))
        vmr->setEnabled(false);
    for (int column = VtcColumn; column <= PrtColumn; ++column) {
        if (QPushButton *button = fileButton(row, column))
            button->setEnabled(false);
    }
}

void DataTab::showProtocolColumn(bool shown)
{
    tbl_Subjects->setColumnHidden(PrtColumn, !shown);
    tbl_Subjects->viewport()->update();
}

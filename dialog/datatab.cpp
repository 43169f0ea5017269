/*
 * Fills a table with one row per subject, each row holding a VMR selector and four file buttons
 * laid over the cells of a SubjectsModel. A file goes from an open method, which prompts for it,
 * to the matching take method, which checks it, stores it in the row's Subject and shows it on the
 * button. Taking a VTC, VOI or PRT then leads to completeIfReady, which freezes the row, emits
 * subjectCompleted and loads the data once the subject is complete. Two things must stay in step
 * with the model's rows: the completed flags and the "row" property on each cell widget.
 * addSubject and removeRow keep both so.
 */
#include "dialog/datatab.h"

#include "core/denoise/confounds.h"
#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/dialogtext.h"
#include "dialog/keyboardfocus.h"
#include "plugin/prompts/filefolders.h"
#include "plugin/hostboundplugin.h"
#include "plugin/prompts/prompts.h"
#include "plugin/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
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

// The dynamic property in which a cell widget carries its row index: addSubject sets it, removeRow
// renumbers it and rowOf reads it back.
const char *const RowProperty = "row";
// The VMR selector's items: the VMR's path.
constexpr int PathRole = Qt::UserRole + 1;

// Item 0 of a combo box as a heading: bold and not selectable.
void makeHeadingItem(QComboBox *combo)
{
    // A combo box has a QStandardItemModel unless another model was installed; with any other kind
    // the cast gives null and the combo is left as it is.
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    if (!model || model->rowCount() == 0)
        return;
    QStandardItem *item = model->item(0);
    QFont font = item->font();
    font.setBold(true);
    font.setWeight(75);
    item->setFont(font);
    // Only the selectable flag is cleared, so the heading can't be picked from the list but can
    // still be the current item. A new selector therefore stands at index 0, which vmrPath reads
    // as "nothing chosen".
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
}

// The last two parts of a path ("sub-01/run.vtc"): enough to tell the
// subjects' files apart in a table cell; the tool tip has the whole path.
QString shortPath(const QString &path)
{
    // For "/data/sub-01/run.vtc" the absolute path is "/data/sub-01" and its last part "sub-01",
    // giving "sub-01/run.vtc". A file directly under the root has no folder name, so its bare file
    // name is returned.
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).fileName();
    return folder.isEmpty() ? info.fileName() : folder + QLatin1Char('/') + info.fileName();
}

// Each path cut to the fewest trailing parts that tell it from the others.
QStringList distinctNames(const QStringList &paths)
{
    // The result has one name per path in the same order, which addSubject relies on when it pairs
    // names with documents.
    QVector<QStringList> parts;
    for (const QString &path : paths)
        parts.append(QDir::fromNativeSeparators(path).split(QLatin1Char('/'), Qt::SkipEmptyParts));
    QStringList names;
    for (int i = 0; i < parts.size(); ++i) {
        // Starts with the file name alone and adds one folder at a time until no other path ends
        // the same way. "/a/s1/t1.vmr" and "/a/s2/t1.vmr" share "t1.vmr" at keep 1 but differ at
        // keep 2, so they become "s1/t1.vmr" and "s2/t1.vmr". When the loop runs out, as with two
        // identical paths, keep equals the number of parts and all of them are used.
        int keep = 1;
        for (; keep < parts.at(i).size(); ++keep) {
            const QStringList mine = parts.at(i).mid(parts.at(i).size() - keep);
            bool shared = false;
            // A path with fewer than keep parts is compared whole; being shorter than mine, it
            // can't match.
            for (int j = 0; j < parts.size() && !shared; ++j)
                shared = j != i && parts.at(j).mid(parts.at(j).size() - keep) == mine;
            if (!shared)
                break;
        }
        names.append(parts.at(i).mid(parts.at(i).size() - keep).join(QLatin1Char('/')));
    }
    return names;
}

void showFile(QPushButton *button, const QString &path, const QString &suffix = QString())
{
    button->setText(shortPath(path) + suffix);
    button->setToolTip(QDir::toNativeSeparators(path));
}

// The take methods hand a refusal back as text, so they can be used without a prompt; the open
// methods show that text through this.
void warnError(QWidget *parent, const QString &text)
{
    prompts::message(parent, QMessageBox::Warning, dialogtext::tr("Error"), text, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace

// The order matters: retranslateUi writes into widgets that setupUi creates, the model is
// constructed with the table, and orderTabs asks the model for its rows.
DataTab::DataTab(QWidget *parent)
    : QWidget(parent)
{
    setupUi();
    retranslateUi();

    subjectsModel = new SubjectsModel(tbl_Subjects);
    tbl_Subjects->setModel(subjectsModel);
    QHeaderView *header = tbl_Subjects->horizontalHeader();
    // Stretched sections share the table's width equally and can't be resized by the user, so cell
    // texts have to be short; hence shortPath and distinctNames.
    for (int column = 0; column < subjectsModel->columnCount(); ++column)
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    orderTabs();
}

// Creates and lays out the widgets without their texts, which retranslateUi sets. Both remove
// buttons start disabled because there is no subject yet.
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
    // Tab leaves the table for the row's controls; the arrows move between cells.
    tbl_Subjects->setTabKeyNavigation(false);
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

// One switch for all rows: it decides whether completeIfReady asks for a protocol and whether
// offerProtocolButton may enable a PRT button.
bool DataTab::useProtocol() const
{
    return cbox_UseProtocol->isChecked();
}

// Appends an empty subject with its cell widgets and returns the new row's index.
int DataTab::addSubject()
{
    // Held until the method returns; removeSelected takes the same lock, so the two can't
    // interleave.
    QMutexLocker locker(&subjectsLock);

    btn_RemoveSubject->setEnabled(true);
    const int row = subjectsModel->addSubject() - 1;
    // Keeps the flags as long as the model, with the new subject's flag at the index of its row.
    completed.append(false);

    auto *vmr = new QComboBox();
    vmr->setProperty(RowProperty, row);
    vmr->addItem(dialogtext::tr("select"));
    makeHeadingItem(vmr);
    // The map goes from document ID to path. values() and the iterator below both follow ascending
    // keys, so the name at position n belongs to the n-th document visited.
    const QMap<int, QString> documents = Subject::openVmrPaths(pluginObject);
    const QStringList names = distinctNames(documents.values());
    // Item 0 is the heading, so documents start at item 1 and their names at 0: the second
    // document is item 2 with names.value(1). Each item carries the document ID as its default
    // user data, which currentData and itemData(index) return, and the path under PathRole.
    int item = 1;
    for (auto it = documents.cbegin(); it != documents.cend(); ++it, ++item) {
        vmr->addItem(names.value(item - 1), it.key());
        vmr->setItemData(item, QDir::toNativeSeparators(it.value()), Qt::ToolTipRole);
        vmr->setItemData(item, it.value(), PathRole);
    }
    // Together with the size policy this makes the combo's size hint depend on a length of one
    // character, not on its longest path.
    vmr->setMinimumContentsLength(1);
    vmr->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The view takes ownership of the widget and deletes it with the row, so it is created without
    // a parent.
    tbl_Subjects->setIndexWidget(subjectsModel->index(row, VmrColumn), vmr);

    for (const int column : {VtcColumn, VoiColumn, PrtColumn, ConfoundsColumn}) {
        auto *button = new QPushButton(dialogtext::tr("select"));
        button->setFlat(true);
        keyboardfocus::show(button);
        button->setProperty(RowProperty, row);
        tbl_Subjects->setIndexWidget(subjectsModel->index(row, column), button);
        // A protocol is not offered until the row has a VTC and "use protocol" is checked;
        // offerProtocolButton decides that.
        if (column == PrtColumn)
            button->setEnabled(false);
    }

    subjectsModel->subject(row).setPlugin(pluginObject);
    updateSubjectsCounter();
    // The new row's widgets have to be put into the chain ahead of the buttons below the table.
    orderTabs();
    return row;
}

void DataTab::orderTabs()
{
    // Row by row through the files, then on to the buttons below, so that
    // the keyboard reaches every row and "Add subject" in reading order.
    QWidget *previous = tbl_Subjects;
    // setTabOrder links just one pair, so previous carries the end of the chain from widget to
    // widget. A cell without a widget is skipped and the chain continues from the last one found.
    for (int r = 0; r < subjectsModel->count(); ++r) {
        for (int column = VmrColumn; column <= ConfoundsColumn; ++column) {
            if (QWidget *w = tbl_Subjects->indexWidget(subjectsModel->index(r, column))) {
                setTabOrder(previous, w);
                previous = w;
            }
        }
    }
    for (QWidget *w : {static_cast<QWidget *>(cbox_UseProtocol), static_cast<QWidget *>(btn_RemoveAll),
                       static_cast<QWidget *>(btn_AddSubject), static_cast<QWidget *>(btn_RemoveSubject)}) {
        setTabOrder(previous, w);
        previous = w;
    }
}

void DataTab::removeSelected()
{
    // The lock is still held while removeRow emits subjectRemoved, so directly connected slots run
    // under it.
    QMutexLocker locker(&subjectsLock);
    const QModelIndex current = tbl_Subjects->currentIndex();
    if (subjectsModel->count() > 0 && current.isValid() && current.row() >= 0
        && current.row() < subjectsModel->count())
        removeRow(current.row());
}

void DataTab::removeAll()
{
    // Going from the last row up leaves no later rows to renumber, and each subjectRemoved names
    // the row that was last at that moment.
    while (subjectsModel->count() > 0)
        removeRow(subjectsModel->count() - 1);
}

// The view drops the row's widgets and moves the later ones up; their "row"
// properties are renumbered so that each keeps acting on its own subject.
void DataTab::removeRow(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    // The model goes first, so that the view has already moved the widgets when they are looked up
    // by their new rows. Removing row 1 of 4 brings the widgets of rows 2 and 3 to rows 1 and 2,
    // and the loop gives them those numbers. The completed flags shift the same way.
    subjectsModel->removeSubject(row);
    completed.remove(row);
    for (int r = row; r < subjectsModel->count(); ++r) {
        for (int column = VmrColumn; column <= ConfoundsColumn; ++column) {
            if (QWidget *w = tbl_Subjects->indexWidget(subjectsModel->index(r, column)))
                w->setProperty(RowProperty, r);
        }
    }
    // Sent once the model, flags and properties agree again. The argument is the index the row
    // had; that index may now belong to the next subject.
    emit subjectRemoved(row);
    updateSubjectsCounter();
}

void DataTab::updateSubjectsCounter()
{
    lbl_SubjectsCounter->setText(QString::number(subjectsModel->count()));
}

// Finds the row in which widget fills the given column, or -1 for null or for a widget that isn't
// in that column.
int DataTab::rowOf(const QObject *widget, int column) const
{
    if (!widget)
        return -1;
    // The property is only a shortcut: it counts when the cell it points to really holds this
    // widget. Otherwise the rows are searched one by one.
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

// Null for a row out of range, which callers use as their row check.
QComboBox *DataTab::vmrSelector(int row) const
{
    if (row < 0 || row >= subjectsModel->count())
        return nullptr;
    return qobject_cast<QComboBox *>(tbl_Subjects->indexWidget(subjectsModel->index(row, VmrColumn)));
}

// Null for a row out of range, and also when the cell's widget is not a push button, as in the VMR
// column.
QPushButton *DataTab::fileButton(int row, int column) const
{
    if (row < 0 || row >= subjectsModel->count())
        return nullptr;
    return qobject_cast<QPushButton *>(tbl_Subjects->indexWidget(subjectsModel->index(row, column)));
}


// Picks the folder a file prompt opens in: that of the row's VTC, else its VOI, else its chosen
// VMR, skipping paths whose folder doesn't exist. With none of these, or a row out of range,
// filefolders chooses without a hint.
QString DataTab::startFolder(int row) const
{
    if (row >= 0 && row < subjectsModel->count()) {
        const Subject &subject = subjectsModel->subject(row);
        for (const QString &near : {subject.vtcPath(), subject.voiPath(), vmrPath(row)}) {
            if (!near.isEmpty() && QFileInfo(QFileInfo(near).absolutePath()).isDir())
                return filefolders::startFolder(near);
        }
    }
    return filefolders::startFolder();
}

QString DataTab::vmrPath(int row) const
{
    const QComboBox *vmr = vmrSelector(row);
    // Index 0 is the heading and -1 means no current item; both count as no VMR.
    if (!vmr || vmr->currentIndex() <= 0)
        return QString();
    return vmr->itemData(vmr->currentIndex(), PathRole).toString();
}

// Selects the open document with this path. Returns false, leaving the selection alone, when the
// document is not among those listed when the row was added.
bool DataTab::chooseVmr(int row, const QString &path)
{
    QComboBox *vmr = vmrSelector(row);
    if (!vmr)
        return false;
    for (int item = 1; item < vmr->count(); ++item) {
        // Cleaning both sides lets different spellings of a path match, such as "/data//t1.vmr"
        // and "/data/t1.vmr".
        if (QDir::cleanPath(vmr->itemData(item, PathRole).toString()) == QDir::cleanPath(path)) {
            vmr->setCurrentIndex(item);
            return true;
        }
    }
    return false;
}

void DataTab::openVtcFile(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    const QString path = prompts::openFileName(window(), dialogtext::tr("Select VTC"), startFolder(row),
                                               dialogtext::tr("Volume Time Course (*.vtc)"));
    filefolders::remember(path);
    // An empty path means the prompt was cancelled, so nothing is taken and nothing is reported.
    const QString refused = path.isEmpty() ? QString() : takeVtcFile(row, path);
    if (!refused.isEmpty())
        warnError(window(), refused);
    // If takeVtcFile has already completed the row, this call returns at the completed flag.
    completeIfReady(row, true);
}

// Returns the text to show the user, or an empty string. Empty does not prove that the file was
// taken: a bad row and a refusal by the host give it too.
QString DataTab::takeVtcFile(int row, const QString &path)
{
    if (row < 0 || row >= subjectsModel->count())
        return QString();
    // The shared handle keeps the subject alive to the end of this method, even if its row were
    // removed meanwhile.
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);
    QPushButton *button = fileButton(row, VtcColumn);
    if (!QFileInfo(path).isReadable())
        return dialogtext::tr("Unable to read the selected VTC.");
    if (!button)
        return QString();
    // A file the host refuses leaves the row as it was; the host's log says why.
    const Subject::VtcChoice choice = subject->chooseVtcFile(path);
    if (choice == Subject::VtcChoice::Refused)
        return QString();
    showFile(button, path);
    if (verbose())
        qDebug() << "Selected VTC: " << path;
    // Three outcomes for the PRT button: a protocol that came with the VTC is announced, a subject
    // left without one goes back to "select", and a protocol the subject still has from elsewhere
    // keeps its text.
    if (QPushButton *prt = fileButton(row, PrtColumn)) {
        if (choice == Subject::VtcChoice::AcceptedWithProtocol) {
            prt->setText(dialogtext::tr("ok - autoloaded"));
            prt->setToolTip(subject->prtPath());
            // An empty source marks a protocol that came with the VTC; takePrtFile records the
            // chosen file's path instead.
            subject->setProtocolSource(QString());
        } else if (!subject->hasProtocol()) {
            prt->setText(dialogtext::tr("select"));
            prt->setToolTip(QString());
        }
    }
    offerProtocolButton(row);
    completeIfReady(row, true);
    return QString();
}

void DataTab::openVoiFile(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    const QString path = prompts::openFileName(window(), dialogtext::tr("Select VOI"), startFolder(row),
                                               dialogtext::tr("Volume of Interest (*.voi)"));
    filefolders::remember(path);
    const QString refused = path.isEmpty() ? QString() : takeVoiFile(row, path);
    if (!refused.isEmpty())
        warnError(window(), refused);
    completeIfReady(row, true);
}

QString DataTab::takeVoiFile(int row, const QString &path)
{
    if (row < 0 || row >= subjectsModel->count())
        return QString();
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);
    QPushButton *button = fileButton(row, VoiColumn);
    if (!QFileInfo(path).isReadable())
        return dialogtext::tr("Unable to read the selected VOI.");
    if (!button)
        return QString();
    // Both refusals return before the path is stored, so an earlier VOI and its button text stay
    // in place.
    switch (Subject::inspectVoiFile(pluginObject, path)) {
    case Subject::VoiFileCheck::Accepted:
        showFile(button, path);
        if (verbose())
            qDebug() << "Selected VOI: " << path;
        subject->setVoiPath(path);
        break;
    case Subject::VoiFileCheck::Unreadable:
        return dialogtext::tr("Unable to read the selected VOI.");
    case Subject::VoiFileCheck::WrongResolution:
        return dialogtext::tr("VOI's resolution must be 1.0mm.");
    }
    completeIfReady(row, true);
    return QString();
}

void DataTab::openPrtFile(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    const QString path = prompts::openFileName(window(), dialogtext::tr("Select PRT"), startFolder(row),
                                               dialogtext::tr("Protocol File (*.prt)"));
    filefolders::remember(path);
    const QString refused = path.isEmpty() ? QString() : takePrtFile(row, path);
    if (!refused.isEmpty())
        warnError(window(), refused);
    completeIfReady(row, false);
}

QString DataTab::takePrtFile(int row, const QString &path)
{
    if (row < 0 || row >= subjectsModel->count())
        return QString();
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(row);
    QPushButton *button = fileButton(row, PrtColumn);
    if (!QFileInfo(path).isReadable())
        return dialogtext::tr("Unable to read the selected PRT.");
    if (!button)
        return QString();
    const QString fileName = QFileInfo(path).fileName();
    // On a refusal the button, the stored path and the flags set below are left untouched. The
    // suffix test ignores case, so "MASK.VOI" gets the regions-file explanation too.
    if (const core::Error refused = subject->loadProtocolFile(path); refused.isSet()) {
        // The host's log says where the file went wrong; a regions file is the common slip.
        const QString reason = QFileInfo(path).suffix().compare(QLatin1String("voi"), Qt::CaseInsensitive) == 0
                                   ? dialogtext::tr("it is a regions file (.voi), not a protocol (.prt)")
                                   : dialogtext::tr("the host could not read it as a protocol (its log says where)");
        return dialogtext::tr("The protocol %1 was not loaded: %2.").arg(QDir::toNativeSeparators(path), reason);
    }
    showFile(button, path);
    // Only the file name goes here; the whole path is kept as the protocol source.
    subject->setPrtPath(fileName);
    subject->setProtocolSource(path);
    subject->setHasProtocol(true);
    // Chosen by hand: another VTC does not take it away.
    subject->setProtocolFromVtc(false);
    // Has to follow the setters above: completeness is judged from the subject's state, and a
    // complete subject is loaded at once.
    completeIfReady(row, false);
    return QString();
}

void DataTab::offerProtocolButton(int row)
{
    QPushButton *prt = fileButton(row, PrtColumn);
    if (!prt || row < 0 || row >= subjectsModel->count())
        return;
    // All three conditions are needed. It has to be evaluated again whenever one changes, as
    // takeVtcFile and showProtocolColumn do.
    prt->setEnabled(useProtocol() && !completed.value(row) && !subjectsModel->subject(row).vtcPath().isEmpty());
}

void DataTab::openConfoundsFile(int row)
{
    if (row < 0 || row >= subjectsModel->count())
        return;
    const QString path = prompts::openFileName(window(), dialogtext::tr("Select confounds"), startFolder(row),
                                               dialogtext::tr("Confounds table (*.tsv)"));
    filefolders::remember(path);
    const QString refused = path.isEmpty() ? QString() : takeConfoundsFile(row, path);
    if (!refused.isEmpty())
        warnError(window(), refused);
}

QString DataTab::takeConfoundsFile(int row, const QString &path)
{
    // Also serves as the row check, since fileButton gives null for a row out of range.
    QPushButton *button = fileButton(row, ConfoundsColumn);
    if (!button)
        return QString();
    // The table is read here to check it, and a failure's own text is returned. Only the path is
    // stored, and the row's completion is not tried.
    const core::Result<core::denoise::ConfoundTable> table = core::denoise::readConfounds(path);
    if (!table)
        return table.error().toString();
    subjectsModel->subject(row).setConfoundsPath(path);
    showFile(button, path);
    if (verbose())
        qDebug() << "Selected confounds: " << path;
    return QString();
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

    // Set before the signal and the loading, so that a slot leading back here returns at the check
    // above instead of loading a second time.
    completed[row] = true;
    // Completing through a VTC or VOI fixes the subject's name; completing through a PRT or the
    // protocol switch leaves its editability as it is.
    if (freezeName)
        subject.setNameEditable(false);
    makeRowImmutable(row);
    // Directly connected slots run before the VMR document is set and loadData is called below.
    // They must not remove the row, because the subject reference is used again afterwards.
    emit subjectCompleted(row);

    const QComboBox *vmr = vmrSelector(row);
    // The heading carries no data, so a row without a chosen VMR passes 0.
    subject.setVmrDocument(vmr ? vmr->currentData().toInt() : 0);
    subject.loadData();
}

// Makes the document behind the chosen item the host's current one. The ID is the item's user
// data; an item without any gives 0.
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
    // Counts on the columns from VTC to PRT being numbered in sequence. A column numbered after
    // PRT is left alone, so its button stays usable once the row is complete.
    for (int column = VtcColumn; column <= PrtColumn; ++column) {
        if (QPushButton *button = fileButton(row, column))
            button->setEnabled(false);
    }
}

// The argument is ignored: the rows read the check box through useProtocol, so this has to run
// after the box has changed. Rows already completed stay frozen either way.
void DataTab::showProtocolColumn(bool)
{
    // Shown or not, the column stays where it is, so that the columns
    // beside it keep their place under the mouse.
    for (int row = 0; row < subjectsModel->count(); ++row) {
        offerProtocolButton(row);
        // A row that waited only for its protocol is complete without one.
        completeIfReady(row, false);
    }
    tbl_Subjects->viewport()->update();
}

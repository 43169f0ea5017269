/*
 * Runs the tab that lists estimated connectivity results, opens and releases them, fills a table
 * of pairwise distances and hosts the group statistics panel. The vector listed holds the results,
 * and each list item carries its result's index there under Qt::UserRole, so adding and releasing
 * have to keep the two in step. Selections are turned back into results through that index, then
 * go to the windows, the distance computation or the panel. The names and matrix of the last
 * distance table are kept for the CSV export and dropped as soon as one of the compared results is
 * released. Releasing deletes the results, so pointers taken from the tab must not be used after
 * it.
 */
#include "dialog/grouptab.h"

#include "core/csvwriters.h"
#include "core/files/savefile.h"
#include "data/subject.h"
#include "dialog/dialogtext.h"
#include "dialog/groupstatisticspanel.h"
#include "engine/connectivityobject.h"
#include "engine/groupcomparison.h"
#include "plugin/prompts/filefolders.h"
#include "plugin/prompts/prompts.h"
#include "plugin/windows/placewindow.h"

#include <QCheckBox>
#include <QDir>
#include <QTableWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>


// The widgets have to exist before anything is connected, as the connections dereference the
// panel, its test button, the results pane and the export button. The panel doesn't know the
// results list: it emits a request, and the tab answers by calling back into it with results.
GroupTab::GroupTab(QWidget *parent)
    : QWidget(parent)
{
    setupUi();
    retranslateUi();

    // The selection is read when the request arrives, so the group gets what is selected at that
    // moment; later changes of the selection don't alter it.
    connect(groupBox_Statistics, &GroupStatisticsPanel::groupRequested, this,
            [this](int group) { groupBox_Statistics->setGroup(group, selectedResults()); });
    connect(groupBox_Statistics, &GroupStatisticsPanel::modelMembersRequested, this,
            [this] { groupBox_Statistics->setModelMembers(selectedResults()); });
    connect(groupBox_Statistics, &GroupStatisticsPanel::report, plain_GraphResults, &QPlainTextEdit::appendPlainText);
    // The test gets the whole list, not the selection. The panel already holds its members and
    // uses this vector for their order.
    connect(groupBox_Statistics->btn_grp_Test, &QPushButton::clicked, this,
            [this] { groupBox_Statistics->test(listed); });
    connect(btn_ExportGroupDistances, &QPushButton::clicked, this, &GroupTab::exportDistances);
}

// Builds the widgets and layouts without visible texts, which retranslateUi fills in afterwards.
// Each widget gets a parent or enters a layout, so Qt deletes it with the tab.
void GroupTab::setupUi()
{
    setObjectName(QString::fromUtf8("tab_Graphs"));
    // The tab stays disabled until addResult brings the first result.
    setEnabled(false);
    verticalLayout_4 = new QVBoxLayout(this);
    verticalLayout_4->setSpacing(6);
    verticalLayout_4->setContentsMargins(11, 11, 11, 11);
    verticalLayout_4->setObjectName(QString::fromUtf8("verticalLayout_4"));
    label_7 = new QLabel(this);
    label_7->setObjectName(QString::fromUtf8("label_7"));
    label_7->setStyleSheet(
        QString::fromUtf8("background-color: #feffbb;\ncolor: rgb(0, 0, 0);\npadding: 5px;"));
    label_7->setTextFormat(Qt::RichText);
    label_7->setWordWrap(true);
    verticalLayout_4->addWidget(label_7);
    label_5 = new QLabel(this);
    label_5->setObjectName(QString::fromUtf8("label_5"));
    label_5->setTextFormat(Qt::RichText);
    verticalLayout_4->addWidget(label_5);
    list_ConnObjs = new QListWidget(this);
    list_ConnObjs->setObjectName(QString::fromUtf8("list_ConnObjs"));
    list_ConnObjs->setDropIndicatorShown(false);
    list_ConnObjs->setAlternatingRowColors(true);
    list_ConnObjs->setSelectionMode(QAbstractItemView::MultiSelection);
    verticalLayout_4->addWidget(list_ConnObjs);

    groupBox_5 = new QGroupBox(this);
    groupBox_5->setObjectName(QString::fromUtf8("groupBox_5"));
    horizontalLayout_12 = new QHBoxLayout(groupBox_5);
    horizontalLayout_12->setSpacing(6);
    horizontalLayout_12->setContentsMargins(11, 11, 11, 11);
    horizontalLayout_12->setObjectName(QString::fromUtf8("horizontalLayout_12"));
    btn_OpenSubject = new QPushButton(groupBox_5);
    btn_OpenSubject->setObjectName(QString::fromUtf8("btn_OpenSubject"));
    horizontalLayout_12->addWidget(btn_OpenSubject);
    btn_ReleaseSubject = new QPushButton(groupBox_5);
    btn_ReleaseSubject->setObjectName(QString::fromUtf8("btn_ReleaseSubject"));
    horizontalLayout_12->addWidget(btn_ReleaseSubject);
    horizontalSpacer_5 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_12->addItem(horizontalSpacer_5);
    btn_ReleaseAllSubjects = new QPushButton(groupBox_5);
    btn_ReleaseAllSubjects->setObjectName(QString::fromUtf8("btn_ReleaseAllSubjects"));
    horizontalLayout_12->addWidget(btn_ReleaseAllSubjects);
    verticalLayout_4->addWidget(groupBox_5);

    groupBox_6 = new QGroupBox(this);
    groupBox_6->setObjectName(QString::fromUtf8("groupBox_6"));
    verticalLayout_GroupAnalysis = new QVBoxLayout(groupBox_6);
    verticalLayout_GroupAnalysis->setObjectName(QString::fromUtf8("verticalLayout_GroupAnalysis"));
    // The spectral distance and the group statistics share the results pane below them.
    tabWidget_GroupAnalysis = new QTabWidget(groupBox_6);
    tabWidget_GroupAnalysis->setObjectName(QString::fromUtf8("tabWidget_GroupAnalysis"));
    page_Distance = new QWidget(tabWidget_GroupAnalysis);
    page_Distance->setObjectName(QString::fromUtf8("page_Distance"));
    gridLayout = new QGridLayout(page_Distance);
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
    label_2 = new QLabel(page_Distance);
    label_2->setObjectName(QString::fromUtf8("label_2"));
    label_2->setTextFormat(Qt::RichText);
    label_2->setWordWrap(true);
    gridLayout->addWidget(label_2, 0, 0, 1, 4);
    cbox_grp_useFilteredMatrix = new QCheckBox(page_Distance);
    cbox_grp_useFilteredMatrix->setObjectName(QString::fromUtf8("cbox_grp_useFilteredMatrix"));
    gridLayout->addWidget(cbox_grp_useFilteredMatrix, 1, 0, 1, 1);
    horizontalSpacer_6 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout->addItem(horizontalSpacer_6, 1, 1, 1, 1);
    cbox_GraphDistance = new QComboBox(page_Distance);
    // An empty entry has to exist here, because retranslateUi sets the text of item 0 and
    // setItemText does nothing for an index that isn't there.
    cbox_GraphDistance->addItem(QString());
    cbox_GraphDistance->setObjectName(QString::fromUtf8("cbox_GraphDistance"));
    gridLayout->addWidget(cbox_GraphDistance, 1, 2, 1, 1);
    btn_ComputeGraphDistance = new QPushButton(page_Distance);
    btn_ComputeGraphDistance->setObjectName(QString::fromUtf8("btn_ComputeGraphDistance"));
    gridLayout->addWidget(btn_ComputeGraphDistance, 1, 3, 1, 1);
    tbl_GroupDistances = new QTableWidget(page_Distance);
    tbl_GroupDistances->setObjectName(QString::fromUtf8("tbl_GroupDistances"));
    tbl_GroupDistances->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_GroupDistances->setMinimumHeight(90);
    gridLayout->addWidget(tbl_GroupDistances, 2, 0, 1, 4);
    lbl_GroupDistanceNote = new QLabel(page_Distance);
    lbl_GroupDistanceNote->setObjectName(QString::fromUtf8("lbl_GroupDistanceNote"));
    lbl_GroupDistanceNote->setWordWrap(true);
    lbl_GroupDistanceNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gridLayout->addWidget(lbl_GroupDistanceNote, 3, 0, 1, 3);
    btn_ExportGroupDistances = new QPushButton(page_Distance);
    btn_ExportGroupDistances->setObjectName(QString::fromUtf8("btn_ExportGroupDistances"));
    // There is nothing to export until computeDistance has filled the table; clearDistances
    // returns the button to this state.
    btn_ExportGroupDistances->setEnabled(false);
    gridLayout->addWidget(btn_ExportGroupDistances, 3, 3, 1, 1, Qt::AlignTop);
    // Only the table's row stretches, so extra height goes to the distances and not to the
    // controls or the note.
    gridLayout->setRowStretch(2, 1);
    // The order of the two addTab calls matters: retranslateUi titles the pages by position, 0 for
    // the distance and 1 for the statistics.
    tabWidget_GroupAnalysis->addTab(page_Distance, QString());
    groupBox_Statistics = new GroupStatisticsPanel(tabWidget_GroupAnalysis);
    tabWidget_GroupAnalysis->addTab(groupBox_Statistics, QString());
    verticalLayout_GroupAnalysis->addWidget(tabWidget_GroupAnalysis, 1);
    plain_GraphResults = new QPlainTextEdit(groupBox_6);
    plain_GraphResults->setObjectName(QString::fromUtf8("plain_GraphResults"));
    plain_GraphResults->setReadOnly(true);
    verticalLayout_GroupAnalysis->addWidget(plain_GraphResults, 1);
    verticalLayout_4->addWidget(groupBox_6);
}

// Sets texts only and creates nothing, so it can run again for another language, but only after
// setupUi. Entries and pages are addressed by index and must match the order in which setupUi
// added them.
void GroupTab::retranslateUi()
{
    label_7->setText(dialogtext::tr("<html><head/><body><p><span style=\" font-size:9pt;\">Estimated connectivity, "
                        "graph and visualization structures per subject.</span></p><p>The list contains "
                        "the individual connectivity objects estimated per subject.</p></body></html>"));
    label_5->setText(dialogtext::tr("<html><head/><body><p>Select which subjects to compare.</p></body></html>"));
    groupBox_5->setTitle(QString());
    btn_OpenSubject->setText(dialogtext::tr("Open"));
    btn_ReleaseSubject->setText(dialogtext::tr("Release"));
    btn_ReleaseAllSubjects->setText(dialogtext::tr("Release All"));
    groupBox_6->setTitle(dialogtext::tr("Group Analysis"));
    label_2->setText(
        dialogtext::tr("<html><head/><body><p>Compute a distance/similarity matrix between the given connectivity "
           "matrices of the selected subjects. The metric is based on the euclidean distance of the "
           "eigen values of the matrices. The matrices will be padded with zeros if "
           "needed.</p></body></html>"));
    cbox_grp_useFilteredMatrix->setText(dialogtext::tr("use filtered matrix"));
    cbox_GraphDistance->setItemText(0, dialogtext::tr("Spectral Euclidean Distance"));
    btn_ComputeGraphDistance->setText(dialogtext::tr("Compute"));
    btn_ExportGroupDistances->setText(dialogtext::tr("Export CSV..."));
    btn_ExportGroupDistances->setToolTip(dialogtext::tr("Save the distance table with the subjects' names"));
    tabWidget_GroupAnalysis->setTabText(0, dialogtext::tr("Spectral distance"));
    tabWidget_GroupAnalysis->setTabText(1, dialogtext::tr("Group statistics"));
}

// Takes a result into the list, after which release may delete it; the pointer is dereferenced at
// once and so must not be null.
void GroupTab::addResult(ConnectivityObject *result)
{
    listed.append(result);
    auto *item = new QListWidgetItem(result->name());
    // The result was appended just before, so its index is the size less one: the third result
    // added gets 2. Creating the item before the append would need a different index.
    item->setData(Qt::UserRole, listed.size() - 1);
    list_ConnObjs->addItem(item);

    setEnabled(true);
    // The distance controls start disabled; followSelection enables them once more than one result
    // is selected.
    cbox_GraphDistance->setEnabled(false);
    btn_ComputeGraphDistance->setEnabled(false);
}

// Compares names exactly, including case, and returns false for an empty list.
bool GroupTab::hasResultNamed(const QString &name) const
{
    for (const ConnectivityObject *result : listed) {
        if (result->name() == name)
            return true;
    }
    return false;
}

// Walks the rows from top to bottom, so the results come in list order whatever order they were
// clicked in. The returned vector is a separate one and keeps its entries while release shrinks
// listed, though the pointers in it die with their results.
QVector<ConnectivityObject *> GroupTab::selectedResults() const
{
    QVector<ConnectivityObject *> selected;
    for (int row = 0; row < list_ConnObjs->count(); ++row) {
        const QListWidgetItem *item = list_ConnObjs->item(row);
        const int index = item->data(Qt::UserRole).toInt();
        if (item->isSelected() && index >= 0 && index < listed.size())
            selected.append(listed.at(index));
    }
    return selected;
}

// Counts selected rows without resolving them to results, which is enough for switching the
// buttons.
int GroupTab::selectedCount() const
{
    return list_ConnObjs->selectedItems().size();
}

// Asks each selected result for its window through prepareUI and has it placed with the Open
// button as reference; openAt does the same for one row with the list as reference. The cast
// yields null if the returned object isn't a widget.
void GroupTab::openSelected()
{
    const QVector<ConnectivityObject *> selected = selectedResults();
    for (ConnectivityObject *result : selected)
        windows::placeWindow(qobject_cast<QWidget *>(result->prepareUI()), btn_OpenSubject);
}

// Uses the row directly as an index into listed, without the item's stored index. This holds
// because addResult appends to both and release keeps the order of the remaining items and
// results, so sorting or moving items would break it. An invalid model index has row -1 and is
// ignored.
void GroupTab::openAt(const QModelIndex &index)
{
    const int row = index.row();
    if (row >= 0 && row < listed.size() && listed.at(row))
        windows::placeWindow(qobject_cast<QWidget *>(listed.at(row)->prepareUI()), list_ConnObjs);
}

// Names the selected results in the question, with No as the default button, and releases them
// only on Yes. With nothing selected it returns without asking.
void GroupTab::releaseSelected()
{
    const QVector<ConnectivityObject *> selected = selectedResults();
    if (selected.isEmpty())
        return;
    QStringList names;
    for (const ConnectivityObject *result : selected)
        names.append(result->name());
    const QMessageBox::StandardButton answer = prompts::message(
        window(), QMessageBox::Question, dialogtext::tr("Release"),
        dialogtext::tr("Release the results of %1? Their windows close and their matrices and graph features are "
           "discarded.")
            .arg(names.join(QStringLiteral(", "))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        release(selected);
}

void GroupTab::releaseAll()
{
    if (listed.isEmpty())
        return;
    const QMessageBox::StandardButton answer = prompts::message(
        window(), QMessageBox::Question, dialogtext::tr("Release All"),
        dialogtext::tr("Release all %n result(s)? Their windows close and their matrices and graph features are "
           "discarded.",
           listed.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // This passes listed itself by reference, which is why release works from a copy.
    if (answer == QMessageBox::Yes)
        release(listed);
}

// Removes the results from the list, the distance table and the panel, and deletes them. With A, B
// and C at indices 0, 1 and 2, releasing B deletes its item, leaves A and C noted in row order,
// and then renumbers C from 2 to 1.
void GroupTab::release(const QVector<ConnectivityObject *> &released)
{
    // Copied: released may be the very vector that shrinks below.
    const QVector<ConnectivityObject *> doomed = released;

    // The items refer to results by index; take note of each item's result
    // while the indices still hold, drop the released ones' items, renumber
    // the rest once the results are gone.
    QVector<ConnectivityObject *> itemResults;
    // Going from the last row up, taking an item out doesn't shift the rows still to be visited.
    // Prepending turns the reversed visit back into row order, so itemResults.at(row) belongs to
    // the item left at that row.
    for (int row = list_ConnObjs->count() - 1; row >= 0; --row) {
        const int index = list_ConnObjs->item(row)->data(Qt::UserRole).toInt();
        ConnectivityObject *result = index >= 0 && index < listed.size() ? listed.at(index) : nullptr;
        if (!result || doomed.contains(result))
            delete list_ConnObjs->takeItem(row);
        else
            itemResults.prepend(result);
    }

    // The table compared results that are going.
    for (const QPointer<ConnectivityObject> &compared : qAsConst(comparedResults)) {
        // A null entry is a compared result that was already destroyed, which makes the table just
        // as outdated as one about to go.
        if (!compared || doomed.contains(compared.data())) {
            clearDistances();
            // Leaving the loop here is required: clearDistances has just emptied the vector being
            // iterated.
            break;
        }
    }
    for (ConnectivityObject *result : doomed) {
        // A result that is no longer listed is skipped, so a pointer occurring twice in doomed is
        // deleted once. The lookup compares addresses only and doesn't touch the deleted object.
        const int index = listed.indexOf(result);
        if (index < 0)
            continue;
        // The pointer leaves listed before the object is deleted, so code that runs during the
        // deletion doesn't find it there.
        listed.remove(index);
        // The subject is reached through the result, so its computed mark has to be reset before
        // the delete. A result may have no subject.
        if (Subject *subject = result->subject())
            subject->setComputed(false);
        delete result; // closes its results window and the views that window opened
    }
    for (int row = 0; row < list_ConnObjs->count(); ++row)
        list_ConnObjs->item(row)->setData(Qt::UserRole, listed.indexOf(itemResults.at(row)));
    // Comes after the deletions, when the panel's guarded pointers to the released results have
    // become null and its lists can leave them out. The signal goes last, so its receivers find
    // the list, the table and the panel already updated.
    groupBox_Statistics->showGroups();
    emit resultsReleased();
}

// Compares the selected results, fills the table and its note, and keeps names and matrix for
// exportDistances. The position in selected is the shared index: row i of the matrix,
// comparedNames.at(i) and described.at(i) must all mean the same result.
void GroupTab::computeDistance()
{
    const bool useFiltered = cbox_grp_useFilteredMatrix->isChecked();
    QVector<const ConnectivityObject *> selected;
    const QList<QListWidgetItem *> items = list_ConnObjs->selectedItems();
    for (const QListWidgetItem *item : items) {
        const int index = item->data(Qt::UserRole).toInt();
        if (index >= 0 && index < listed.size())
            selected.append(listed.at(index));
    }
    if (selected.isEmpty())
        return;

    // The old table goes first, so a comparison that doesn't complete leaves an empty table and a
    // disabled export, not figures from an earlier selection.
    clearDistances();
    const group::Comparison comparison = groupcomparison::compareResults(selected, useFiltered);
    // The messages are shown before completion is checked, so the pane also gets those of a
    // comparison that stopped.
    for (const QString &message : comparison.messages)
        plain_GraphResults->appendPlainText(message);
    if (!comparison.completed)
        return;

    comparedDistances = groupcomparison::symmetricDistances(comparison.distances);
    QVector<groupcomparison::ComparedMatrix> described;
    for (const ConnectivityObject *result : qAsConst(selected)) {
        // The comparison takes const pointers, while comparedResults holds guarded pointers to
        // non-const objects; the cast only bridges the two. The guarded pointers let release
        // notice results that have gone.
        comparedResults.append(const_cast<ConnectivityObject *>(result));
        comparedNames.append(result->name());
        described.append(groupcomparison::describeCompared(*result, useFiltered));
    }
    const int n = comparedNames.size();
    tbl_GroupDistances->setRowCount(n);
    tbl_GroupDistances->setColumnCount(n);
    tbl_GroupDistances->setHorizontalHeaderLabels(comparedNames);
    tbl_GroupDistances->setVerticalHeaderLabels(comparedNames);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float d = comparedDistances(i, j);
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // NaN marks a pair without a distance. The cell says so in words, and the tooltip
            // collects the reasons known for either of the two results.
            if (std::isnan(d)) {
                item->setText(dialogtext::tr("missing"));
                QStringList why;
                for (const int k : {i, j}) {
                    const QString reason = described.at(k).missing;
                    // On the diagonal i and j are the same result, so its reason would come up
                    // twice; the check keeps it once. Two results sharing a reason are both
                    // listed, since the name is part of the text.
                    if (!reason.isEmpty() && !why.contains(comparedNames.at(k) + QStringLiteral(": ") + reason))
                        why.append(comparedNames.at(k) + QStringLiteral(": ") + reason);
                }
                // Passing the three strings in one arg call replaces the places in a single pass,
                // so a result name that itself contains %2 or %3 stays as it is.
                item->setToolTip(dialogtext::tr("No distance between %1 and %2 (NaN). %3")
                                     .arg(comparedNames.at(i), comparedNames.at(j), why.join(QStringLiteral("; "))));
                item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            } else {
                // The cell shows six significant digits and the tooltip nine, enough to tell any
                // two float values apart: 0.1f reads 0.1 in the cell and 0.100000001 in the
                // tooltip.
                item->setText(QString::number(double(d), 'g', 6));
                item->setToolTip(QStringLiteral("%1 - %2: %3")
                                     .arg(comparedNames.at(i), comparedNames.at(j), QString::number(double(d), 'g', 9)));
            }
            tbl_GroupDistances->setItem(i, j, item);
        }
    }
    tbl_GroupDistances->resizeColumnsToContents();

    // Which segment each result took part with, and why distances are missing.
    QStringList segments;
    // Collects the distinct segments. If all results share one, the note names it once; if there
    // are two or more, the general sentence is followed by each result with its own segment.
    for (const groupcomparison::ComparedMatrix &c : qAsConst(described)) {
        if (!segments.contains(c.segment))
            segments.append(c.segment);
    }
    QString note = segments.size() == 1
                       ? dialogtext::tr("Compared: the %1 matrix of each result, %2.")
                             .arg(useFiltered ? dialogtext::tr("spanning-tree") : dialogtext::tr("first"), segments.first())
                       : dialogtext::tr("Compared: the %1 matrix of each result.")
                             .arg(useFiltered ? dialogtext::tr("spanning-tree") : dialogtext::tr("first"));
    QStringList perResult;
    for (const groupcomparison::ComparedMatrix &c : qAsConst(described)) {
        if (segments.size() > 1)
            perResult.append(dialogtext::tr("%1: %2").arg(c.name, c.segment));
    }
    if (!perResult.isEmpty())
        note += QLatin1Char(' ') + perResult.join(QStringLiteral("; ")) + QLatin1Char('.');
    QStringList missing;
    for (const groupcomparison::ComparedMatrix &c : qAsConst(described)) {
        if (!c.missing.isEmpty())
            missing.append(dialogtext::tr("%1: %2").arg(c.name, c.missing));
    }
    if (!missing.isEmpty())
        note += QLatin1Char('\n') + dialogtext::tr("Missing distances: ") + missing.join(QStringLiteral("; "))
                + QLatin1Char('.');
    // The note has up to two lines: what was compared, and, only if some result has a reason, the
    // missing distances.
    lbl_GroupDistanceNote->setText(note);
    btn_ExportGroupDistances->setEnabled(true);
}

// Returns table, note, export button and remembered comparison to the empty state together, so the
// export can't write names or distances that are no longer shown.
void GroupTab::clearDistances()
{
    comparedResults.clear();
    comparedNames.clear();
    comparedDistances = Eigen::MatrixXf();
    tbl_GroupDistances->clear();
    // QTableWidget::clear drops the items and headers but keeps the dimensions, so rows and
    // columns have to be set to zero separately.
    tbl_GroupDistances->setRowCount(0);
    tbl_GroupDistances->setColumnCount(0);
    lbl_GroupDistanceNote->clear();
    btn_ExportGroupDistances->setEnabled(false);
}

// Writes the remembered matrix, not the cell texts, so the file isn't limited to the six digits
// shown. Empty names mean that there is no table, and an empty path ends the export without
// writing.
void GroupTab::exportDistances()
{
    if (comparedNames.isEmpty())
        return;
    const QString path = prompts::saveFileName(
        window(), dialogtext::tr("Export distance table"), filefolders::suggestedPath(QStringLiteral("group-distances.csv")),
        dialogtext::tr("Comma-separated values (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // The path is remembered before the write, so this happens even if saving then fails.
    filefolders::remember(path);
    const core::Error error = core::saveWholeFile(path, core::labelledDistanceCsv(comparedNames, comparedDistances));
    if (error.isSet()) {
        // The error may name a file of its own; if it doesn't, the chosen path is reported.
        prompts::message(window(), QMessageBox::Warning, dialogtext::tr("Export distance table"),
                         dialogtext::tr("The distance table was not written: %1: %2")
                             .arg(QDir::toNativeSeparators(error.file.isEmpty() ? path : error.file), error.reason));
        return;
    }
    plain_GraphResults->appendPlainText(
        dialogtext::tr("Distance table written to %1.").arg(QDir::toNativeSeparators(path)));
}

// Fits the buttons to the number of selected results. Open and the release buttons need at least
// one, and computing a distance needs two or more. Going from two to one disables Compute but
// leaves the metric box as it was; going on to none disables the box too.
void GroupTab::followSelection()
{
    const int count = selectedCount();
    const bool any = count > 0;
    btn_OpenSubject->setEnabled(any);
    btn_ReleaseSubject->setEnabled(any);
    btn_ReleaseAllSubjects->setEnabled(any);
    btn_ComputeGraphDistance->setEnabled(false);
    if (count > 1) {
        btn_ComputeGraphDistance->setEnabled(true);
        cbox_GraphDistance->setEnabled(true);
    } else if (!any) {
        cbox_GraphDistance->setEnabled(false);
    }
}

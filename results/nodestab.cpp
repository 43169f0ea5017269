/*
 * Builds a table of node labels with a check box per row and turns toggles of single, selected or
 * all nodes into edits of the result's list of included nodes. Construction only makes the
 * widgets; prepare() then gives the table its model and boxes, and until it has run the label and
 * box lookups come back empty. Edits copy the included list, change it and hand the whole list
 * back through setIncludedNodes(), while loadNodeChecks() carries the state from the result to the
 * boxes. Table row, "row" property and position in the included list are the same number.
 */
#include "results/nodestab.h"

#include "engine/connectivityobject.h"
#include "results/formparts.h"
#include "results/nodesmodel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using formparts::named;
using formparts::horizontalSpacer;

namespace {

constexpr int InclusionColumn = 1;

} // namespace

NodesTab::NodesTab(ConnectivityObject *result, QWidget *parent)
    : QWidget(parent)
    , resultObject(result)
{
    // retranslateUi() writes into the widgets made here, so this order is fixed.
    setupUi();
    retranslateUi();
}

void NodesTab::setupUi()
{
    setObjectName(QStringLiteral("tab_Nodes"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_Nodes"));
    label_6 = named<QLabel>(this, "label_6");
    label_6->setWordWrap(true);
    layout->addWidget(label_6);
    edit_NodesFilter = named<QLineEdit>(this, "edit_NodesFilter");
    edit_NodesFilter->setClearButtonEnabled(true);
    layout->addWidget(edit_NodesFilter);
    tblView_Nodes = named<QTableView>(this, "tblView_Nodes");
    // Space toggles the selected rows (eventFilter) rather than starting an edit.
    tblView_Nodes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblView_Nodes->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblView_Nodes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // While the table has the focus, key presses go to it and not to this tab, so the tab has to
    // watch them.
    tblView_Nodes->installEventFilter(this);
    layout->addWidget(tblView_Nodes);
    connect(edit_NodesFilter, &QLineEdit::textChanged, this, &NodesTab::filterRows);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(-1, 10, -1, -1);
    btn_ToggleSelectedNodes = named<QPushButton>(this, "btn_ToggleSelectedNodes");
    row->addWidget(btn_ToggleSelectedNodes);
    connect(btn_ToggleSelectedNodes, &QPushButton::clicked, this, &NodesTab::toggleSelectedNodes);
    row->addItem(horizontalSpacer());
    btn_HideAllNodes = named<QPushButton>(this, "btn_HideAllNodes");
    btn_HideAllNodes->setFlat(true);
    row->addWidget(btn_HideAllNodes);
    btn_ShowAllNodes = named<QPushButton>(this, "btn_ShowAllNodes");
    btn_ShowAllNodes->setFlat(true);
    row->addWidget(btn_ShowAllNodes);
    layout->addLayout(row);
}

void NodesTab::retranslateUi()
{
    label_6->setText(formparts::tr("<html><head/><body><p><span style=\" font-size:9pt;\">Select which nodes "
                        "to include to the visualization and analysis procedure.</span></p>"
                        "</body></html>"));
    btn_HideAllNodes->setText(formparts::tr("hide all"));
    btn_ShowAllNodes->setText(formparts::tr("show all"));
    edit_NodesFilter->setPlaceholderText(formparts::tr("Filter the nodes by name"));
    btn_ToggleSelectedNodes->setText(formparts::tr("toggle selected"));
    btn_ToggleSelectedNodes->setToolTip(
        formparts::tr("Leave the selected nodes out when all of them are in, else put them all in (Space does the same)"));
}

void NodesTab::prepare()
{
    auto *model = new NodesModel(tblView_Nodes);
    model->setLabels(seedLabels(resultObject));
    // The model goes in before the boxes and the resize modes, since index widgets and header
    // sections belong to the table's current model.
    tblView_Nodes->setModel(model);

    for (int i = 0; i < model->rowCount(); ++i) {
        auto *box = new QCheckBox();
        // Lets toggleNode() and loadNodeChecks() find the node from the box alone.
        box->setProperty("row", i);
        box->setChecked(true);
        box->setStyleSheet(QStringLiteral("margin-left:50%; margin-right:50%;"));
        tblView_Nodes->setIndexWidget(model->index(i, InclusionColumn), box);
    }

    tblView_Nodes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tblView_Nodes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Replaces the checks set above with the result's state; without a result the boxes stay
    // checked.
    loadNodeChecks();
}

QStringList NodesTab::labels() const
{
    const auto *model = qobject_cast<const NodesModel *>(tblView_Nodes->model());
    return model ? model->labels() : QStringList();
}

QVector<QCheckBox *> NodesTab::checkBoxes() const
{
    QVector<QCheckBox *> boxes;
    const QAbstractItemModel *model = tblView_Nodes->model();
    // A missing model ends the loop at once, and a row without a box is skipped, so use the "row"
    // property rather than the list position.
    for (int i = 0; model && i < model->rowCount(); ++i) {
        if (auto *box = qobject_cast<QCheckBox *>(tblView_Nodes->indexWidget(model->index(i, InclusionColumn))))
            boxes.append(box);
    }
    return boxes;
}

void NodesTab::loadNodeChecks()
{
    if (!resultObject)
        return;
    const QVector<bool> included = resultObject->selection().includedNodes();
    const QVector<QCheckBox *> boxes = checkBoxes();
    for (QCheckBox *box : boxes) {
        // Showing the result's state must not look like a user's click, which would be written
        // back as an edit.
        const QSignalBlocker quiet(box);
        // A row past the end of the list counts as included: with 3 entries, row 5 is checked.
        box->setChecked(included.value(box->property("row").toInt(), true));
    }
}

void NodesTab::toggleNode(const QCheckBox *box, bool state)
{
    if (!box || !resultObject)
        return;
    QVector<bool> included = resultObject->selection().includedNodes();
    const int row = box->property("row").toInt();
    if (row < 0 || row >= included.size())
        return;
    included[row] = state;
    resultObject->setIncludedNodes(included);
}

void NodesTab::includeAllNodes(bool included)
{
    // The list is as long as the node count, so rows hidden by the filter change too.
    if (resultObject)
        resultObject->setIncludedNodes(QVector<bool>(resultObject->selection().nodeCount(), included));
}

void NodesTab::toggleSelectedNodes()
{
    if (!resultObject || !tblView_Nodes->selectionModel())
        return;
    QVector<bool> included = resultObject->selection().includedNodes();
    QVector<int> rows;
    // A row can stay selected after the filter hides it, so hidden rows are left out here; the
    // user would not see them change.
    for (const QModelIndex &index : tblView_Nodes->selectionModel()->selectedRows()) {
        const int row = index.row();
        if (row >= 0 && row < included.size() && !tblView_Nodes->isRowHidden(row))
            rows.append(row);
    }
    if (rows.isEmpty())
        return;
    // A mixed selection goes in first: in, out, in becomes all in, and a second toggle takes all
    // three out.
    const bool allIn = std::all_of(rows.cbegin(), rows.cend(), [&included](int row) { return included.at(row); });
    for (const int row : qAsConst(rows))
        included[row] = !allIn;
    // One change for all of them: the views and features follow once.
    resultObject->setIncludedNodes(included);
}

void NodesTab::filterRows(const QString &text)
{
    const QStringList names = labels();
    const QString wanted = text.trimmed();
    // Trimmed text decides, so " ins " shows "Left Insula", and blank text shows every row again.
    for (int row = 0; row < names.size(); ++row)
        tblView_Nodes->setRowHidden(row, !wanted.isEmpty() && !names.at(row).contains(wanted, Qt::CaseInsensitive));
}

bool NodesTab::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, because only key events are QKeyEvent objects.
    if (watched == tblView_Nodes && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        toggleSelectedNodes();
        // Consumes the key, so the table does not also apply its own handling of Space to the
        // selection.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

#include "results/nodestab.h"

#include "engine/connectivityobject.h"
#include "results/formparts.h"
#include "results/nodesmodel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

using formparts::named;
using formparts::horizontalSpacer;

namespace {

constexpr int InclusionColumn = 1;

} // namespace

NodesTab::NodesTab(ConnectivityObject *result, QWidget *parent)
    : QWidget(parent)
    , resultObject(result)
{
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
    tblView_Nodes = named<QTableView>(this, "tblView_Nodes");
    layout->addWidget(tblView_Nodes);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(-1, 10, -1, -1);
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
}

void NodesTab::prepare()
{
    auto *model = new NodesModel(tblView_Nodes);
    model->setLabels(seedLabels(resultObject));
    tblView_Nodes->setModel(model);

    for (int i = 0; i < model->rowCount(); ++i) {
        auto *box = new QCheckBox();
        box->setProperty("row", i);
        box->setChecked(true);
        box->setStyleSheet(QStringLiteral("margin-left:50%; margin-right:50%;"));
        tblView_Nodes->setIndexWidget(model->index(i, InclusionColumn), box);
    }

    tblView_Nodes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tblView_Nodes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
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
        const QSignalBlocker quiet(box);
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
    if (resultObject)
        resultObject->setIncludedNodes(QVector<bool>(resultObject->selection().nodeCount(), included));
}

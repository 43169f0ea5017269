#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

class ConnectivityObject;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

// The results dialog's Nodes tab: one check box per node; the nodes left
// out leave the views and the graph features. The included nodes belong to
// the result, which this tab edits and follows.
class NodesTab : public QWidget
{
    Q_OBJECT

public:
    explicit NodesTab(ConnectivityObject *result, QWidget *parent = nullptr);

    // Fills the table with the result's node labels and a check box each.
    void prepare();
    QStringList labels() const;
    // The check boxes prepare() made, in node order, each with its "row" property.
    QVector<QCheckBox *> checkBoxes() const;

    // The node of a check box in or out.
    void toggleNode(const QCheckBox *box, bool state);
    void includeAllNodes(bool included);
    // The check boxes as the result's included nodes are.
    void loadNodeChecks();

    QLabel *label_6 = nullptr;
    QTableView *tblView_Nodes = nullptr;
    QPushButton *btn_HideAllNodes = nullptr;
    QPushButton *btn_ShowAllNodes = nullptr;

private:
    void setupUi();
    void retranslateUi();

    ConnectivityObject *resultObject = nullptr;
};

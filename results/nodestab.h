#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

class ConnectivityObject;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The results dialog's Nodes tab: one check box per node; the nodes left
// out leave the views and the graph features. The included nodes belong to
// the result, which this tab edits and follows. A filter box shows the rows
// whose name holds its text; "toggle selected" (and Space on the table)
// takes the selected rows out when all of them are in, else puts them all
// in, in one change. The names are not editable.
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
    // The selected rows shown by the filter: out when all are in, else in.
    void toggleSelectedNodes();
    // Hides the rows whose name does not hold `text` (any case).
    void filterRows(const QString &text);
    // The check boxes as the result's included nodes are.
    void loadNodeChecks();

    QLabel *label_6 = nullptr;
    QTableView *tblView_Nodes = nullptr;
    QPushButton *btn_HideAllNodes = nullptr;
    QPushButton *btn_ShowAllNodes = nullptr;
    QLineEdit *edit_NodesFilter = nullptr;
    QPushButton *btn_ToggleSelectedNodes = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void retranslateUi();

    ConnectivityObject *resultObject = nullptr;
};

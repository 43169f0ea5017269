#pragma once

#include "core/groupmodel.h"

#include <QWidget>
#include <QPointer>
#include <QVector>

#include <optional>

class ComponentPlot;
class ConnectivityObject;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolButton;

// The group statistics of the Group Analysis tab, as weftmap-batch group
// runs them, through the same core functions on the results' matrices: two
// groups chosen from the results list (core::compareGroups), or a linear
// model of the results chosen, its design from a BIDS participants table
// and a formula, and a contrast (core::testModel). The edge-wise statistic
// with false-discovery control, the network-based statistic and the tests
// of the chosen graph features; the components fill a table with their p
// values, one of them shows in the circular plot, and the edge and feature
// tests go to the tab's results pane.
class GroupStatisticsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit GroupStatisticsPanel(QWidget *parent = nullptr);

    // group 0: the first (differences are the first minus the second), 1: the second.
    void setGroup(int group, const QVector<ConnectivityObject *> &members);
    // The results a model takes (cbox_grp_Design's second choice).
    void setModelMembers(const QVector<ConnectivityObject *> &members);
    bool usesModel() const;
    // The graph features to test, by key; keys outside the offer are left out.
    void setFeatures(const QStringList &keys);
    QStringList features() const;
    // The groups' lists as their results are: released ones are gone.
    void showGroups();

    // What the tests compare: the two groups' results that still exist, in
    // the order of `order` (the results list, as a study lists its subjects),
    // with the features and parameters of the controls.
    core::GroupComparison comparison(const QVector<ConnectivityObject *> &order) const;
    // The model of the participants table for the model's results that still
    // exist, in the order of `order`; the error names the file and the row.
    core::Result<core::ModelTest> modelTest(const QVector<ConnectivityObject *> &order) const;
    // Runs the tests on a worker behind a progress dialog and shows them; a
    // refusal is a box "Group statistics" with the reason.
    void test(const QVector<ConnectivityObject *> &order);
    // The component of a row of the components table in the circular plot.
    void showComponent(int row);

    // The last tests shown, if any.
    const std::optional<core::GroupStatistics> &statistics() const { return shown; }
    ComponentPlot *componentPlot() const { return plotHost; }

    QGridLayout *gridLayout_Statistics = nullptr;
    QLabel *lbl_grp_Design = nullptr;
    QComboBox *cbox_grp_Design = nullptr;
    QPushButton *btn_grp_SetModel = nullptr;
    QLabel *lbl_grp_ModelMembers = nullptr;
    QLabel *lbl_grp_Participants = nullptr;
    QLineEdit *le_grp_Participants = nullptr;
    QPushButton *btn_grp_Participants = nullptr;
    QLabel *lbl_grp_Formula = nullptr;
    QLineEdit *le_grp_Formula = nullptr;
    QLabel *lbl_grp_Contrast = nullptr;
    QLineEdit *le_grp_ContrastName = nullptr;
    QLineEdit *le_grp_Contrast = nullptr;
    QLabel *lbl_grp_First = nullptr;
    QLineEdit *le_grp_FirstName = nullptr;
    QPushButton *btn_grp_SetFirst = nullptr;
    QLabel *lbl_grp_FirstMembers = nullptr;
    QLabel *lbl_grp_Second = nullptr;
    QLineEdit *le_grp_SecondName = nullptr;
    QPushButton *btn_grp_SetSecond = nullptr;
    QLabel *lbl_grp_SecondMembers = nullptr;
    QLabel *lbl_grp_Threshold = nullptr;
    QDoubleSpinBox *dsBox_grp_Threshold = nullptr;
    QLabel *lbl_grp_Permutations = nullptr;
    QSpinBox *sBox_grp_Permutations = nullptr;
    QLabel *lbl_grp_Seed = nullptr;
    QDoubleSpinBox *dsBox_grp_Seed = nullptr;
    QLabel *lbl_grp_Alpha = nullptr;
    QDoubleSpinBox *dsBox_grp_Alpha = nullptr;
    QLabel *lbl_grp_FdrQ = nullptr;
    QDoubleSpinBox *dsBox_grp_FdrQ = nullptr;
    QLabel *lbl_grp_Tail = nullptr;
    QComboBox *cbox_grp_Tail = nullptr;
    QToolButton *tbtn_grp_Features = nullptr;
    QPushButton *btn_grp_Test = nullptr;
    QTableWidget *tbl_grp_Components = nullptr;
    QPushButton *btn_grp_ShowComponent = nullptr;

signals:
    // The user asks for the results list's selection as group 0 or 1, or as the model's results.
    void groupRequested(int group);
    void modelMembersRequested();
    // Lines for the results pane.
    void report(const QString &text);

private:
    void setupUi();
    void retranslateUi();
    void showDesign();
    void browseParticipants();
    core::GroupStatisticsParameters parametersChosen() const;
    void showStatistics(const core::GroupStatistics &statistics);
    QString summary(const core::GroupStatistics &statistics) const;

    QVector<QPointer<ConnectivityObject>> groups[2];
    QVector<QPointer<ConnectivityObject>> modelMembers;
    std::optional<core::GroupStatistics> shown;
    core::GroupStatisticsParameters shownParameters; // those of the tests shown
    ComponentPlot *plotHost = nullptr;
};

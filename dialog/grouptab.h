#pragma once

#include <Eigen/Core>

#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

class ConnectivityObject;
class GroupStatisticsPanel;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpacerItem;
class QTableWidget;
class QTabWidget;
class QVBoxLayout;

// The main dialog's Group Analysis tab: the list of computed results, which
// open, release (after asking), compare by spectral distance and, in two
// groups, by the group statistics of weftmap-batch (GroupStatisticsPanel).
// The tab lists the results; the dialog owns them. The dialog connects the
// list's and the distance's controls and hands their actions to the
// operations below; the statistics panel works on its own.
class GroupTab : public QWidget
{
    Q_OBJECT

public:
    explicit GroupTab(QWidget *parent = nullptr);

    // Lists a new result; the tab turns available.
    void addResult(ConnectivityObject *result);
    const QVector<ConnectivityObject *> &results() const { return listed; }
    bool hasResultNamed(const QString &name) const;
    // Results behind the selected items of list_ConnObjs, in list order.
    QVector<ConnectivityObject *> selectedResults() const;
    int selectedCount() const;

    void openSelected();
    // The result of a list item (a double click).
    void openAt(const QModelIndex &index);
    // Ask, then release.
    void releaseSelected();
    void releaseAll();
    // Closes the results' windows, frees them and takes them off the list;
    // their subjects may be computed again. Emits resultsReleased.
    void release(const QVector<ConnectivityObject *> &released);
    // The distance table of the selected results in tbl_GroupDistances,
    // labelled by the results' names, whole; lbl_GroupDistanceNote names the
    // segment compared and why a distance is missing. The messages go to
    // plain_GraphResults.
    void computeDistance();
    // The table as CSV, into a file the user chooses.
    void exportDistances();
    // Empties the table and its note.
    void clearDistances();
    // The buttons as the selection allows.
    void followSelection();

    QVBoxLayout *verticalLayout_4 = nullptr;
    QLabel *label_7 = nullptr;
    QLabel *label_5 = nullptr;
    QListWidget *list_ConnObjs = nullptr;
    QGroupBox *groupBox_5 = nullptr;
    QHBoxLayout *horizontalLayout_12 = nullptr;
    QPushButton *btn_OpenSubject = nullptr;
    QPushButton *btn_ReleaseSubject = nullptr;
    QSpacerItem *horizontalSpacer_5 = nullptr;
    QPushButton *btn_ReleaseAllSubjects = nullptr;
    QGroupBox *groupBox_6 = nullptr;
    QVBoxLayout *verticalLayout_GroupAnalysis = nullptr;
    QTabWidget *tabWidget_GroupAnalysis = nullptr;
    QWidget *page_Distance = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *label_2 = nullptr;
    QCheckBox *cbox_grp_useFilteredMatrix = nullptr;
    QSpacerItem *horizontalSpacer_6 = nullptr;
    QComboBox *cbox_GraphDistance = nullptr;
    QPushButton *btn_ComputeGraphDistance = nullptr;
    QTableWidget *tbl_GroupDistances = nullptr;
    QLabel *lbl_GroupDistanceNote = nullptr;
    QPushButton *btn_ExportGroupDistances = nullptr;
    QPlainTextEdit *plain_GraphResults = nullptr;
    GroupStatisticsPanel *groupBox_Statistics = nullptr;

signals:
    // Results were released; the list and the selection changed.
    void resultsReleased();

private:
    void setupUi();
    void retranslateUi();

    QVector<ConnectivityObject *> listed;
    // What the distance table shows: its results, their names, the whole table.
    QVector<QPointer<ConnectivityObject>> comparedResults;
    QStringList comparedNames;
    Eigen::MatrixXf comparedDistances;
};

#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

namespace core {
struct AnalysisChoice;
struct AnalysisResult;
} // namespace core

class ConnectivityObject;
namespace core {
struct AnalysisChoice;
struct SubjectData;
}
class HelpBrowser;
class QComboBox;
class QPushButton;
class Subject;
class SubjectsModel;
class HostBoundPlugin;
struct SubjectRowState;

class WeftmapForm;

// The plug-in's main window: assembling the subjects (Data tab), choosing and
// running the connectivity analysis (Functional Connectivity tab) and
// comparing the results (Group Analysis tab).
class Weftmap : public QDialog
{
    Q_OBJECT

public:
    explicit Weftmap(QWidget *parent = nullptr);
    ~Weftmap() override;

    void setPlugin(HostBoundPlugin *plugin);
    HostBoundPlugin *plugin() const;

    // Called each time a subject has become ready after a file was opened.
    void disableUnavailableOptions();

private slots:
    void addSubject(bool state);
    void removeSubject(bool state);
    void removeAllSubjects(bool state);
    void openVTCFile(bool state);
    void openVOIFile(bool state);
    void openPRTFile(bool state);
    void subjectNameChanged(QString name, int row);
    void toggled_useProtocol(bool state);
    void vmrDocumentChanged(int index);
    void makeSubjectImmutable(int index);
    void subjectProfile_Changed(int index);
    void click_VoxelToVoxel();
    void click_SeedToSeed();
    void configurationSeedToSeedVOIs(bool);
    void click_MeasureCorrelation();
    void click_MeasurePartCorrelation();
    void click_MeasureCovariance();
    void click_MeasureTangent();
    void click_LedoitWolf(bool state);
    void click_FisherZ(bool state);
    void click_Static();
    void click_Dynamic();
    void configureDynamic();
    void click_MtxAbsolute();
    void click_MtxPositive();
    void click_MtxNegative();
    void click_FilterMst(bool state);
    void configureVoxelToVoxel(int index);
    void computeConnectivity();
    void subjects_OpenSelected();
    void subjects_OpenSelected(QModelIndex index);
    void subjects_ReleaseSelected();
    void subjects_ReleaseAll();
    void group_ComputeDistance();
    void group_SelectedSubjects();
    void closeDialog(bool);
    void toggled_keepWindowOnTop(bool state);
    void showHelp();

private:
    void connectForm();
    // Runs work on the shared pool behind a progress dialog; false when
    // cancelled. *cancelled, when given, turns true at the cancel, for work
    // that can stop early.
    bool runOnWorker(const std::function<void()> &work, std::atomic<bool> *cancelled = nullptr);
    // A "Plugin> " line in the host's log (a warning without host).
    void logLine(const QString &text) const;
    void logEmptySegments(const core::AnalysisResult &computed) const;
    void addResult(const std::shared_ptr<Subject> &subject, const core::AnalysisResult &computed);
    // Tangent: every complete subject in one tangent space, one result each.
    void computeTangent(const core::AnalysisChoice &current);
    // The measure, shrinkage, Fisher z and static/dynamic controls from a profile.
    void showEstimatorChoices(const Subject &s);
    void setVOIsList();
    // The seed-to-seed / voxel-to-voxel controls as the profile has them.
    void showSelectionMode(const Subject &s);
    // Voxel to voxel: logs how many nodes the region gives and, above
    // VoxelNodesAsk, asks first. True to go on.
    bool confirmVoxelNodes(const core::SubjectData &data, const core::AnalysisChoice &choice);
    static constexpr int VoxelNodesAsk = 1000;

    // The profile the Connectivity tab edits: the subject of currentRow, or the
    // defaults profile while "All" is selected.
    Subject &profile();

    // Row of the subjects table whose cell in column holds the sending widget,
    // or -1 when the widget no longer sits in any row.
    int senderRow(int column) const;
    QComboBox *vmrSelector(int row) const;
    QPushButton *fileButton(int row, int column) const;

    void installRowWidgets(int row, const SubjectRowState *state);
    void removeSubjectRow(int row);
    void completeIfReady(int row, bool freezeName);
    int profileEntry(int row) const;
    void updateSubjectsCounter();
    // Results behind the selected items of list_ConnObjs, in list order.
    QVector<ConnectivityObject *> selectedResults() const;
    // Closes the results' windows, frees them and takes them off the list;
    // their subjects may be computed again.
    void releaseResults(const QVector<ConnectivityObject *> &released);

    HostBoundPlugin *pluginObject = nullptr;
    int currentRow = -1;
    std::unique_ptr<WeftmapForm> ui;
    QMutex subjectsLock;
    SubjectsModel *subjectsModel = nullptr;
    QVector<ConnectivityObject *> results;
    HelpBrowser *helpBrowser = nullptr;
};

#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

namespace workspace {
struct Workspace;
}

namespace core {
struct Error;
template <typename T>
class Result;
struct AnalysisChoice;
struct AnalysisResult;
struct SubjectData;
} // namespace core

class ConnectivityObject;
class ConnectivityTab;
class DataTab;
class GroupTab;
class HelpBrowser;
class HostBoundPlugin;
class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QTabWidget;
class QVBoxLayout;
class Subject;

// The plug-in's main window: assembling the subjects (Data tab), choosing and
// running the connectivity analysis (Functional Connectivity tab) and
// comparing the results (Group Analysis tab). Each tab is a class of its own
// that does its work; the dialog lays them out, connects their controls to
// its slots (which write the debug line a slot opens with and hand the
// action to its tab), passes what one tab does on to the others, and runs
// the computation, which reads all three.
class Weftmap : public QDialog
{
    Q_OBJECT

public:
    explicit Weftmap(QWidget *parent = nullptr);
    ~Weftmap() override;

    // Writes the workspace to path; the error names the file and why.
    core::Error writeWorkspace(const QString &path) const;
    // Replaces the subjects and results by the workspace's; what could not
    // be restored (files missing or changed, a VMR not open) is returned,
    // one line each, and the rest is loaded. Fails, changing nothing, on a
    // file that is not a readable workspace.
    core::Result<QStringList> readWorkspace(const QString &path);

    void setPlugin(HostBoundPlugin *plugin);
    HostBoundPlugin *plugin() const;

    // Called each time a subject has become ready after a file was opened.
    void disableUnavailableOptions();

protected:
    // Esc and the window's close button close the dialog as "Close" does:
    // with results open, only after asking.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void addSubject(bool state);
    void removeSubject(bool state);
    void removeAllSubjects(bool state);
    void openVTCFile(bool state);
    void openVOIFile(bool state);
    void openPRTFile(bool state);
    void openConfoundsFile(bool state);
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
    // "Save workspace…" and "Open workspace…": the subjects, their profiles
    // and the results in one file (data/workspace.h).
    void saveWorkspace();
    void openWorkspace();

private:
    void setupUi();
    void retranslateUi();
    void connectForm();
    // The row's VMR selector and file buttons to their slots.
    void connectRow(int row);
    void subjectCompleted(int row);
    void resultsReleased();
    // Runs work on the shared pool behind a progress dialog; false when
    // cancelled. *cancelled, when given, turns true at the cancel, for work
    // that can stop early.
    bool runOnWorker(const std::function<void()> &work, std::atomic<bool> *cancelled = nullptr);
    // A "Plugin> " line in the host's log (a warning without host).
    void logLine(const QString &text) const;
    void logEmptySegments(const core::AnalysisResult &computed) const;
    // Lists the result on the Group Analysis tab; open: its window opens at once.
    void addResult(const std::shared_ptr<Subject> &subject, const core::AnalysisResult &computed,
                   const core::AnalysisChoice &choice, bool open);
    // "Compute All": every complete subject without a result, each with its
    // own profile, on the worker behind one progress dialog; no window
    // opens. What could not be computed is told at the end, in one message.
    void computeAll();
    // Tangent: every complete subject in one tangent space, one result each.
    void computeTangent(const core::AnalysisChoice &current);
    // The regions box of the Connectivity tab for the profile.
    void setVOIsList();
    // The profile's denoising planned into *data; its warnings logged, a
    // refusal shown. False when it was refused.
    bool denoiseInto(const Subject &subject, core::SubjectData *data);
    // Voxel to voxel: logs how many nodes the region gives and, above
    // VoxelNodesAsk, asks first. True to go on.
    bool confirmVoxelNodes(const core::SubjectData &data, const core::AnalysisChoice &choice);
    static constexpr int VoxelNodesAsk = 1000;
    // True to close: no results, or the user lets them go (after saving them, if asked).
    bool confirmClose();
    workspace::Workspace currentWorkspace() const;
    // The results of a workspace whose subjects came back intact.
    void restoreResults(const workspace::Workspace &opened, const QStringList &intact, QStringList &problems);

    HostBoundPlugin *pluginObject = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QTabWidget *tabWidget = nullptr;
    DataTab *dataTab = nullptr;
    ConnectivityTab *connectivityTab = nullptr;
    GroupTab *groupTab = nullptr;
    QHBoxLayout *horizontalLayout_13 = nullptr;
    QPushButton *btn_Help = nullptr;
    QCheckBox *cbox_KeepOnTop = nullptr;
    QPushButton *btn_SaveWorkspace = nullptr;
    QPushButton *btn_OpenWorkspace = nullptr;
    QSpacerItem *horizontalSpacer_7 = nullptr;
    QPushButton *btn_CloseDialog = nullptr;
    HelpBrowser *helpBrowser = nullptr;
};

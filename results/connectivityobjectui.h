#pragma once

#include "engine/connectivityobject.h"

#include <QDialog>

class ExportTab;
class FilterTab;
class GraphAnalysisTab;
class QLabel;
class MetadataTab;
class NodesTab;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class VisualizationTab;

// The per-result dialog: six tabs, each a class of its own that does its
// work (Visualization, Graph Analysis, Nodes, Filter, Data, Metadata). The
// dialog lays them out, connects their controls to its slots, which hand
// each action to its tab, and tells every tab when the result's filter or
// nodes change. Child windows find their data through connectivityObject(),
// reaching this dialog as their parent through the engine's ResultWindow
// interface.
class ConnectivityObjectUI : public QDialog, public ResultWindow
{
    Q_OBJECT
    Q_INTERFACES(ResultWindow)

public:
    explicit ConnectivityObjectUI(ConnectivityObject *result, QWidget *parent = nullptr);
    ~ConnectivityObjectUI() override;

    ConnectivityObject *connectivityObject() const override;
    QStringList openViews() const override;
    void showViews(const QStringList &views) override;

    // Makes these dialogs for ConnectivityObject::showUI; whoever owns the
    // widgets registers it with setResultsDialogFactory (the main dialog does).
    static const ResultsDialogFactory &factory();
    // The result's open dialog, or null.
    static ConnectivityObjectUI *dialogOf(const ConnectivityObject *result);

private slots:
    void prepareNodesTable();
    void prepareGraphFeatures();
    void inspectGraphFeature(bool state);
    void computeGraphFeature(bool state);
    void graphfeatures_useFilteredMatrix(bool state);
    void plotDensitySweep();
    void plotConnectivityMatrix(bool state);
    void plotCircular(bool state);
    void circularPlot_disableOptions();
    void circularPlot_displayRangeChanged(int l, int u);
    void circularPlot_toggleLabels(bool state);
    void circularPlot_setNodesSize(int value);
    void circularPlot_toggleUseWeights(bool state);
    void circularPlot_thicknessMultiplierChanged(double value);
    void circularPlot_setFixedThickness(double value);
    void circularPlot_toggleColorizeEdges(bool state);
    void data_exportTimeseries();
    void data_exportConnectivityMatrix();
    void data_exportMSTMatrix();
    void filter_controlsChanged();
    void nodes_toggleNode(bool state);
    void nodes_hideAll();
    void nodes_showAll();
    void result_selectionChanged();

private:
    void setupUi();
    void retranslateUi();
    void connectForm();
    // The filter's summary and the export's "Use filtered matrix" as the selection is.
    void showFilterState();
    // A notice over the tabs when the measure left every matrix empty.
    void showEmptyResult();

    ConnectivityObject *resultObject = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QTabWidget *tabWidget = nullptr;
    VisualizationTab *visualizationTab = nullptr;
    GraphAnalysisTab *graphAnalysisTab = nullptr;
    NodesTab *nodesTab = nullptr;
    FilterTab *filterTab = nullptr;
    ExportTab *exportTab = nullptr;
    MetadataTab *metadataTab = nullptr;
    QLabel *lbl_EmptyResult = nullptr;
    QProgressBar *pb_ComputingGraphFeature = nullptr;
    QPushButton *pushButton = nullptr;
};

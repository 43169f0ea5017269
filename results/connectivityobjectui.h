#pragma once

#include "engine/connectivityobject.h"

#include <Eigen/Dense>
#include <QDialog>
#include <QVector>
#include <QStringList>

#include <memory>

class CircularPlot;
namespace core {
class ResultSelection;
}
namespace featurecatalogue {
struct Entry;
}
class ConnectivityObjectUIForm;
class GraphFeaturesModel;
class ViewMatrix;

// The per-result dialog: opens the matrix browser and the circular plot, tunes
// the circular plot, computes and inspects graph features, exports CSV files.
// Child windows find their data through connectivityObject(), reaching this
// dialog as their parent through the engine's ResultWindow interface.
class ConnectivityObjectUI : public QDialog, public ResultWindow
{
    Q_OBJECT
    Q_INTERFACES(ResultWindow)

public:
    explicit ConnectivityObjectUI(ConnectivityObject *result, QWidget *parent = nullptr);
    ~ConnectivityObjectUI() override;

    ConnectivityObject *connectivityObject() const override;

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
    void connectForm();
    GraphFeaturesModel *featuresModel() const;

    // The filter tab shows the result's filter; its controls set it.
    void loadFilterControls();
    void updateFilterSummary();
    // The nodes tab's check boxes follow the result's included nodes.
    void loadNodeChecks();
    void includeAllNodes(bool included);

    // Graph features per interval or window (one value each), not of one matrix.
    bool featuresPerSegment() const;
    // Computes one feature of the catalogue into the table (row) on the
    // matrices the features read; with ask, big matrices ask first. False
    // when nothing was computed.
    bool computeFeature(const QString &key, int row, bool ask);
    // For a costly feature on more nodes than featurecatalogue::warningSize, asks
    // whether to go on; true when it may be computed.
    bool confirmCostly(const featurecatalogue::Entry &entry, int size);
    // Every feature computed so far, again, after the filter, the nodes or
    // the choice of matrix changed.
    void recomputeFeatures();
    // The filtered matrices while "Use filtered matrix" is checked, else the full ones.
    const QVector<Eigen::MatrixXf> &featureMatrices(const core::ResultSelection &selection) const;
    bool featuresReadFiltered() const;
    // Runs the export file dialog; false when cancelled.
    bool chooseExportBase(QString &base);
    // Asks before replacing any of the files that exist; true when none does
    // or the user agrees.
    bool confirmReplace(const QStringList &files);
    // Matrix i into file i, after confirmReplace; failures end in one box.
    void writeExports(const QVector<Eigen::MatrixXf> &matrices, const QStringList &files);
    // The files of a matrix export: one per interval, or base.csv.
    QStringList matrixFiles(const QString &base, int count) const;
    // One "Error" box naming the files of an export that could not be written,
    // one line "file: why" each.
    void reportFailedExports(const QStringList &failed);

    std::unique_ptr<ConnectivityObjectUIForm> ui;
    ConnectivityObject *resultObject = nullptr;
    CircularPlot *circPlot = nullptr;
    ViewMatrix *viewMatrix = nullptr;
    // A hidden view that missed a change of the filter or the nodes.
    bool matrixStale = false;
    bool circularStale = false;
};

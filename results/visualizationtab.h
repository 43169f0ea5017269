#pragma once

#include <QWidget>

class CircularPlot;
class ConnectivityObject;
class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class SpanSlider;
class ViewMatrix;

// The results dialog's Visualization tab: opens the matrix browser and the
// circular plot, tunes the circular plot and sets the display range of both.
// The two views are windows of the dialog (viewsParent), through which they
// reach their result; they are made on first use and only hide when closed.
class VisualizationTab : public QWidget
{
    Q_OBJECT

public:
    VisualizationTab(ConnectivityObject *result, QWidget *viewsParent, QWidget *parent = nullptr);

    // The matrix browser, made and filled on first use, shown.
    void plotConnectivityMatrix();
    // The circular plot, made on first use, shown; enables its settings.
    void plotCircular();
    void disableCircularOptions();
    void showDisplayRange(int low, int upper);
    // The filter or the nodes changed: views on screen follow at once,
    // hidden ones when they are shown again.
    void followSelection();

    void toggleLabels(bool state);
    void setNodesSize(int value);
    void toggleUseWeights(bool state);
    void setThicknessMultiplier(double value);
    void setFixedThickness(double value);
    void toggleColorizeEdges(bool state);
    void setStrongestEdges(int count);

    ViewMatrix *matrixBrowser() const { return viewMatrix; }
    CircularPlot *circularPlot() const { return circPlot; }

    QLabel *label_15 = nullptr;
    QPushButton *btn_PlotConnMtx = nullptr;
    QLabel *label_16 = nullptr;
    QPushButton *btn_CircularPlotConnMtx = nullptr;
    QGroupBox *groupbox_CircularPlot = nullptr;
    QGridLayout *gridLayout_CircularPlot = nullptr;
    QLabel *label_20 = nullptr;
    SpanSlider *widget_CircPlot_Spanner = nullptr;
    QLabel *lbl_Spanner_Low = nullptr;
    QLabel *lbl_Spanner_Upper = nullptr;
    QLabel *label_7 = nullptr;
    QCheckBox *chkBox_CircPlot_ShowLabels = nullptr;
    QLabel *label_9 = nullptr;
    QCheckBox *chkBox_CircPlot_ConnWeights = nullptr;
    QLabel *label_14 = nullptr;
    QDoubleSpinBox *sBox_CircPlot_ThicknessMultiplier = nullptr;
    QLabel *label_11 = nullptr;
    QCheckBox *chkBox_CircPlot_ConnColors = nullptr;
    QLabel *label_12 = nullptr;
    QDoubleSpinBox *dsBox_CircPlot_EdgesThickness = nullptr;
    QLabel *label_8 = nullptr;
    QSpinBox *sBox_CircPlot_NodesSize = nullptr;
    QLabel *label_StrongestEdges = nullptr;
    QSpinBox *sBox_CircPlot_StrongestEdges = nullptr;
    QFrame *line_2 = nullptr;

private:
    void setupUi();
    // The number of edges the plot draws, in its box.
    void showStrongestEdges();
    void retranslateUi();

    ConnectivityObject *resultObject = nullptr;
    QWidget *viewsParent = nullptr;
    CircularPlot *circPlot = nullptr;
    ViewMatrix *viewMatrix = nullptr;
    // A hidden view that missed a change of the filter or the nodes.
    bool matrixStale = false;
    bool circularStale = false;
    // The user set the number of edges drawn; until then the node count does.
    bool strongestChosen = false;
};

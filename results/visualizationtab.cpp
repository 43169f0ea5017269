/*
 * Lays out the circular plot's settings, opens the matrix browser and the circular plot on demand
 * and keeps both in step with the result's selection. Each view is made at the first request and
 * then kept, so a null viewMatrix or circPlot means that it was never opened. followSelection()
 * refreshes a visible view at once and marks a hidden one stale; the plot methods clear the mark
 * when they show the view again. The range slider counts in whole thousandths, which are divided
 * by 1000 for the labels and the matrix browser.
 */
#include "results/visualizationtab.h"

#include "engine/connectivityobject.h"
#include "plugin/windows/placewindow.h"
#include "results/formparts.h"
#include "results/graphfeatures.h"
#include "views/circular/circularplot.h"
#include "views/circular/circularplotwidget.h"
#include "views/matrix/viewmatrix.h"
#include "widgets/spanslider.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

using formparts::named;
using formparts::infoLabel;
using formparts::horizontalSpacer;
using formparts::verticalSpacer;
using formparts::InfoStyle;

VisualizationTab::VisualizationTab(ConnectivityObject *result, QWidget *views, QWidget *parent)
    : QWidget(parent)
    , resultObject(result)
    , viewsParent(views)
{
    // The widgets must exist before retranslateUi() gives them their texts.
    setupUi();
    retranslateUi();
}

void VisualizationTab::setupUi()
{
    setObjectName(QStringLiteral("tab_Visualization"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_Visualization"));

    auto *row1 = new QHBoxLayout();
    label_15 = infoLabel(this, "label_15", InfoStyle);
    label_15->setMinimumWidth(350);
    row1->addWidget(label_15);
    row1->addItem(horizontalSpacer());
    btn_PlotConnMtx = named<QPushButton>(this, "btn_PlotConnMtx");
    row1->addWidget(btn_PlotConnMtx);
    layout->addLayout(row1);

    auto *row2 = new QHBoxLayout();
    label_16 = infoLabel(this, "label_16", InfoStyle);
    label_16->setMinimumWidth(350);
    row2->addWidget(label_16);
    row2->addItem(horizontalSpacer());
    btn_CircularPlotConnMtx = named<QPushButton>(this, "btn_CircularPlotConnMtx");
    btn_CircularPlotConnMtx->setFlat(false);
    row2->addWidget(btn_CircularPlotConnMtx);
    layout->addLayout(row2);

    groupbox_CircularPlot = named<QGroupBox>(this, "groupbox_CircularPlot");
    // The settings act on an open plot only: plotCircular() enables the group, and
    // disableCircularOptions() turns it off when the plot's window closes.
    groupbox_CircularPlot->setEnabled(false);
    gridLayout_CircularPlot = new QGridLayout(groupbox_CircularPlot);
    gridLayout_CircularPlot->setObjectName(QStringLiteral("gridLayout_CircularPlot"));
    QWidget *g = groupbox_CircularPlot;

    label_20 = named<QLabel>(g, "label_20");
    gridLayout_CircularPlot->addWidget(label_20, 0, 0);
    lbl_Spanner_Low = named<QLabel>(g, "lbl_Spanner_Low");
    lbl_Spanner_Low->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout_CircularPlot->addWidget(lbl_Spanner_Low, 0, 1);
    widget_CircPlot_Spanner = named<SpanSlider>(g, "widget_CircPlot_Spanner");
    widget_CircPlot_Spanner->setOrientation(Qt::Horizontal);
    // The slider holds integers, so the display range 0.0 to 1.0 is cut into 1000 steps; position
    // 250 means 0.25.
    widget_CircPlot_Spanner->setRange(0, 1000);
    widget_CircPlot_Spanner->setSpan(0, 1000);
    gridLayout_CircularPlot->addWidget(widget_CircPlot_Spanner, 0, 2, 1, 2);
    lbl_Spanner_Upper = named<QLabel>(g, "lbl_Spanner_Upper");
    gridLayout_CircularPlot->addWidget(lbl_Spanner_Upper, 0, 4);

    label_7 = named<QLabel>(g, "label_7");
    gridLayout_CircularPlot->addWidget(label_7, 1, 0);
    chkBox_CircPlot_ShowLabels = named<QCheckBox>(g, "chkBox_CircPlot_ShowLabels");
    chkBox_CircPlot_ShowLabels->setChecked(true);
    gridLayout_CircularPlot->addWidget(chkBox_CircPlot_ShowLabels, 1, 1);
    label_8 = named<QLabel>(g, "label_8");
    gridLayout_CircularPlot->addWidget(label_8, 1, 3);
    sBox_CircPlot_NodesSize = named<QSpinBox>(g, "sBox_CircPlot_NodesSize");
    sBox_CircPlot_NodesSize->setMinimum(1);
    sBox_CircPlot_NodesSize->setMaximum(99);
    sBox_CircPlot_NodesSize->setValue(10);
    gridLayout_CircularPlot->addWidget(sBox_CircPlot_NodesSize, 1, 4);

    line_2 = named<QFrame>(g, "line_2");
    line_2->setFrameShape(QFrame::HLine);
    line_2->setFrameShadow(QFrame::Sunken);
    gridLayout_CircularPlot->addWidget(line_2, 2, 0, 1, 6);

    label_9 = named<QLabel>(g, "label_9");
    gridLayout_CircularPlot->addWidget(label_9, 3, 0);
    chkBox_CircPlot_ConnWeights = named<QCheckBox>(g, "chkBox_CircPlot_ConnWeights");
    chkBox_CircPlot_ConnWeights->setChecked(true);
    gridLayout_CircularPlot->addWidget(chkBox_CircPlot_ConnWeights, 3, 1);
    label_14 = named<QLabel>(g, "label_14");
    gridLayout_CircularPlot->addWidget(label_14, 3, 3);
    sBox_CircPlot_ThicknessMultiplier = named<QDoubleSpinBox>(g, "sBox_CircPlot_ThicknessMultiplier");
    sBox_CircPlot_ThicknessMultiplier->setDecimals(2);
    sBox_CircPlot_ThicknessMultiplier->setRange(0.01, 10.0);
    sBox_CircPlot_ThicknessMultiplier->setSingleStep(0.1);
    sBox_CircPlot_ThicknessMultiplier->setValue(5.0);
    gridLayout_CircularPlot->addWidget(sBox_CircPlot_ThicknessMultiplier, 3, 4);

    label_11 = named<QLabel>(g, "label_11");
    gridLayout_CircularPlot->addWidget(label_11, 4, 0);
    chkBox_CircPlot_ConnColors = named<QCheckBox>(g, "chkBox_CircPlot_ConnColors");
    chkBox_CircPlot_ConnColors->setChecked(false);
    gridLayout_CircularPlot->addWidget(chkBox_CircPlot_ConnColors, 4, 1, 1, 5);

    label_12 = named<QLabel>(g, "label_12");
    gridLayout_CircularPlot->addWidget(label_12, 5, 0);
    dsBox_CircPlot_EdgesThickness = named<QDoubleSpinBox>(g, "dsBox_CircPlot_EdgesThickness");
    dsBox_CircPlot_EdgesThickness->setDecimals(1);
    dsBox_CircPlot_EdgesThickness->setRange(1.0, 10.0);
    dsBox_CircPlot_EdgesThickness->setSingleStep(0.5);
    dsBox_CircPlot_EdgesThickness->setValue(1.0);
    gridLayout_CircularPlot->addWidget(dsBox_CircPlot_EdgesThickness, 5, 1);

    label_StrongestEdges = named<QLabel>(g, "label_StrongestEdges");
    gridLayout_CircularPlot->addWidget(label_StrongestEdges, 6, 0);
    sBox_CircPlot_StrongestEdges = named<QSpinBox>(g, "sBox_CircPlot_StrongestEdges");
    // The minimum has a special role: the box shows the text "all", set in retranslateUi(), in
    // place of 0.
    sBox_CircPlot_StrongestEdges->setRange(0, 1000000);
    sBox_CircPlot_StrongestEdges->setSingleStep(50);
    gridLayout_CircularPlot->addWidget(sBox_CircPlot_StrongestEdges, 6, 1);
    label_StrongestEdges->setBuddy(sBox_CircPlot_StrongestEdges);

    // Each of these redraws the plot: a typed number takes effect once typed.
    for (QAbstractSpinBox *box : std::initializer_list<QAbstractSpinBox *>{
             sBox_CircPlot_ThicknessMultiplier, sBox_CircPlot_NodesSize, dsBox_CircPlot_EdgesThickness,
             sBox_CircPlot_StrongestEdges})
        box->setKeyboardTracking(false);
    // A value arriving through this connection counts as the user's choice and sets
    // strongestChosen, so code that only displays a number has to block the box's signals, as
    // showStrongestEdges() does.
    connect(sBox_CircPlot_StrongestEdges, qOverload<int>(&QSpinBox::valueChanged), this,
            &VisualizationTab::setStrongestEdges);

    layout->addWidget(groupbox_CircularPlot);
    layout->addItem(verticalSpacer());
}

void VisualizationTab::retranslateUi()
{
    label_15->setText(formparts::tr("<html><head/><body><p><span style=\" font-size:9pt; font-weight:600;\">"
                         "Connectivity matrix</span></p><p><span style=\" font-size:9pt;\">"
                         "Display the connectivity matrix in a table format.</span></p></body></html>"));
    btn_PlotConnMtx->setText(formparts::tr("Visualize"));
    label_16->setText(formparts::tr("<html><head/><body><p><span style=\" font-size:9pt; font-weight:600;\">"
                         "Circular plot</span></p><p><span style=\" font-size:9pt;\">"
                         "Visualize the connections in an intuitive and interactive plot."
                         "</span></p></body></html>"));
    btn_CircularPlotConnMtx->setText(formparts::tr("Visualize"));
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    groupbox_CircularPlot->setTitle(formparts::tr("Nodes && Edges"));
    label_20->setText(formparts::tr("Display range"));
    // These two texts match the slider's starting span; showDisplayRange() rewrites them once the
    // slider moves.
    lbl_Spanner_Low->setText(formparts::tr("0.0"));
    lbl_Spanner_Upper->setText(formparts::tr("1.0"));
    label_7->setText(formparts::tr("Show labels"));
    label_9->setText(formparts::tr("Use weights for edges' thickness"));
    label_14->setText(formparts::tr("Thickness multiplier"));
    label_11->setText(formparts::tr("Use weights for edge's colors"));
    label_12->setText(formparts::tr("Fixed thickness"));
    label_8->setText(formparts::tr("Nodes' size"));
    label_StrongestEdges->setText(formparts::tr("Edges drawn: the strongest"));
    sBox_CircPlot_StrongestEdges->setSpecialValueText(formparts::tr("all"));
    sBox_CircPlot_StrongestEdges->setToolTip(
        formparts::tr("How many of the strongest connections the circular plot draws (the spanning tree always "
                      "whole); \"all\" draws every one. Beyond 30 nodes it starts at twice the number of nodes."));
}

void VisualizationTab::plotConnectivityMatrix()
{
    // A browser made earlier is reused. It is refreshed only if it missed a change while hidden,
    // and before it is placed, so that it comes up with the present matrix.
    if (viewMatrix) {
        if (matrixStale)
            viewMatrix->showSelection();
        matrixStale = false;
        windows::placeWindow(viewMatrix, btn_PlotConnMtx);
        return;
    }
    if (!resultObject)
        return;

    viewMatrix = new ViewMatrix(viewsParent);
    // Closing must only hide the window: viewMatrix is kept and used again, and would dangle if
    // the window deleted itself.
    viewMatrix->setAttribute(Qt::WA_DeleteOnClose, false);
    const QStringList labels = seedLabels(resultObject);
    // Intervals and sliding windows alike are listed to choose from.
    if (usesProtocol(resultObject) || !resultObject->segments().isEmpty()) {
        const core::IntervalTable intervals = intervalsOf(resultObject);
        // A result with neither protocol nor segments skips this and leaves the browser's
        // condition names and interval starts unset.
        viewMatrix->setConditionNames(intervals.conditionNames());
        viewMatrix->setIntervalStarts(intervals.firstVolumes());
    }
    viewMatrix->prepareConditions();
    // An empty result shows an empty window: no range, no cells, no pictures.
    if (graphfeatures::computable(resultObject->selection().matrices())) {
        viewMatrix->computeValueRange();
        viewMatrix->setLabels(labels);
        // The slider may have been moved through the circular plot's settings before the browser
        // existed, so its present span is passed here and later moves come through the connection
        // below. A span of 250 to 800 gives 0.25 to 0.8.
        viewMatrix->setDisplayRange(widget_CircPlot_Spanner->lowerValue() / 1000.0,
                                    widget_CircPlot_Spanner->upperValue() / 1000.0);
        // The table, the overview and the histogram, as the filter and the
        // nodes tab leave the matrix.
        viewMatrix->showSelection();
        viewMatrix->drawLegend();
        // The browser is the context object, so the connection ends with it and the lambda cannot
        // run after it is destroyed. Connecting while the browser is being made keeps it to one
        // connection, however often the button is pressed.
        connect(widget_CircPlot_Spanner, &SpanSlider::spanChanged, viewMatrix,
                [this](int low, int upper) { viewMatrix->setDisplayRange(low / 1000.0, upper / 1000.0); });
    }
    // A first look that fits the screen; afterwards the window keeps the size the user gives it.
    viewMatrix->fitToScreen();
    windows::placeWindow(viewMatrix, btn_PlotConnMtx);
}

void VisualizationTab::plotCircular()
{
    if (!resultObject)
        return;
    // Done at each opening, since closing the window disables the group.
    groupbox_CircularPlot->setEnabled(true);
    if (!circPlot) {
        circPlot = new CircularPlot(viewsParent);
        // As with the matrix browser, closing only hides the window, because circPlot is used
        // again.
        circPlot->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(circPlot, &CircularPlot::closingWindow, this, &VisualizationTab::disableCircularOptions);
        // The plot receives the slider's raw thousandths, unlike the matrix browser, which is
        // given fractions. The slider sits in the group box that is disabled until the first
        // opening, so the user cannot have moved it before this connection is made.
        connect(widget_CircPlot_Spanner, &SpanSlider::spanChanged, circPlot, &CircularPlot::displayRangeChanged);
        connect(widget_CircPlot_Spanner, &SpanSlider::spanChanged, this, &VisualizationTab::showDisplayRange);
        // The box starts at what the node count gives and then says what is drawn.
        circPlot->setStrongestEdges(strongestChosen ? sBox_CircPlot_StrongestEdges->value() : -1);
        // The labels and the first slice, as the filter and nodes tabs leave them.
        if (graphfeatures::computable(resultObject->selection().matrices()))
            circPlot->showSelection();
        else
            circPlot->loadNodeNames();
    } else if (circularStale) {
        // Only a plot made earlier can have missed a change; a new one has just been filled in the
        // branch above.
        circPlot->showSelection();
    }
    circularStale = false;
    // Comes after the plot is filled, because the box shows the number the plot reports and not
    // the one that was asked for.
    showStrongestEdges();
    windows::placeWindow(circPlot, btn_CircularPlotConnMtx);
}

void VisualizationTab::disableCircularOptions()
{
    // The settings keep their values, and the hidden plot lives on, so the next opening carries on
    // from the same state.
    groupbox_CircularPlot->setEnabled(false);
}

void VisualizationTab::showDisplayRange(int low, int upper)
{
    // Six significant digits without trailing zeros: 250 shows as 0.25, 1000 as 1 and 0 as 0.
    lbl_Spanner_Low->setText(QString::number(low / 1000.0, 'g', 6));
    lbl_Spanner_Upper->setText(QString::number(upper / 1000.0, 'g', 6));
}

void VisualizationTab::followSelection()
{
    // A selection that cannot be computed leaves the views showing what they had, and both stale
    // marks as they were.
    if (!resultObject || !graphfeatures::computable(resultObject->selection().matrices()))
        return;
    // A browser that was never opened is not stale, as plotConnectivityMatrix() fills it from the
    // current selection when it is made. For a visible one the mark becomes false and the refresh
    // follows at once.
    matrixStale = viewMatrix && !viewMatrix->isVisible();
    if (viewMatrix && !matrixStale)
        viewMatrix->showSelection();
    circularStale = circPlot && !circPlot->isVisible();
    if (circPlot && !circularStale) {
        circPlot->showSelection();
        // Without a choice by the user the number of edges depends on the node count, so a change
        // of the nodes can change what the box has to show.
        showStrongestEdges();
    }
}

void VisualizationTab::showStrongestEdges()
{
    // Without the blocker setValue() would reach setStrongestEdges(), and a number derived from
    // the node count would be recorded as the user's choice.
    const QSignalBlocker quiet(sBox_CircPlot_StrongestEdges);
    // There is no null test here, so call this only when circPlot exists, as both callers make
    // sure.
    sBox_CircPlot_StrongestEdges->setValue(circPlot->widget()->strongestEdges());
}

void VisualizationTab::toggleLabels(bool state)
{
    // This and the similar setters below do nothing before the plot exists, and plotCircular()
    // does not pass the controls' values to a new plot. The starting values in setupUi() therefore
    // have to agree with the plot's own defaults.
    if (circPlot)
        circPlot->widget()->toggleLabels(state);
}

void VisualizationTab::setNodesSize(int value)
{
    if (circPlot)
        circPlot->widget()->setNodesSize(value);
}

void VisualizationTab::toggleUseWeights(bool state)
{
    if (circPlot)
        circPlot->widget()->toggleUseWeights(state);
}

void VisualizationTab::setThicknessMultiplier(double value)
{
    if (circPlot)
        circPlot->widget()->setThicknessMultiplier(float(value));
}

void VisualizationTab::setFixedThickness(double value)
{
    if (circPlot)
        circPlot->widget()->setFixedThickness(float(value));
}

void VisualizationTab::setStrongestEdges(int count)
{
    // Set even when there is no plot yet, so that plotCircular() starts a new one with the box's
    // value instead of -1.
    strongestChosen = true;
    // Goes to the plot window and not straight to its inner widget, unlike the drawing settings
    // around it.
    if (circPlot)
        circPlot->setStrongestEdges(count);
}

void VisualizationTab::toggleColorizeEdges(bool state)
{
    if (circPlot)
        circPlot->widget()->toggleColorizeEdges(state);
}

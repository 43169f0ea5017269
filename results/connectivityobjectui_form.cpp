/*
 * Builds the contents of the results dialog in code: six tabs, with a progress bar and a Close
 * button beneath them. setupUi creates the tab widget first, lets one method per tab build its
 * page, and then has retranslateUi fill in the texts, which works only once the captioned widgets
 * exist. Small helpers give each widget a parent and an object name, so Qt's parent tree owns the
 * widgets and the form's pointers merely refer to them. Controls get ranges, start values and
 * enabled states here, but no signal is connected and no result data is read.
 */
#include "results/connectivityobjectui_form.h"

#include "widgets/spanslider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const char *const infoStyle = "background-color: #feffbb;\ncolor: rgb(0, 0, 0);\npadding: 5px;";
// The Graph Analysis and Filter tabs list the same declarations in another order.
const char *const infoStyleReordered = "color: rgb(0, 0, 0);\nbackground-color: #feffbb;\npadding: 5px;";

// The form is not a QObject and so inherits no tr. The context is fixed to the dialog's class
// name: translations are looked up under ConnectivityObjectUI, and under another context the
// lookup would miss them and return the English text.
QString tr(const char *text)
{
    return QCoreApplication::translate("ConnectivityObjectUI", text);
}

// The item belongs to nobody until a layout takes it through addItem, so callers add it straight
// away. Its expanding width policy makes it absorb spare width; 40 is only the preferred width and
// may shrink.
QSpacerItem *horizontalSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Added as the last item of a page, it absorbs the spare height, so the groups above it keep their
// natural size at the top instead of being stretched.
QSpacerItem *verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// Word wrap lets the layout decide the width while the text flows onto more lines. Name and style
// are read as Latin-1, so characters outside that set would come out wrong.
QLabel *infoLabel(QWidget *parent, const char *name, const char *style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// The parent passed at construction will delete the widget, and the object name lets findChild and
// style sheet selectors reach it. W needs a constructor that can be called with just a parent
// widget.
template<typename W>
W *named(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *boldLabel(QWidget *parent, const char *name)
{
    auto *label = named<QLabel>(parent, name);
    // The label's own font cannot be changed in place, so a copy is made bold and set back;
    // without setFont the change would be lost.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Call it once per form: a second call would create another set of widgets, and Qt refuses a
// second layout on a dialog that already has one. The tab methods use tabWidget as the parent of
// their pages, so it has to exist before them, and the order in which they are called is the order
// of the tabs.
void ConnectivityObjectUIForm::setupUi(QDialog *dialog)
{
    // A name the caller has already given the dialog is kept, since style sheets or lookups may
    // depend on it.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ConnectivityObjectUI"));
    dialog->resize(641, 640);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    tabWidget = named<QTabWidget>(dialog, "tabWidget");

    setupVisualizationTab();
    setupGraphFeaturesTab();
    setupNodesTab();
    setupFilterTab();
    setupDataTab();
    setupMetadataTab();
    verticalLayout->addWidget(tabWidget);

    // The row has no parent until addLayout hands it to verticalLayout below. Its widgets are
    // created as children of the dialog, so their ownership does not depend on the row.
    auto *bottomRow = new QHBoxLayout();
    bottomRow->setObjectName(QStringLiteral("horizontalLayout"));
    pb_ComputingGraphFeature = named<QProgressBar>(dialog, "pb_ComputingGraphFeature");
    // Equal minimum and maximum widths hold the bar at 200 pixels, so the spacer after it takes up
    // all resizing and keeps the Close button at the right edge.
    pb_ComputingGraphFeature->setMinimumWidth(200);
    pb_ComputingGraphFeature->setMaximumWidth(200);
    pb_ComputingGraphFeature->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With minimum and maximum both 0, QProgressBar shows a moving busy indicator instead of a
    // share of work done. Real progress would need a range with a maximum above 0.
    pb_ComputingGraphFeature->setRange(0, 0);
    pb_ComputingGraphFeature->setValue(0);
    pb_ComputingGraphFeature->setTextVisible(false);
    bottomRow->addWidget(pb_ComputingGraphFeature);
    bottomRow->addItem(horizontalSpacer());
    pushButton = named<QPushButton>(dialog, "pushButton");
    // Without this icon in the desktop theme the button shows its text alone.
    if (QIcon::hasThemeIcon(QStringLiteral("window-close")))
        pushButton->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    bottomRow->addWidget(pushButton);
    verticalLayout->addLayout(bottomRow);

    // This has to follow the tab methods and the Close button: it writes through their pointers,
    // which are null until then, and it finds the tabs by their pages.
    retranslateUi(dialog);
    // Index 0 is the Visualization page, because its method is called first.
    tabWidget->setCurrentIndex(0);
}

// Two rows pair an explanation with its button, and a group below holds the settings of the
// circular plot. The group's grid uses fixed row numbers from 0 to 5, so a setting inserted in the
// middle means renumbering the rows after it.
void ConnectivityObjectUIForm::setupVisualizationTab()
{
    tab_Visualization = named<QWidget>(tabWidget, "tab_Visualization");
    auto *layout = new QVBoxLayout(tab_Visualization);
    layout->setObjectName(QStringLiteral("verticalLayout_Visualization"));

    auto *row1 = new QHBoxLayout();
    label_15 = infoLabel(tab_Visualization, "label_15", infoStyle);
    // A wrapping label can be squeezed very narrow, so the minimum width keeps the text readable
    // beside the expanding spacer.
    label_15->setMinimumWidth(350);
    row1->addWidget(label_15);
    row1->addItem(horizontalSpacer());
    btn_PlotConnMtx = named<QPushButton>(tab_Visualization, "btn_PlotConnMtx");
    row1->addWidget(btn_PlotConnMtx);
    layout->addLayout(row1);

    auto *row2 = new QHBoxLayout();
    label_16 = infoLabel(tab_Visualization, "label_16", infoStyle);
    label_16->setMinimumWidth(350);
    row2->addWidget(label_16);
    row2->addItem(horizontalSpacer());
    btn_CircularPlotConnMtx = named<QPushButton>(tab_Visualization, "btn_CircularPlotConnMtx");
    btn_CircularPlotConnMtx->setFlat(false);
    row2->addWidget(btn_CircularPlotConnMtx);
    layout->addLayout(row2);

    groupbox_CircularPlot = named<QGroupBox>(tab_Visualization, "groupbox_CircularPlot");
    // Disabling the group disables every control inside it. The form does not enable it again;
    // that is left to the dialog.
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
    // The slider counts in whole steps from 0 to 1000, while the labels at its ends start at 0.0
    // and 1.0. The span starts at the full range, in line with those labels.
    widget_CircPlot_Spanner->setRange(0, 1000);
    widget_CircPlot_Spanner->setSpan(0, 1000);
    // The slider covers columns 2 and 3, between the lower label in column 1 and the upper label
    // in column 4. The rows below use column 3 for captions and column 4 for their spin boxes.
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
    // The lower limit is the smallest step that two decimals can show, so a multiplier of zero
    // cannot be entered.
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
    // The arrows move by 0.5, but one decimal also allows typed values such as 1.2. The start
    // value is the lower limit.
    dsBox_CircPlot_EdgesThickness->setRange(1.0, 10.0);
    dsBox_CircPlot_EdgesThickness->setSingleStep(0.5);
    dsBox_CircPlot_EdgesThickness->setValue(1.0);
    gridLayout_CircularPlot->addWidget(dsBox_CircPlot_EdgesThickness, 5, 1);

    layout->addWidget(groupbox_CircularPlot);
    layout->addItem(verticalSpacer());
    // The title stays empty until retranslateUi sets it, which keeps all texts in one place. The
    // other pages are added the same way.
    tabWidget->addTab(tab_Visualization, QString());
}

// The page holds the feature table above a row of controls for plotting one feature over several
// densities. The table has no model and the combo box no entries when this returns; both are for
// the dialog to supply.
void ConnectivityObjectUIForm::setupGraphFeaturesTab()
{
    tab_GraphFeatures = named<QWidget>(tabWidget, "tab_GraphFeatures");
    auto *layout = new QVBoxLayout(tab_GraphFeatures);
    layout->setObjectName(QStringLiteral("verticalLayout_GraphFeatures"));
    auto *row = new QHBoxLayout();
    label_10 = infoLabel(tab_GraphFeatures, "label_10", infoStyleReordered);
    row->addWidget(label_10);
    ckBox_UseFilteredMatrix = named<QCheckBox>(tab_GraphFeatures, "ckBox_UseFilteredMatrix");
    // Starts disabled and unchecked, so the full matrices are the choice until the dialog enables
    // the box.
    ckBox_UseFilteredMatrix->setEnabled(false);
    row->addWidget(ckBox_UseFilteredMatrix);
    layout->addLayout(row);
    tblView_GraphFeatures = named<QTableView>(tab_GraphFeatures, "tblView_GraphFeatures");
    layout->addWidget(tblView_GraphFeatures);

    // Proportional thresholds in percent: 5 % to 40 % by 5 % unless changed.
    auto *sweep = new QHBoxLayout();
    sweep->setObjectName(QStringLiteral("horizontalLayout_Density"));
    label_Density = named<QLabel>(tab_GraphFeatures, "label_Density");
    sweep->addWidget(label_Density);
    cbox_DensityFeature = named<QComboBox>(tab_GraphFeatures, "cbox_DensityFeature");
    // The stretch factor of 1 gives the spare width of the row to the feature list, while the spin
    // boxes and the button keep their preferred widths.
    sweep->addWidget(cbox_DensityFeature, 1);
    // Label and box are references to the member pointers, so each call fills in the members
    // themselves and adds the pair to the end of the row. The calls therefore have to stay in the
    // order from, to, by.
    const auto percent = [&](QLabel *&label, const char *labelName, QDoubleSpinBox *&box, const char *name,
                             double value) {
        label = named<QLabel>(tab_GraphFeatures, labelName);
        sweep->addWidget(label);
        box = named<QDoubleSpinBox>(tab_GraphFeatures, name);
        // The lower limit of 0.5 applies to the step as well, so a step of zero cannot be chosen.
        // The range is set before the value because a spin box clamps its value to the current
        // range.
        box->setRange(0.5, 100.0);
        box->setDecimals(1);
        box->setSingleStep(5.0);
        // The suffix is only shown, not part of the value: for 5 % value() returns 5.0, not 0.05.
        box->setSuffix(QStringLiteral(" %"));
        box->setValue(value);
        sweep->addWidget(box);
    };
    percent(label_DensityFrom, "label_DensityFrom", sBox_DensityFrom, "sBox_DensityFrom", 5.0);
    percent(label_DensityTo, "label_DensityTo", sBox_DensityTo, "sBox_DensityTo", 40.0);
    percent(label_DensityStep, "label_DensityStep", sBox_DensityStep, "sBox_DensityStep", 5.0);
    pb_DensitySweep = named<QPushButton>(tab_GraphFeatures, "pb_DensitySweep");
    sweep->addWidget(pb_DensitySweep);
    layout->addLayout(sweep);
    tabWidget->addTab(tab_GraphFeatures, QString());
}

// The check boxes per node come from the table's contents, which the dialog supplies; here the
// view is empty. The two buttons below it act on all nodes at once.
void ConnectivityObjectUIForm::setupNodesTab()
{
    tab_Nodes = named<QWidget>(tabWidget, "tab_Nodes");
    auto *layout = new QVBoxLayout(tab_Nodes);
    layout->setObjectName(QStringLiteral("verticalLayout_Nodes"));
    label_6 = named<QLabel>(tab_Nodes, "label_6");
    label_6->setWordWrap(true);
    layout->addWidget(label_6);
    tblView_Nodes = named<QTableView>(tab_Nodes, "tblView_Nodes");
    layout->addWidget(tblView_Nodes);
    auto *row = new QHBoxLayout();
    // A margin of -1 leaves that side at its default, so only the gap of 10 pixels above the
    // buttons is set.
    row->setContentsMargins(-1, 10, -1, -1);
    row->addItem(horizontalSpacer());
    btn_HideAllNodes = named<QPushButton>(tab_Nodes, "btn_HideAllNodes");
    btn_HideAllNodes->setFlat(true);
    row->addWidget(btn_HideAllNodes);
    btn_ShowAllNodes = named<QPushButton>(tab_Nodes, "btn_ShowAllNodes");
    btn_ShowAllNodes->setFlat(true);
    row->addWidget(btn_ShowAllNodes);
    layout->addLayout(row);
    tabWidget->addTab(tab_Nodes, QString());
}

// Two checkable groups hold the two kinds of filter, by value range and by share of the strongest
// connections, with a summary line below. Nothing here ties the groups together, so both can be
// checked at the same time.
void ConnectivityObjectUIForm::setupFilterTab()
{
    tab_Filter = named<QWidget>(tabWidget, "tab_Filter");
    auto *layout = new QVBoxLayout(tab_Filter);
    layout->setObjectName(QStringLiteral("verticalLayout_Filter"));

    label = infoLabel(tab_Filter, "label", infoStyleReordered);
    layout->addWidget(label);

    groupBox = named<QGroupBox>(tab_Filter, "groupBox");
    groupBox->setCheckable(true);
    // An unchecked QGroupBox disables its children, so the bounds can be edited only after the box
    // is checked. Starting unchecked means that no range filter is chosen.
    groupBox->setChecked(false);
    auto *range = new QGridLayout(groupBox);
    range->setObjectName(QStringLiteral("gridLayout_Range"));
    label_2 = named<QLabel>(groupBox, "label_2");
    range->addWidget(label_2, 0, 0);
    range->addItem(horizontalSpacer(), 0, 1);
    sBox_FilterRange_LowBound = named<QDoubleSpinBox>(groupBox, "sBox_FilterRange_LowBound");
    sBox_FilterRange_LowBound->setDecimals(2);
    // The low bound stops at 0.99 while the upper one reaches 1.0, so even the highest low bound
    // leaves room for an upper bound above it. The start values 0.0 and 1.0 span the whole range
    // on offer.
    sBox_FilterRange_LowBound->setRange(0.0, 0.99);
    sBox_FilterRange_LowBound->setSingleStep(0.1);
    sBox_FilterRange_LowBound->setValue(0.0);
    range->addWidget(sBox_FilterRange_LowBound, 0, 2);
    range->addItem(horizontalSpacer(), 0, 3);
    label_3 = named<QLabel>(groupBox, "label_3");
    range->addWidget(label_3, 1, 0);
    range->addItem(horizontalSpacer(), 1, 1);
    sBox_FilterRange_UpperBound = named<QDoubleSpinBox>(groupBox, "sBox_FilterRange_UpperBound");
    sBox_FilterRange_UpperBound->setDecimals(2);
    sBox_FilterRange_UpperBound->setRange(0.0, 1.0);
    sBox_FilterRange_UpperBound->setSingleStep(0.1);
    sBox_FilterRange_UpperBound->setValue(1.0);
    range->addWidget(sBox_FilterRange_UpperBound, 1, 2);
    range->addItem(horizontalSpacer(), 1, 3);
    layout->addWidget(groupBox);

    label_4 = infoLabel(tab_Filter, "label_4", infoStyleReordered);
    layout->addWidget(label_4);

    groupBox_2 = named<QGroupBox>(tab_Filter, "groupBox_2");
    groupBox_2->setCheckable(true);
    groupBox_2->setChecked(false);
    auto *percentage = new QGridLayout(groupBox_2);
    percentage->setObjectName(QStringLiteral("gridLayout_Percentage"));
    percentage->addItem(horizontalSpacer(), 0, 0);
    sBox_FilterPerc_Perc = named<QSpinBox>(groupBox_2, "sBox_FilterPerc_Perc");
    // A share of 0 % cannot be chosen. Steps of 5 are clamped at the ends: from 85 the arrows go
    // up to 100, and going down from 5 they stop at 1, from where the next step up gives 6.
    sBox_FilterPerc_Perc->setRange(1, 100);
    sBox_FilterPerc_Perc->setSingleStep(5);
    sBox_FilterPerc_Perc->setValue(85);
    percentage->addWidget(sBox_FilterPerc_Perc, 0, 1);
    label_5 = named<QLabel>(groupBox_2, "label_5");
    percentage->addWidget(label_5, 0, 2);
    percentage->addItem(horizontalSpacer(), 0, 3);
    layout->addWidget(groupBox_2);
    // The form gives this label no text, in retranslateUi either, so a summary written by the
    // dialog survives a change of language.
    lbl_FilterSummary = named<QLabel>(tab_Filter, "lbl_FilterSummary");
    lbl_FilterSummary->setWordWrap(true);
    layout->addWidget(lbl_FilterSummary);
    layout->addItem(verticalSpacer());
    tabWidget->addTab(tab_Filter, QString());
}

// The page's grid has captions in column 0 and buttons in column 2. Column 1 is used only by the
// note beside the MST export.
void ConnectivityObjectUIForm::setupDataTab()
{
    tab = named<QWidget>(tabWidget, "tab");
    auto *layout = new QVBoxLayout(tab);
    layout->setObjectName(QStringLiteral("verticalLayout_Data"));
    groupBox_3 = named<QGroupBox>(tab, "groupBox_3");
    auto *grid = new QGridLayout(groupBox_3);
    grid->setObjectName(QStringLiteral("gridLayout_Export"));
    label_19 = named<QLabel>(groupBox_3, "label_19");
    grid->addWidget(label_19, 0, 0);
    btn_exportFMRITS = named<QPushButton>(groupBox_3, "btn_exportFMRITS");
    grid->addWidget(btn_exportFMRITS, 0, 2);
    label_18 = named<QLabel>(groupBox_3, "label_18");
    grid->addWidget(label_18, 1, 0);
    btn_exportConnectivityMatrix = named<QPushButton>(groupBox_3, "btn_exportConnectivityMatrix");
    grid->addWidget(btn_exportConnectivityMatrix, 1, 2);
    label_21 = named<QLabel>(groupBox_3, "label_21");
    grid->addWidget(label_21, 2, 0);
    label_22 = named<QLabel>(groupBox_3, "label_22");
    grid->addWidget(label_22, 2, 1);
    btn_exportMSTMatrix = named<QPushButton>(groupBox_3, "btn_exportMSTMatrix");
    // Starts disabled, in keeping with the note "(if available)" beside it; the form itself does
    // not enable it.
    btn_exportMSTMatrix->setEnabled(false);
    grid->addWidget(btn_exportMSTMatrix, 2, 2);
    ckBox_ExportFilteredMatrix = named<QCheckBox>(groupBox_3, "ckBox_ExportFilteredMatrix");
    ckBox_ExportFilteredMatrix->setEnabled(false);
    // Spans all three columns, so its long caption does not widen the caption column.
    grid->addWidget(ckBox_ExportFilteredMatrix, 3, 0, 1, 3);
    layout->addWidget(groupBox_3);
    layout->addItem(verticalSpacer());
    tabWidget->addTab(tab, QString());
}

// Each bold caption stands above a plain label for one file name. The captions are set by
// retranslateUi, but the file name labels are left empty for the dialog, and running retranslateUi
// again does not clear them.
void ConnectivityObjectUIForm::setupMetadataTab()
{
    tab_Metadata = named<QWidget>(tabWidget, "tab_Metadata");
    auto *layout = new QVBoxLayout(tab_Metadata);
    layout->setObjectName(QStringLiteral("verticalLayout_Metadata"));
    groupBox_6 = named<QGroupBox>(tab_Metadata, "groupBox_6");
    auto *box = new QVBoxLayout(groupBox_6);
    box->setObjectName(QStringLiteral("verticalLayout_Files"));
    label_13 = boldLabel(groupBox_6, "label_13");
    box->addWidget(label_13);
    lbl_VTC_filename = named<QLabel>(groupBox_6, "lbl_VTC_filename");
    box->addWidget(lbl_VTC_filename);
    label_17 = boldLabel(groupBox_6, "label_17");
    box->addWidget(label_17);
    lbl_VOI_filename = named<QLabel>(groupBox_6, "lbl_VOI_filename");
    box->addWidget(lbl_VOI_filename);
    label_23 = boldLabel(groupBox_6, "label_23");
    box->addWidget(label_23);
    lbl_PRT_filename = named<QLabel>(groupBox_6, "lbl_PRT_filename");
    box->addWidget(lbl_PRT_filename);
    layout->addWidget(groupBox_6);
    layout->addItem(verticalSpacer());
    tabWidget->addTab(tab_Metadata, QString());
}

// Sets the fixed texts and can be called again after a change of language, but only once setupUi
// has created the widgets. The English strings are the lookup keys, markup included, so rewording
// one loses its translation until the catalogue is updated to match.
void ConnectivityObjectUIForm::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Dialog"));

    label_15->setText(tr("<html><head/><body><p><span style=\" font-size:9pt; font-weight:600;\">"
                         "Connectivity matrix</span></p><p><span style=\" font-size:9pt;\">"
                         "Display the connectivity matrix in a table format.</span></p></body></html>"));
    btn_PlotConnMtx->setText(tr("Visualize"));
    label_16->setText(tr("<html><head/><body><p><span style=\" font-size:9pt; font-weight:600;\">"
                         "Circular plot</span></p><p><span style=\" font-size:9pt;\">"
                         "Visualize the connections in an intuitive and interactive plot."
                         "</span></p></body></html>"));
    btn_CircularPlotConnMtx->setText(tr("Visualize"));
    // In a group box title a single ampersand marks a shortcut key, so the doubled one is needed
    // to show one "&".
    groupbox_CircularPlot->setTitle(tr("Nodes && Edges"));
    label_20->setText(tr("Display range"));
    // These texts match the full span the slider starts with; calling this method again puts them
    // back to 0.0 and 1.0.
    lbl_Spanner_Low->setText(tr("0.0"));
    lbl_Spanner_Upper->setText(tr("1.0"));
    label_7->setText(tr("Show labels"));
    label_9->setText(tr("Use weights for edges' thickness"));
    label_14->setText(tr("Thickness multiplier"));
    label_11->setText(tr("Use weights for edge's colors"));
    label_12->setText(tr("Fixed thickness"));
    label_8->setText(tr("Nodes' size"));
    // Looking up the index by page keeps each title with its own tab even if the order of the tabs
    // changes.
    tabWidget->setTabText(tabWidget->indexOf(tab_Visualization), tr("Visualization"));

    label_10->setText(tr("Graph theoretic features"));
    ckBox_UseFilteredMatrix->setText(tr("Use filtered matrix"));
    label_Density->setText(tr("Over densities:"));
    label_DensityFrom->setText(tr("from"));
    label_DensityTo->setText(tr("to"));
    label_DensityStep->setText(tr("by"));
    pb_DensitySweep->setText(tr("plot"));
    pb_DensitySweep->setToolTip(tr("The feature at each share of the strongest connections, with the area under "
                                   "its curve"));
    tabWidget->setTabText(tabWidget->indexOf(tab_GraphFeatures), tr("Graph Analysis"));

    label_6->setText(tr("<html><head/><body><p><span style=\" font-size:9pt;\">Select which nodes "
                        "to include to the visualization and analysis procedure.</span></p>"
                        "</body></html>"));
    btn_HideAllNodes->setText(tr("hide all"));
    btn_ShowAllNodes->setText(tr("show all"));
    tabWidget->setTabText(tabWidget->indexOf(tab_Nodes), tr("Nodes"));

    label->setText(tr("<html><head/><body><p><span style=\" font-size:9pt;\">Filter out the "
                      "connections given the arbitrary boundaries.</span></p></body></html>"));
    groupBox->setTitle(tr("W&ithin Range"));
    label_2->setText(tr("Low boundary"));
    label_3->setText(tr("Upper boundary"));
    label_4->setText(tr("<html><head/><body><p><span style=\" font-size:9pt;\">Filter in only the "
                        "% of the strongest connections.</span></p></body></html>"));
    groupBox_2->setTitle(tr("Percen&tage"));
    // The suffix changes only what is displayed: with "85%" in the box, value() still returns 85.
    sBox_FilterPerc_Perc->setSuffix(tr("%"));
    label_5->setText(tr("of strongest connections"));
    tabWidget->setTabText(tabWidget->indexOf(tab_Filter), tr("Fliter"));

    groupBox_3->setTitle(tr("Export"));
    label_19->setText(tr("fMRI time series"));
    btn_exportFMRITS->setText(tr("select..."));
    label_18->setText(tr("Connectivity matrix"));
    btn_exportConnectivityMatrix->setText(tr("select..."));
    label_21->setText(tr("Filtered MST matrix"));
    label_22->setText(tr("(if available)"));
    btn_exportMSTMatrix->setText(tr("select..."));
    ckBox_ExportFilteredMatrix->setText(tr("Use filtered matrix"));
    ckBox_ExportFilteredMatrix->setToolTip(
        tr("Write the connectivity matrices as the filter tab leaves them."));
    tabWidget->setTabText(tabWidget->indexOf(tab), tr("Data"));

    // The group keeps its frame but shows no title, as the bold captions inside already name the
    // files.
    groupBox_6->setTitle(QString());
    label_13->setText(tr("VTC file"));
    label_17->setText(tr("VOI file"));
    label_23->setText(tr("PRT file"));
    tabWidget->setTabText(tabWidget->indexOf(tab_Metadata), tr("Metadata"));

    pushButton->setText(tr("Close"));
}

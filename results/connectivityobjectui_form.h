/*
 * Declares the form that holds a pointer to every widget the results dialog needs to reach,
 * grouped by tab. The pointers start null, setupUi fills them in, and the dialog then reads and
 * connects the widgets through them. They own nothing: once the dialog has deleted its children
 * they must not be used.
 */
#pragma once

// Forward declarations are enough for the pointers, which keeps the Qt widget headers out of this
// one. Code that uses a member has to include that widget's header itself.
class QCheckBox;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class QWidget;
class SpanSlider;

// The results dialog's widgets, built in code the way a form compiler would.
// Widgets are owned by the dialog through their parents.
class ConnectivityObjectUIForm
{
public:
    // Has to run before any member is used, and once only.
    void setupUi(QDialog *dialog);
    // Needs a completed setupUi, since it writes through the pointers without checking them.
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout = nullptr;
    QTabWidget *tabWidget = nullptr;

    QWidget *tab_Visualization = nullptr;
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
    QFrame *line_2 = nullptr;

    QWidget *tab_GraphFeatures = nullptr;
    QLabel *label_10 = nullptr;
    // Separate from ckBox_ExportFilteredMatrix, which has the same caption but belongs to the
    // export.
    QCheckBox *ckBox_UseFilteredMatrix = nullptr;
    QTableView *tblView_GraphFeatures = nullptr;
    QLabel *label_Density = nullptr;
    QComboBox *cbox_DensityFeature = nullptr;
    QLabel *label_DensityFrom = nullptr;
    QDoubleSpinBox *sBox_DensityFrom = nullptr;
    QLabel *label_DensityTo = nullptr;
    QDoubleSpinBox *sBox_DensityTo = nullptr;
    QLabel *label_DensityStep = nullptr;
    QDoubleSpinBox *sBox_DensityStep = nullptr;
    QPushButton *pb_DensitySweep = nullptr;

    QWidget *tab_Nodes = nullptr;
    QLabel *label_6 = nullptr;
    QTableView *tblView_Nodes = nullptr;
    QPushButton *btn_HideAllNodes = nullptr;
    QPushButton *btn_ShowAllNodes = nullptr;

    QWidget *tab_Filter = nullptr;
    QLabel *label = nullptr;
    // The check box of this group switches the range filter, and that of groupBox_2 the percentage
    // filter.
    QGroupBox *groupBox = nullptr;
    QLabel *label_2 = nullptr;
    QDoubleSpinBox *sBox_FilterRange_LowBound = nullptr;
    QLabel *label_3 = nullptr;
    QDoubleSpinBox *sBox_FilterRange_UpperBound = nullptr;
    QLabel *label_4 = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QSpinBox *sBox_FilterPerc_Perc = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *lbl_FilterSummary = nullptr;

    // The Data page with the exports.
    QWidget *tab = nullptr;
    QGroupBox *groupBox_3 = nullptr;
    QLabel *label_19 = nullptr;
    QPushButton *btn_exportFMRITS = nullptr;
    QLabel *label_18 = nullptr;
    QPushButton *btn_exportConnectivityMatrix = nullptr;
    QLabel *label_21 = nullptr;
    QLabel *label_22 = nullptr;
    QPushButton *btn_exportMSTMatrix = nullptr;
    QCheckBox *ckBox_ExportFilteredMatrix = nullptr;

    QWidget *tab_Metadata = nullptr;
    QGroupBox *groupBox_6 = nullptr;
    QLabel *label_13 = nullptr;
    QLabel *lbl_VTC_filename = nullptr;
    QLabel *label_17 = nullptr;
    QLabel *lbl_VOI_filename = nullptr;
    QLabel *label_23 = nullptr;
    QLabel *lbl_PRT_filename = nullptr;

    // This bar and the Close button sit below the tabs, so they stay visible on every page.
    QProgressBar *pb_ComputingGraphFeature = nullptr;
    QPushButton *pushButton = nullptr;

private:
    // Each of these creates one page and appends it to tabWidget, so they rely on setupUi having
    // created it.
    void setupVisualizationTab();
    void setupGraphFeaturesTab();
    void setupNodesTab();
    void setupFilterTab();
    void setupDataTab();
    void setupMetadataTab();
};

/*
 * Gives the matrix browser direct access to its widgets and layouts through public pointers. They
 * are null until setupUi has run on a dialog; from then on they point to objects that the dialog
 * owns. The form deletes nothing itself, so its pointers are valid only as long as the dialog
 * lives.
 */
#pragma once

// Forward declarations are enough for pointers and spare includers the widget headers.
class Histogram;
class ViewMatrixTable;
class QCheckBox;
class QDialog;
class QGraphicsView;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// The widgets of the matrix browser, built in code the way a form compiler
// would: every widget named, every text translated in the "ViewMatrix" context.
class ViewMatrixForm
{
public:
    QHBoxLayout *horizontalLayout = nullptr;

    QWidget *widget_Conditions = nullptr;
    QVBoxLayout *verticalLayout_Conditions = nullptr;
    QGroupBox *groupBox = nullptr;
    QVBoxLayout *verticalLayout_GroupBox = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_ScrollContents = nullptr;
    // Sits above a stretching spacer, so rows added here stay at the top.
    QGridLayout *gridLayout_Conditions = nullptr;

    QVBoxLayout *verticalLayout_Table = nullptr;
    ViewMatrixTable *tableMatrix = nullptr;
    QWidget *widget_statusbar = nullptr;
    QHBoxLayout *horizontalLayout_Statusbar = nullptr;
    QLabel *lbl_Color = nullptr;
    QLabel *lbl_Value = nullptr;

    // The whole right column, at a fixed width.
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_Right = nullptr;
    QGroupBox *groupBox_Visualization = nullptr;
    QVBoxLayout *verticalLayout_Visualization = nullptr;
    QCheckBox *checkBox = nullptr;
    QCheckBox *checkBox_2 = nullptr;
    QGroupBox *groupBox_Histogram = nullptr;
    QVBoxLayout *verticalLayout_Histogram = nullptr;
    Histogram *histogram = nullptr;
    QHBoxLayout *horizontalLayout_HistLabel = nullptr;
    QLabel *lbl_Hist = nullptr;
    QHBoxLayout *horizontalLayout_HistControls = nullptr;
    QSpinBox *sbox_HistBins = nullptr;
    QCheckBox *cbox_HistNormalize = nullptr;
    QGroupBox *groupbox_Overview = nullptr;
    QVBoxLayout *verticalLayout_Overview = nullptr;
    QGraphicsView *graphicsView = nullptr;
    QGroupBox *groupbox_Legend = nullptr;
    QHBoxLayout *horizontalLayout_Legend = nullptr;

    // Fills all the pointers above; call it first and once.
    void setupUi(QDialog *ViewMatrix);
    void retranslateUi(QDialog *ViewMatrix);
};

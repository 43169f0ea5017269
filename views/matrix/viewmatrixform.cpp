/*
 * Builds the widgets of the matrix window: a fixed-width column for the interval list, a column
 * with the table and its status bar that takes the spare width, and a fixed-width column with
 * options, histogram, overview and legend. setupUi creates and nests everything, then ends with
 * retranslateUi, which sets the visible texts and nothing else. The interval grid, the graphics
 * view and the legend row are left empty here, and no signals are connected. The members only
 * point to the widgets; Qt's parent chain, which starts at the dialog, owns them.
 */
#include "views/matrix/viewmatrixform.h"

#include "views/matrix/histogram.h"
#include "views/matrix/viewmatrixtable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

// Call this once, on a dialog that has no layout yet. Qt keeps a widget's first layout and refuses
// a second, and another run would overwrite the member pointers while the earlier widgets still
// belong to the dialog.
void ViewMatrixForm::setupUi(QDialog *ViewMatrix)
{
    ViewMatrix->setObjectName(QStringLiteral("ViewMatrix"));
    // Only a starting size. The side columns take 200 and 300 pixels of the 1172, which leaves 672
    // for the table, less margins and spacing.
    ViewMatrix->resize(1172, 734);
    // An explicit minimum replaces the height the layout would otherwise impose on the window. The
    // window can thus be made lower than the right column asks for with its 200-pixel histogram
    // and 280-pixel overview.
    ViewMatrix->setMinimumHeight(400);
    ViewMatrix->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    ViewMatrix->setSizeGripEnabled(true);

    // Constructed with the dialog, this becomes its top-level layout. The columns stand from left
    // to right in the order they are added to it below, so moving one of those add calls moves a
    // column.
    horizontalLayout = new QHBoxLayout(ViewMatrix);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    // Left column: one row per protocol interval.
    widget_Conditions = new QWidget(ViewMatrix);
    widget_Conditions->setObjectName(QStringLiteral("widget_Conditions"));
    // Both side columns have a fixed width, so any extra width of the window goes to the table,
    // where it makes room for larger squares.
    widget_Conditions->setFixedWidth(200);
    verticalLayout_Conditions = new QVBoxLayout(widget_Conditions);
    verticalLayout_Conditions->setObjectName(QStringLiteral("verticalLayout_Conditions"));
    verticalLayout_Conditions->setContentsMargins(0, 0, 0, 0);
    groupBox = new QGroupBox(widget_Conditions);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    verticalLayout_GroupBox = new QVBoxLayout(groupBox);
    verticalLayout_GroupBox->setObjectName(QStringLiteral("verticalLayout_GroupBox"));
    scrollArea = new QScrollArea(groupBox);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area resize the contents widget to its viewport and to rows that join the
    // grid later. Otherwise the contents would keep the size they have at setWidget.
    scrollArea->setWidgetResizable(true);
    // Has no parent at first; setWidget below hands it to the scroll area, which then owns it.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    verticalLayout_ScrollContents = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_ScrollContents->setObjectName(QStringLiteral("verticalLayout_ScrollContents"));
    verticalLayout_ScrollContents->setContentsMargins(0, 0, 0, 0);
    gridLayout_Conditions = new QGridLayout();
    gridLayout_Conditions->setObjectName(QStringLiteral("gridLayout_Conditions"));
    gridLayout_Conditions->setSpacing(2);
    verticalLayout_ScrollContents->addLayout(gridLayout_Conditions);
    // Keeps the interval rows packed at the top however few there are.
    verticalLayout_ScrollContents->addItem(
        new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Comes after the contents have their layout, as Qt requires: a layout added after setWidget
    // can leave the contents invisible.
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout_GroupBox->addWidget(scrollArea);
    verticalLayout_Conditions->addWidget(groupBox);
    horizontalLayout->addWidget(widget_Conditions);

    // Middle column: the table and its status bar.
    verticalLayout_Table = new QVBoxLayout();
    // A layout is not a widget and cannot be a parent to one, so the table and the status bar are
    // created with the dialog as their parent and only placed by this layout.
    verticalLayout_Table->setObjectName(QStringLiteral("verticalLayout_Table"));
    tableMatrix = new ViewMatrixTable(ViewMatrix);
    tableMatrix->setObjectName(QStringLiteral("tableMatrix"));
    tableMatrix->setMinimumWidth(400);
    tableMatrix->setAutoFillBackground(true);
    tableMatrix->setStyleSheet(QStringLiteral("background-color { #ffffff; }"));
    tableMatrix->setFrameShape(QFrame::NoFrame);
    tableMatrix->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    // The table is for looking and pointing. With this and the settings below, dragging to its
    // edge does not scroll it, and its cells can be neither edited nor selected.
    tableMatrix->setAutoScroll(false);
    tableMatrix->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableMatrix->setTabKeyNavigation(false);
    tableMatrix->setProperty("showDropIndicator", QVariant(false));
    tableMatrix->setDragDropOverwriteMode(false);
    tableMatrix->setSelectionMode(QAbstractItemView::NoSelection);
    tableMatrix->setSelectionBehavior(QAbstractItemView::SelectItems);
    tableMatrix->setTextElideMode(Qt::ElideNone);
    // Grid lines would take a pixel from each square, which shows most when a large matrix leaves
    // squares of a few pixels.
    tableMatrix->setShowGrid(false);
    tableMatrix->verticalHeader()->setHighlightSections(false);
    verticalLayout_Table->addWidget(tableMatrix);

    widget_statusbar = new QWidget(ViewMatrix);
    widget_statusbar->setObjectName(QStringLiteral("widget_statusbar"));
    // The fixed height keeps changing label texts from resizing the table above, which would refit
    // its squares on every such change.
    widget_statusbar->setFixedHeight(25);
    horizontalLayout_Statusbar = new QHBoxLayout(widget_statusbar);
    horizontalLayout_Statusbar->setObjectName(QStringLiteral("horizontalLayout_Statusbar"));
    horizontalLayout_Statusbar->setContentsMargins(0, 0, 0, 0);
    lbl_Color = new QLabel(widget_statusbar);
    lbl_Color->setObjectName(QStringLiteral("lbl_Color"));
    // Limits the swatch to a 25 by 25 square, the height of the bar, so the value label gets the
    // remaining width.
    lbl_Color->setMaximumSize(25, 25);
    horizontalLayout_Statusbar->addWidget(lbl_Color);
    lbl_Value = new QLabel(widget_statusbar);
    lbl_Value->setObjectName(QStringLiteral("lbl_Value"));
    horizontalLayout_Statusbar->addWidget(lbl_Value);
    verticalLayout_Table->addWidget(widget_statusbar);
    horizontalLayout->addLayout(verticalLayout_Table);

    // Right column: options, histogram, overview and legend.
    widget = new QWidget(ViewMatrix);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setFixedWidth(300);
    verticalLayout_Right = new QVBoxLayout(widget);
    verticalLayout_Right->setObjectName(QStringLiteral("verticalLayout_Right"));
    verticalLayout_Right->setContentsMargins(0, 0, 0, 0);

    groupBox_Visualization = new QGroupBox(widget);
    groupBox_Visualization->setObjectName(QStringLiteral("groupBox_Visualization"));
    groupBox_Visualization->setFlat(true);
    verticalLayout_Visualization = new QVBoxLayout(groupBox_Visualization);
    verticalLayout_Visualization->setObjectName(QStringLiteral("verticalLayout_Visualization"));
    // The two boxes are told apart only by their texts in retranslateUi: checkBox is for the
    // symmetric matrix, checkBox_2 for showing values.
    checkBox = new QCheckBox(groupBox_Visualization);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    verticalLayout_Visualization->addWidget(checkBox);
    checkBox_2 = new QCheckBox(groupBox_Visualization);
    checkBox_2->setObjectName(QStringLiteral("checkBox_2"));
    verticalLayout_Visualization->addWidget(checkBox_2);
    verticalLayout_Right->addWidget(groupBox_Visualization);

    groupBox_Histogram = new QGroupBox(widget);
    groupBox_Histogram->setObjectName(QStringLiteral("groupBox_Histogram"));
    groupBox_Histogram->setFlat(true);
    groupBox_Histogram->setMinimumSize(300, 200);
    verticalLayout_Histogram = new QVBoxLayout(groupBox_Histogram);
    verticalLayout_Histogram->setObjectName(QStringLiteral("verticalLayout_Histogram"));
    histogram = new Histogram(groupBox_Histogram);
    histogram->setObjectName(QStringLiteral("histogram"));
    histogram->setFixedSize(300, 200);
    verticalLayout_Histogram->addWidget(histogram);
    horizontalLayout_HistLabel = new QHBoxLayout();
    horizontalLayout_HistLabel->setObjectName(QStringLiteral("horizontalLayout_HistLabel"));
    lbl_Hist = new QLabel(groupBox_Histogram);
    lbl_Hist->setObjectName(QStringLiteral("lbl_Hist"));
    horizontalLayout_HistLabel->addWidget(lbl_Hist);
    verticalLayout_Histogram->addLayout(horizontalLayout_HistLabel);
    horizontalLayout_HistControls = new QHBoxLayout();
    horizontalLayout_HistControls->setObjectName(QStringLiteral("horizontalLayout_HistControls"));
    sbox_HistBins = new QSpinBox(groupBox_Histogram);
    sbox_HistBins->setObjectName(QStringLiteral("sbox_HistBins"));
    // Raising the minimum also lifts the spin box's initial 0 to 10. The maximum stays at Qt's
    // default of 99 unless it is set elsewhere.
    sbox_HistBins->setMinimum(10);
    sbox_HistBins->setEnabled(false);
    horizontalLayout_HistControls->addWidget(sbox_HistBins);
    cbox_HistNormalize = new QCheckBox(groupBox_Histogram);
    cbox_HistNormalize->setObjectName(QStringLiteral("cbox_HistNormalize"));
    cbox_HistNormalize->setEnabled(false);
    horizontalLayout_HistControls->addWidget(cbox_HistNormalize);
    verticalLayout_Histogram->addLayout(horizontalLayout_HistControls);
    verticalLayout_Right->addWidget(groupBox_Histogram);

    groupbox_Overview = new QGroupBox(widget);
    groupbox_Overview->setObjectName(QStringLiteral("groupbox_Overview"));
    groupbox_Overview->setFlat(true);
    groupbox_Overview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    verticalLayout_Overview = new QVBoxLayout(groupbox_Overview);
    verticalLayout_Overview->setObjectName(QStringLiteral("verticalLayout_Overview"));
    // The side margins and the view add up to the column's width: 10 + 280 + 10 = 300. Change one
    // of them and the others must follow.
    verticalLayout_Overview->setContentsMargins(10, 0, 10, 0);
    graphicsView = new QGraphicsView(groupbox_Overview);
    graphicsView->setObjectName(QStringLiteral("graphicsView"));
    // The whole picture fits in the view, and the view in its group.
    graphicsView->setFixedSize(280, 280);
    graphicsView->setFrameShape(QFrame::NoFrame);
    graphicsView->setLineWidth(0);
    // A scroll bar would take its room from the fixed 280 by 280 view and hide part of the
    // picture.
    graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    verticalLayout_Overview->addWidget(graphicsView);
    verticalLayout_Right->addWidget(groupbox_Overview);

    // The layout takes ownership of its spacers. This one is a constant 10-pixel gap, while the
    // expanding one after the legend takes up spare height and keeps the groups at the top.
    verticalLayout_Right->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    groupbox_Legend = new QGroupBox(widget);
    groupbox_Legend->setObjectName(QStringLiteral("groupbox_Legend"));
    groupbox_Legend->setFlat(true);
    horizontalLayout_Legend = new QHBoxLayout(groupbox_Legend);
    horizontalLayout_Legend->setObjectName(QStringLiteral("horizontalLayout_Legend"));
    // Without spacing or margins, whatever is put into the legend row stands edge to edge.
    horizontalLayout_Legend->setSpacing(0);
    horizontalLayout_Legend->setContentsMargins(0, 0, 0, 0);
    verticalLayout_Right->addWidget(groupbox_Legend);
    verticalLayout_Right->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout->addWidget(widget);

    // Must stay last, because it uses the widgets created above without checking the pointers.
    retranslateUi(ViewMatrix);
}

// Can be called again, for instance after a change of language, since it creates nothing. It does
// reset the labels, though: a second call empties the swatch and value texts and puts lbl_Hist
// back to its initial text. The context "ViewMatrix" and the source strings together are the key
// for looking up translations, so changing either loses the existing ones.
void ViewMatrixForm::retranslateUi(QDialog *ViewMatrix)
{
    ViewMatrix->setWindowTitle(QCoreApplication::translate("ViewMatrix", "Browse Connectivity Map"));
    groupBox->setTitle(QCoreApplication::translate("ViewMatrix", "Conditions"));
    lbl_Color->setText(QString());
    lbl_Value->setText(QString());
    groupBox_Visualization->setTitle(QCoreApplication::translate("ViewMatrix", "Visualization"));
    checkBox->setText(QCoreApplication::translate("ViewMatrix", "Plot symmetric matrix"));
    checkBox_2->setText(QCoreApplication::translate("ViewMatrix", "Show values"));
    groupBox_Histogram->setTitle(QCoreApplication::translate("ViewMatrix", "Histogram"));
    lbl_Hist->setText(QCoreApplication::translate("ViewMatrix", "TextLabel"));
    // The suffix is display only: the box reads "10 bins" while its value stays 10.
    sbox_HistBins->setSuffix(QCoreApplication::translate("ViewMatrix", " bins"));
    cbox_HistNormalize->setText(QCoreApplication::translate("ViewMatrix", "normalize"));
    groupbox_Overview->setTitle(QCoreApplication::translate("ViewMatrix", "Overview"));
    groupbox_Legend->setTitle(QString());
}

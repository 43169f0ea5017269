/*
 * Builds the line plot window's widgets in one class, including the whole legend: a row with a
 * condition box and two buttons, a separator and a scrolling grid. The legend sits in one dock, an
 * empty group box in a second, and the central area is left free for a chart. setupUi creates the
 * tree from the outside in, then sets the texts and connects the buttons to the window's
 * conditionsShow and conditionsHide. Parents and layouts own what is created; the class itself
 * deletes nothing.
 */
#pragma once

#include "views/lineplot/lineplot.h"

#include <QCoreApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// The line plot window's form, built as a UI compiler would.
class Ui_LinePlot
{
public:
    QWidget *centralwidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QSpacerItem *verticalSpacer_2 = nullptr;
    QDockWidget *dw_Legend = nullptr;
    QWidget *dockWidgetContents = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *groupBox = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QComboBox *cbox_Conditions = nullptr;
    QPushButton *btn_Show = nullptr;
    QPushButton *btn_Hide = nullptr;
    // The separator under the button row, not a line of the plot.
    QFrame *line = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    // The grid inside the scroll area. Setup leaves it empty, so legend rows have to be added by
    // the code that uses the form.
    QGridLayout *gridLayoutAll = nullptr;
    QSpacerItem *verticalSpacer = nullptr;
    QDockWidget *dw_Sources = nullptr;
    QWidget *dockWidgetContents_4 = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QGroupBox *groupBox_2 = nullptr;

    // Takes the concrete window class because the connections at the end name its slots. The
    // leading :: is needed since the parameter has the same name as the class.
    void setupUi(::LinePlot *LinePlot)
    {
        if (LinePlot->objectName().isEmpty())
            LinePlot->setObjectName(QString::fromUtf8("LinePlot"));
        LinePlot->resize(1114, 632);
        centralwidget = new QWidget(LinePlot);
        centralwidget->setObjectName(QString::fromUtf8("centralwidget"));
        horizontalLayout = new QHBoxLayout(centralwidget);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        // Only the left margin is forced to 0; the value -1 means the style's default for the
        // others.
        horizontalLayout->setContentsMargins(0, -1, -1, -1);
        // Created without a parent, as addLayout below makes it a child of horizontalLayout.
        verticalLayout_3 = new QVBoxLayout();
        verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
        // Grows vertically and holds the column open, with a preferred width of 20 pixels.
        verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_3->addItem(verticalSpacer_2);
        horizontalLayout->addLayout(verticalLayout_3);
        LinePlot->setCentralWidget(centralwidget);

        dw_Legend = new QDockWidget(LinePlot);
        dw_Legend->setObjectName(QString::fromUtf8("dw_Legend"));
        dw_Legend->setMinimumSize(QSize(330, 227));
        dw_Legend->setMaximumSize(QSize(350, 524287));
        // Without the closable feature the user cannot close the legend from its title bar, only
        // move or float it.
        dw_Legend->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
        dw_Legend->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        dockWidgetContents = new QWidget();
        dockWidgetContents->setObjectName(QString::fromUtf8("dockWidgetContents"));
        verticalLayout = new QVBoxLayout(dockWidgetContents);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        groupBox = new QGroupBox(dockWidgetContents);
        groupBox->setObjectName(QString::fromUtf8("groupBox"));
        // Maximum makes the size hint the widest the box will grow, while Preferred lets its
        // height follow the layout.
        QSizePolicy sizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        sizePolicy.setHorizontalStretch(0);
        sizePolicy.setVerticalStretch(0);
        // A fresh policy has this flag off, so the box's own setting is carried over before the
        // policy is replaced.
        sizePolicy.setHeightForWidth(groupBox->sizePolicy().hasHeightForWidth());
        groupBox->setSizePolicy(sizePolicy);
        groupBox->setMinimumSize(QSize(250, 0));
        // 16777215 is Qt's largest widget size, so the height is not limited here.
        groupBox->setMaximumSize(QSize(310, 16777215));
        verticalLayout_2 = new QVBoxLayout(groupBox);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        // With this constraint the layout sets the box's minimum and maximum size from its
        // contents whenever it is activated, replacing the limits given above. To change the box's
        // width, look at the contents as well.
        verticalLayout_2->setSizeConstraint(QLayout::SetMinAndMaxSize);
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        cbox_Conditions = new QComboBox(groupBox);
        cbox_Conditions->setObjectName(QString::fromUtf8("cbox_Conditions"));
        cbox_Conditions->setMinimumSize(QSize(150, 0));
        horizontalLayout_3->addWidget(cbox_Conditions);
        btn_Show = new QPushButton(groupBox);
        btn_Show->setObjectName(QString::fromUtf8("btn_Show"));
        // A flat button draws no raised frame until it is pressed.
        btn_Show->setFlat(true);
        horizontalLayout_3->addWidget(btn_Show);
        btn_Hide = new QPushButton(groupBox);
        btn_Hide->setObjectName(QString::fromUtf8("btn_Hide"));
        btn_Hide->setFlat(true);
        horizontalLayout_3->addWidget(btn_Hide);
        verticalLayout_2->addLayout(horizontalLayout_3);
        line = new QFrame(groupBox);
        line->setObjectName(QString::fromUtf8("line"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        verticalLayout_2->addWidget(line);
        scrollArea = new QScrollArea(groupBox);
        scrollArea->setObjectName(QString::fromUtf8("scrollArea"));
        // MinimumExpanding treats the size hint as the least height and takes any further height
        // on offer.
        QSizePolicy sizePolicy1(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
        sizePolicy1.setHorizontalStretch(0);
        sizePolicy1.setVerticalStretch(0);
        sizePolicy1.setHeightForWidth(scrollArea->sizePolicy().hasHeightForWidth());
        scrollArea->setSizePolicy(sizePolicy1);
        scrollArea->setFrameShape(QFrame::NoFrame);
        // The scroll area resizes its content widget to the viewport, so the geometry set below is
        // only a starting size. Without this the grid would not follow when the dock is resized.
        scrollArea->setWidgetResizable(true);
        scrollAreaWidgetContents = new QWidget();
        scrollAreaWidgetContents->setObjectName(QString::fromUtf8("scrollAreaWidgetContents"));
        scrollAreaWidgetContents->setGeometry(QRect(0, 0, 286, 177));
        horizontalLayout_2 = new QHBoxLayout(scrollAreaWidgetContents);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        gridLayoutAll = new QGridLayout();
        gridLayoutAll->setObjectName(QString::fromUtf8("gridLayoutAll"));
        horizontalLayout_2->addLayout(gridLayoutAll);
        // The scroll area takes ownership here. The content's layout is set up before this call,
        // as Qt requires for the content to be shown.
        scrollArea->setWidget(scrollAreaWidgetContents);
        verticalLayout_2->addWidget(scrollArea);
        verticalLayout->addWidget(groupBox);
        // An expanding spacer takes the surplus height, which keeps the group box at the top of
        // the dock.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacer);
        // Gives the so far parentless contents to the dock, after their layout is set.
        dw_Legend->setWidget(dockWidgetContents);
        LinePlot->addDockWidget(Qt::LeftDockWidgetArea, dw_Legend);

        dw_Sources = new QDockWidget(LinePlot);
        dw_Sources->setObjectName(QString::fromUtf8("dw_Sources"));
        dw_Sources->setMinimumSize(QSize(330, 67));
        dw_Sources->setMaximumSize(QSize(350, 524287));
        dw_Sources->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
        dw_Sources->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        dockWidgetContents_4 = new QWidget();
        dockWidgetContents_4->setObjectName(QString::fromUtf8("dockWidgetContents_4"));
        verticalLayout_4 = new QVBoxLayout(dockWidgetContents_4);
        verticalLayout_4->setObjectName(QString::fromUtf8("verticalLayout_4"));
        groupBox_2 = new QGroupBox(dockWidgetContents_4);
        groupBox_2->setObjectName(QString::fromUtf8("groupBox_2"));
        verticalLayout_4->addWidget(groupBox_2);
        dw_Sources->setWidget(dockWidgetContents_4);
        // Both docks go to the left area, so this one is placed below the legend until the user
        // moves it.
        LinePlot->addDockWidget(Qt::LeftDockWidgetArea, dw_Sources);

        // Has to follow the creation of all widgets, because it dereferences the docks, boxes and
        // buttons.
        retranslateUi(LinePlot);
        QObject::connect(btn_Hide, &QPushButton::clicked, LinePlot, &::LinePlot::conditionsHide);
        QObject::connect(btn_Show, &QPushButton::clicked, LinePlot, &::LinePlot::conditionsShow);

        // Finds slots by the pattern on_object_signal, using the object names set above. The slots
        // LinePlot declares do not follow it, so the buttons rely on the two connections before
        // this.
        QMetaObject::connectSlotsByName(LinePlot);
    }

    // Holds every visible text, so it can be run again to switch language without rebuilding
    // widgets. The two group boxes get empty titles because the dock titles already caption them.
    void retranslateUi(QMainWindow *LinePlot)
    {
        LinePlot->setWindowTitle(QCoreApplication::translate("LinePlot", "MainWindow", nullptr));
        dw_Legend->setWindowTitle(QCoreApplication::translate("LinePlot", "Legend", nullptr));
        groupBox->setTitle(QString());
        btn_Show->setText(QCoreApplication::translate("LinePlot", "Show", nullptr));
        btn_Hide->setText(QCoreApplication::translate("LinePlot", "Hide", nullptr));
        dw_Sources->setWindowTitle(QCoreApplication::translate("LinePlot", "Sources", nullptr));
        groupBox_2->setTitle(QString());
    }
};

namespace Ui {
// Adds nothing to its base; it makes the form available as Ui::LinePlot, a different type from the
// window class ::LinePlot.
class LinePlot : public Ui_LinePlot
{
};
} // namespace Ui

/*
 * Builds the widgets of the line plot window: a central area for the chart and, on its left, two
 * docks, one holding the legend group and one an empty group box. setupUi creates everything,
 * fills in the texts through retranslateUi and then ties the Show and Hide buttons to the window's
 * own slots. The legend group and its buttons come from setupLegendGroup in the base class. The
 * form only keeps raw pointers; the widgets belong to the window's object tree. They are null
 * until setupUi has run.
 */
#pragma once

#include "views/lineplot/lineplot.h"

#include "views/lineplot/legendgroupform.h"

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
class LinePlotForm : public LegendGroupForm
{
public:
    QWidget *centralwidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QSpacerItem *verticalSpacer_2 = nullptr;
    QDockWidget *dw_Legend = nullptr;
    QWidget *dockWidgetContents = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QDockWidget *dw_Sources = nullptr;
    QWidget *dockWidgetContents_4 = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    // Setup gives this box a place in the Sources dock but no layout or children.
    QGroupBox *groupBox_2 = nullptr;

    // The parameter hides the class of the same name, so inside the body LinePlot is the window
    // pointer and the class has to be written ::LinePlot. Call this once per window, since another
    // run would build a second set of widgets and overwrite the pointers.
    void setupUi(::LinePlot *LinePlot)
    {
        // A name the caller has already given the window is kept.
        if (LinePlot->objectName().isEmpty())
            LinePlot->setObjectName(QString::fromUtf8("LinePlot"));
        LinePlot->resize(1114, 632);
        centralwidget = new QWidget(LinePlot);
        centralwidget->setObjectName(QString::fromUtf8("centralwidget"));
        horizontalLayout = new QHBoxLayout(centralwidget);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        // No left margin, so the area starts right at the docks; -1 leaves the other three margins
        // to the style.
        horizontalLayout->setContentsMargins(0, -1, -1, -1);
        verticalLayout_3 = new QVBoxLayout();
        verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
        verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_3->addItem(verticalSpacer_2);
        horizontalLayout->addLayout(verticalLayout_3);
        LinePlot->setCentralWidget(centralwidget);

        dw_Legend = new QDockWidget(LinePlot);
        dw_Legend->setObjectName(QString::fromUtf8("dw_Legend"));
        dw_Legend->setMinimumSize(QSize(330, 227));
        // The width can vary only between 330 and 350 pixels, while the height is practically
        // unbounded.
        dw_Legend->setMaximumSize(QSize(350, 524287));
        // DockWidgetClosable is left out, so the dock can be moved or floated but has no close
        // button.
        dw_Legend->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
        dw_Legend->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        // Created without a parent; setWidget below hands it to the dock. Its layout has to be in
        // place before that call, or the contents may not show.
        dockWidgetContents = new QWidget();
        dockWidgetContents->setObjectName(QString::fromUtf8("dockWidgetContents"));
        verticalLayout = new QVBoxLayout(dockWidgetContents);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        // This has to come before the next statement and before retranslateUi, which use groupBox,
        // btn_Show and btn_Hide.
        setupLegendGroup(dockWidgetContents, 310, QRect(0, 0, 286, 177));
        // The legend takes the dock's whole height and scrolls beyond it.
        verticalLayout->addWidget(groupBox, 1);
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
        // Added to the same area after the legend dock, so it starts out below it.
        LinePlot->addDockWidget(Qt::LeftDockWidgetArea, dw_Sources);

        retranslateUi(LinePlot);
        QObject::connect(btn_Hide, &QPushButton::clicked, LinePlot, &::LinePlot::conditionsHide);
        QObject::connect(btn_Show, &QPushButton::clicked, LinePlot, &::LinePlot::conditionsShow);

        // Connects only slots named on_object_signal. LinePlot declares none, which is why the two
        // buttons are connected by hand above.
        QMetaObject::connectSlotsByName(LinePlot);
    }

    // Can be called again after a language change, but it also puts the window title back to
    // "MainWindow", so a title set by the window must then be set anew.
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

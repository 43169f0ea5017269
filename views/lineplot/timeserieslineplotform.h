/*
 * Lays out the time-series window as one row whose first column holds the legend group above a
 * spacer. The window later appends its chart view to horizontalLayout, so the chart stands to the
 * right of that column. setupUi must run before the pointers or retranslateUi are used.
 */
#pragma once

#include "views/lineplot/legendgroupform.h"

#include <QCoreApplication>
#include <QtWidgets/QComboBox>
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

// The time-series plot window's form, built as a UI compiler would.
class TimeseriesLineplotForm : public LegendGroupForm
{
public:
    QWidget *centralwidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QSpacerItem *verticalSpacer = nullptr;

    // Needs only a QMainWindow, so the form does not depend on the window class that uses it. The
    // buttons get no explicit connection here.
    void setupUi(QMainWindow *TimeseriesLineplot)
    {
        if (TimeseriesLineplot->objectName().isEmpty())
            TimeseriesLineplot->setObjectName(QString::fromUtf8("TimeseriesLineplot"));
        TimeseriesLineplot->resize(800, 600);
        centralwidget = new QWidget(TimeseriesLineplot);
        centralwidget->setObjectName(QString::fromUtf8("centralwidget"));
        horizontalLayout = new QHBoxLayout(centralwidget);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        verticalLayout_3 = new QVBoxLayout();
        verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
        // Comes first because it supplies the groupBox added to the column next.
        setupLegendGroup(centralwidget, 300, QRect(0, 0, 276, 207));
        verticalLayout_3->addWidget(groupBox);
        // Takes the spare height below the legend and keeps the column in place when the window
        // hides the group box.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_3->addItem(verticalSpacer);
        horizontalLayout->addLayout(verticalLayout_3);
        TimeseriesLineplot->setCentralWidget(centralwidget);

        retranslateUi(TimeseriesLineplot);

        QMetaObject::connectSlotsByName(TimeseriesLineplot);
    }

    // Sets the placeholder title "MainWindow" each time it runs; a caller that wants its own title
    // sets it afterwards.
    void retranslateUi(QMainWindow *TimeseriesLineplot)
    {
        TimeseriesLineplot->setWindowTitle(QCoreApplication::translate("TimeseriesLineplot", "MainWindow", nullptr));
        groupBox->setTitle(QCoreApplication::translate("TimeseriesLineplot", "Legend", nullptr));
        btn_Show->setText(QCoreApplication::translate("TimeseriesLineplot", "Show", nullptr));
        btn_Hide->setText(QCoreApplication::translate("TimeseriesLineplot", "Hide", nullptr));
    }
};

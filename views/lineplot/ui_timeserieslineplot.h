/*
 * Builds the time-series window's widgets: a row whose first column holds the legend box above a
 * spacer, with the rest of the row free for a chart. The legend box stacks a condition row, a
 * separator and a scroll area around an empty grid. setupUi creates and nests them, then calls
 * retranslateUi for the texts, so the pointers are valid only after it has run. The window's
 * object tree owns the widgets, and the class keeps plain pointers to them.
 */
#pragma once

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
class Ui_TimeseriesLineplot
{
public:
    QWidget *centralwidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QGroupBox *groupBox = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QComboBox *cbox_Conditions = nullptr;
    QPushButton *btn_Show = nullptr;
    QPushButton *btn_Hide = nullptr;
    // A horizontal rule between the buttons and the entries; the plotted line is not held here.
    QFrame *line = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    // Stays empty during setup; entries are for the using code to add.
    QGridLayout *gridLayoutAll = nullptr;
    QSpacerItem *verticalSpacer = nullptr;

    // Works on a plain QMainWindow, so no particular window class is needed. Run it once per
    // window, as each run creates a new set of widgets.
    void setupUi(QMainWindow *TimeseriesLineplot)
    {
        // Sets a default object name only, leaving one chosen by the caller untouched.
        if (TimeseriesLineplot->objectName().isEmpty())
            TimeseriesLineplot->setObjectName(QString::fromUtf8("TimeseriesLineplot"));
        TimeseriesLineplot->resize(800, 600);
        centralwidget = new QWidget(TimeseriesLineplot);
        centralwidget->setObjectName(QString::fromUtf8("centralwidget"));
        horizontalLayout = new QHBoxLayout(centralwidget);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        // Has no parent yet; horizontalLayout adopts it through addLayout further down.
        verticalLayout_3 = new QVBoxLayout();
        verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
        groupBox = new QGroupBox(centralwidget);
        groupBox->setObjectName(QString::fromUtf8("groupBox"));
        // The box does not grow wider than its size hint, which leaves the extra width to whatever
        // else is in the row.
        QSizePolicy sizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        sizePolicy.setHorizontalStretch(0);
        sizePolicy.setVerticalStretch(0);
        // Copies the height-for-width flag, which the new policy would otherwise turn off.
        sizePolicy.setHeightForWidth(groupBox->sizePolicy().hasHeightForWidth());
        groupBox->setSizePolicy(sizePolicy);
        groupBox->setMinimumSize(QSize(250, 0));
        groupBox->setMaximumSize(QSize(300, 16777215));
        verticalLayout_2 = new QVBoxLayout(groupBox);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        // Lets the layout set the box's minimum and maximum size from its contents on each
        // activation, in place of the 250 and 300 pixel widths above.
        verticalLayout_2->setSizeConstraint(QLayout::SetMinAndMaxSize);
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        cbox_Conditions = new QComboBox(groupBox);
        cbox_Conditions->setObjectName(QString::fromUtf8("cbox_Conditions"));
        cbox_Conditions->setMinimumSize(QSize(150, 0));
        horizontalLayout_3->addWidget(cbox_Conditions);
        btn_Show = new QPushButton(groupBox);
        btn_Show->setObjectName(QString::fromUtf8("btn_Show"));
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
        // The scroll area asks for at least its hinted height and takes more when there is any, so
        // the entries get the room the row above does not use.
        QSizePolicy sizePolicy1(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
        sizePolicy1.setHorizontalStretch(0);
        sizePolicy1.setVerticalStretch(0);
        sizePolicy1.setHeightForWidth(scrollArea->sizePolicy().hasHeightForWidth());
        scrollArea->setSizePolicy(sizePolicy1);
        scrollArea->setFrameShape(QFrame::NoFrame);
        // Makes the contents follow the viewport's size; the 276 by 207 geometry below holds only
        // until the first layout pass.
        scrollArea->setWidgetResizable(true);
        scrollAreaWidgetContents = new QWidget();
        scrollAreaWidgetContents->setObjectName(QString::fromUtf8("scrollAreaWidgetContents"));
        scrollAreaWidgetContents->setGeometry(QRect(0, 0, 276, 207));
        horizontalLayout_2 = new QHBoxLayout(scrollAreaWidgetContents);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        gridLayoutAll = new QGridLayout();
        gridLayoutAll->setObjectName(QString::fromUtf8("gridLayoutAll"));
        horizontalLayout_2->addLayout(gridLayoutAll);
        // Passes ownership of the contents to the scroll area, once their layout exists.
        scrollArea->setWidget(scrollAreaWidgetContents);
        verticalLayout_2->addWidget(scrollArea);
        verticalLayout_3->addWidget(groupBox);
        // Absorbs the height left over in the column, so the legend box stays at the top.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_3->addItem(verticalSpacer);
        horizontalLayout->addLayout(verticalLayout_3);
        TimeseriesLineplot->setCentralWidget(centralwidget);

        retranslateUi(TimeseriesLineplot);

        // Connects slots of the window named on_object_signal, if it has any. It relies on the
        // object names set above, so renaming an object can silently drop such a connection.
        QMetaObject::connectSlotsByName(TimeseriesLineplot);
    }

    // Needs the widgets from setupUi. Besides the legend texts it resets the window title to
    // "MainWindow", so a caller's own title has to be set after it.
    void retranslateUi(QMainWindow *TimeseriesLineplot)
    {
        TimeseriesLineplot->setWindowTitle(QCoreApplication::translate("TimeseriesLineplot", "MainWindow", nullptr));
        groupBox->setTitle(QCoreApplication::translate("TimeseriesLineplot", "Legend", nullptr));
        btn_Show->setText(QCoreApplication::translate("TimeseriesLineplot", "Show", nullptr));
        btn_Hide->setText(QCoreApplication::translate("TimeseriesLineplot", "Hide", nullptr));
    }
};

namespace Ui {
// An empty subclass that gives the form its name in the Ui namespace.
class TimeseriesLineplot : public Ui_TimeseriesLineplot
{
};
} // namespace Ui

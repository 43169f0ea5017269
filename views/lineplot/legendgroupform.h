/*
 * Builds the legend group of a plot window in code: a row of controls, a dividing line, and a
 * scroll area whose grid is left empty for the window to fill. A derived form has to call
 * setupLegendGroup first, as the pointers are null until then. Qt's parent chain owns the widgets
 * and layouts, so the class deletes nothing.
 */
#pragma once

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// The legend group both plot windows share: the condition selector with its
// Show and Hide buttons above a scrollable grid of line entries.
class LegendGroupForm
{
public:
    // These pointers are public so that a window can reach the controls directly. They are valid
    // only while the parent given to setupLegendGroup lives.
    QGroupBox *groupBox = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QComboBox *cbox_Conditions = nullptr;
    QPushButton *btn_Show = nullptr;
    QPushButton *btn_Hide = nullptr;
    QFrame *line = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QGridLayout *gridLayoutAll = nullptr;

protected:
    // The group is added to no layout here and its buttons get no text; both are left to the
    // caller.
    void setupLegendGroup(QWidget *parent, int maximumWidth, const QRect &contentsGeometry)
    {
        groupBox = new QGroupBox(parent);
        groupBox->setObjectName(QString::fromUtf8("groupBox"));
        // Across, the group takes no more than its size hint; downwards, it takes whatever height
        // is free.
        QSizePolicy sizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
        sizePolicy.setHorizontalStretch(0);
        sizePolicy.setVerticalStretch(0);
        sizePolicy.setHeightForWidth(groupBox->sizePolicy().hasHeightForWidth());
        groupBox->setSizePolicy(sizePolicy);
        groupBox->setMinimumSize(QSize(250, 0));
        groupBox->setMaximumSize(QSize(maximumWidth, 16777215));
        verticalLayout_2 = new QVBoxLayout(groupBox);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        verticalLayout_2->setSizeConstraint(QLayout::SetMinAndMaxSize);
        // Created without a parent, since addLayout below hands it to verticalLayout_2.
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
        QSizePolicy sizePolicy1(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
        sizePolicy1.setHorizontalStretch(0);
        sizePolicy1.setVerticalStretch(0);
        sizePolicy1.setHeightForWidth(scrollArea->sizePolicy().hasHeightForWidth());
        scrollArea->setSizePolicy(sizePolicy1);
        scrollArea->setFrameShape(QFrame::NoFrame);
        // The scroll area resizes its contents to fit, so the geometry set below is only a
        // starting size.
        scrollArea->setWidgetResizable(true);
        // It has no parent yet: setWidget takes ownership at the end. The layout is put in place
        // before that call, as QScrollArea requires for the contents to be shown.
        scrollAreaWidgetContents = new QWidget();
        scrollAreaWidgetContents->setObjectName(QString::fromUtf8("scrollAreaWidgetContents"));
        scrollAreaWidgetContents->setGeometry(contentsGeometry);
        horizontalLayout_2 = new QHBoxLayout(scrollAreaWidgetContents);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        // The grid is nested in horizontalLayout_2 instead of being the widget's own layout,
        // because the alignment below applies to an item within a layout.
        gridLayoutAll = new QGridLayout();
        gridLayoutAll->setObjectName(QString::fromUtf8("gridLayoutAll"));
        horizontalLayout_2->addLayout(gridLayoutAll);
        // Entries stay packed at the top of a legend taller than they are.
        horizontalLayout_2->setAlignment(gridLayoutAll, Qt::AlignTop);
        scrollArea->setWidget(scrollAreaWidgetContents);
        verticalLayout_2->addWidget(scrollArea);
    }
};

#include "results/metadatatab.h"

#include "data/subject.h"
#include "engine/connectivityobject.h"
#include "results/formparts.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

using formparts::named;
using formparts::boldLabel;
using formparts::verticalSpacer;

MetadataTab::MetadataTab(ConnectivityObject *result, QWidget *parent)
    : QWidget(parent)
{
    setupUi();
    retranslateUi();
    // The PRT label stays empty, as it always was.
    if (const Subject *subject = result ? result->subject() : nullptr) {
        lbl_VOI_filename->setText(subject->voiPath());
        lbl_VTC_filename->setText(subject->vtcPath());
    }
}

void MetadataTab::setupUi()
{
    setObjectName(QStringLiteral("tab_Metadata"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_Metadata"));
    groupBox_6 = named<QGroupBox>(this, "groupBox_6");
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
}

void MetadataTab::retranslateUi()
{
    groupBox_6->setTitle(QString());
    label_13->setText(formparts::tr("VTC file"));
    label_17->setText(formparts::tr("VOI file"));
    label_23->setText(formparts::tr("PRT file"));
}

/*
 * Builds the form for window length, step and taper, with a line below it that tells how many
 * windows fit the run. Both spin boxes feed updateCount, which rewrites that line and switches OK
 * on or off; the taper has no part in the count. The accessors read the widgets directly, so the
 * caller gets the values as last set, also after a cancel.
 */
#include "dialog/dynamicwindowdialog.h"

#include "core/validation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

DynamicWindowDialog::DynamicWindowDialog(int window, int step, bool hamming, int volumes, QWidget *parent)
    : QDialog(parent)
    , runVolumes(volumes)
{
    setObjectName(QStringLiteral("DynamicWindowDialog"));
    setWindowTitle(tr("Dynamic connectivity"));

    windowBox = new QSpinBox(this);
    windowBox->setObjectName(QStringLiteral("spin_WindowLength"));
    // Range before value: a new QSpinBox ends at 99 and would cut a longer window down to that.
    windowBox->setRange(core::limits::FewestWindowVolumes, core::limits::MostWindowVolumes);
    windowBox->setValue(window);
    windowBox->setSuffix(tr(" volumes"));

    stepBox = new QSpinBox(this);
    stepBox->setObjectName(QStringLiteral("spin_WindowStep"));
    stepBox->setRange(core::limits::FewestWindowStep, core::limits::MostWindowVolumes);
    stepBox->setValue(step);
    stepBox->setSuffix(tr(" volumes"));

    taperBox = new QComboBox(this);
    taperBox->setObjectName(QStringLiteral("cbox_WindowTaper"));
    taperBox->addItem(tr("Rectangular"));
    taperBox->addItem(tr("Hamming (weighted correlation)"));
    // hamming() tells the taper by index 1, so the order of the two items matters.
    taperBox->setCurrentIndex(hamming ? 1 : 0);

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("lbl_WindowCount"));

    auto *form = new QFormLayout;
    form->addRow(tr("Window length:"), windowBox);
    form->addRow(tr("Step:"), stepBox);
    form->addRow(tr("Taper:"), taperBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    okButton = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(countLabel);
    layout->addWidget(buttons);

    connect(windowBox, qOverload<int>(&QSpinBox::valueChanged), this, &DynamicWindowDialog::updateCount);
    connect(stepBox, qOverload<int>(&QSpinBox::valueChanged), this, &DynamicWindowDialog::updateCount);
    // The values were set before the connections were made, so the first count needs a call of its
    // own.
    updateCount();
}

int DynamicWindowDialog::window() const
{
    return windowBox->value();
}

int DynamicWindowDialog::step() const
{
    return stepBox->value();
}

bool DynamicWindowDialog::hamming() const
{
    return taperBox->currentIndex() == 1;
}

void DynamicWindowDialog::updateCount()
{
    // With the run's length unknown nothing can be counted, and OK stays available.
    if (runVolumes <= 0) {
        countLabel->setText(tr("One matrix per window."));
        okButton->setEnabled(true);
        return;
    }
    // Only whole windows count: 200 volumes, length 30 and step 5 give 170 / 5 + 1 = 35. The
    // comparison is needed because integer division rounds towards zero: 29 volumes would give -1
    // / 5 + 1 = 1 instead of 0.
    const int windows = runVolumes >= window() ? (runVolumes - window()) / step() + 1 : 0;
    if (windows == 0) {
        countLabel->setText(tr("The run has %1 volumes: no window of %2 volumes fits.").arg(runVolumes).arg(window()));
    } else {
        countLabel->setText(tr("%n window(s) over the run's %1 volumes.", nullptr, windows).arg(runVolumes));
    }
    okButton->setEnabled(windows > 0);
}

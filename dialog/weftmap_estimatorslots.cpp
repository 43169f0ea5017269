#include "dialog/weftmap.h"

#include "core/choices.h"
#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/dynamicwindowdialog.h"
#include "dialog/weftmapform.h"
#include "plugin/prompts/prompts.h"

// The dialog's estimator controls: the measures beyond correlation, the
// shrinkage and Fisher z options and static or dynamic (sliding-window)
// connectivity, kept per subject profile like the other choices.

void Weftmap::click_MeasureCovariance()
{
    profile().choice().measure = core::Measure::Covariance;
    showEstimatorChoices(profile());
}

void Weftmap::click_MeasureTangent()
{
    profile().choice().measure = core::Measure::Tangent;
    showEstimatorChoices(profile());
}

void Weftmap::click_LedoitWolf(bool state)
{
    profile().choice().ledoitWolf = state;
}

void Weftmap::click_FisherZ(bool state)
{
    profile().choice().fisherZ = state;
}

void Weftmap::click_Static()
{
    profile().setDynamic(false);
    showEstimatorChoices(profile());
}

void Weftmap::click_Dynamic()
{
    profile().setDynamic(true);
    showEstimatorChoices(profile());
}

void Weftmap::configureDynamic()
{
    Subject &s = profile();
    const core::SlidingWindows current = s.choice().windows;
    const int volumes = s.timeSeries().isEmpty() ? 0 : int(s.timeSeries().first().cols());
    DynamicWindowDialog dialog(current.length, current.step, current.taper == estimators::Taper::Hamming, volumes,
                               this);
    if (prompts::exec(dialog) != QDialog::Accepted)
        return;
    core::SlidingWindows chosen;
    chosen.length = dialog.window();
    chosen.step = dialog.step();
    chosen.taper = dialog.hamming() ? estimators::Taper::Hamming : estimators::Taper::None;
    s.choice().windows = chosen;
    s.setDynamic(true);
    showEstimatorChoices(s);
}

void Weftmap::showEstimatorChoices(const Subject &s)
{
    const core::AnalysisChoice &choice = s.choice();
    switch (choice.measure) {
    case core::Measure::Correlation:
        ui->rbtn_Correlation->setChecked(true);
        break;
    case core::Measure::PartialCorrelation:
        ui->rbtn_PartialCorrelation->setChecked(true);
        break;
    case core::Measure::Covariance:
        ui->rbtn_Covariance->setChecked(true);
        break;
    case core::Measure::Tangent:
        ui->rbtn_Tangent->setChecked(true);
        break;
    }
    ui->chkBox_FisherZ->setEnabled(core::measureTakesFisherZ(choice.measure));
    ui->chkBox_LedoitWolf->setChecked(choice.ledoitWolf);
    ui->chkBox_FisherZ->setChecked(choice.fisherZ);
    (s.dynamic() ? ui->rdBtn_Dynamic : ui->rdBtn_Static)->setChecked(true);
    const core::SlidingWindows &w = choice.windows;
    ui->btn_ConfigureDynamic->setToolTip(
        tr("Windows of %1 volumes every %2 volumes, %3")
            .arg(w.length)
            .arg(w.step)
            .arg(w.taper == estimators::Taper::Hamming ? tr("Hamming-tapered") : tr("rectangular")));
}

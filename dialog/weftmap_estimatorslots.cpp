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
    profile().setMeasure(core::measureCode(core::Measure::Covariance));
    showEstimatorChoices(profile());
}

void Weftmap::click_MeasureTangent()
{
    profile().setMeasure(core::measureCode(core::Measure::Tangent));
    showEstimatorChoices(profile());
}

void Weftmap::click_LedoitWolf(bool state)
{
    profile().setLedoitWolf(state);
}

void Weftmap::click_FisherZ(bool state)
{
    profile().setFisherZ(state);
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
    const core::SlidingWindows current = s.windows();
    const int volumes = s.timeSeries().isEmpty() ? 0 : int(s.timeSeries().first().cols());
    DynamicWindowDialog dialog(current.length, current.step, current.taper == estimators::Taper::Hamming, volumes,
                               this);
    if (prompts::exec(dialog) != QDialog::Accepted)
        return;
    core::SlidingWindows chosen;
    chosen.length = dialog.window();
    chosen.step = dialog.step();
    chosen.taper = dialog.hamming() ? estimators::Taper::Hamming : estimators::Taper::None;
    s.setWindows(chosen);
    s.setDynamic(true);
    showEstimatorChoices(s);
}

void Weftmap::showEstimatorChoices(const Subject &s)
{
    if (const std::optional<core::Measure> measure = core::measureFromCode(s.measure())) {
        switch (*measure) {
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
        ui->chkBox_FisherZ->setEnabled(core::measureTakesFisherZ(*measure));
    }
    ui->chkBox_LedoitWolf->setChecked(s.ledoitWolf());
    ui->chkBox_FisherZ->setChecked(s.fisherZ());
    (s.dynamic() ? ui->rdBtn_Dynamic : ui->rdBtn_Static)->setChecked(true);
    const core::SlidingWindows &w = s.windows();
    ui->btn_ConfigureDynamic->setToolTip(
        tr("Windows of %1 volumes every %2 volumes, %3")
            .arg(w.length)
            .arg(w.step)
            .arg(w.taper == estimators::Taper::Hamming ? tr("Hamming-tapered") : tr("rectangular")));
}

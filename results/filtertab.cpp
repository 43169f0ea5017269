/*
 * Shows a result's connection filter in two checkable groups and writes the user's changes back.
 * The result owns the filter and the tab keeps no copy: loadFilterControls carries it into the
 * controls with their signals blocked, and applyControls builds a new one from the controls and
 * hands it over. updateSummary then counts the connections before and after filtering. Neither of
 * the other two calls it, so the caller has to do so once the filter has changed.
 */
#include "results/filtertab.h"

#include "core/connectionfilter.h"
#include "engine/connectivityobject.h"
#include "results/formparts.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using formparts::named;
using formparts::infoLabel;
using formparts::horizontalSpacer;
using formparts::verticalSpacer;
using formparts::InfoStyleReordered;

// A null result is allowed: loading and applying then do nothing, and the summary works on an
// empty selection.
FilterTab::FilterTab(ConnectivityObject *result, QWidget *parent)
    : QWidget(parent)
    , resultObject(result)
{
    setupUi();
    retranslateUi();
}

void FilterTab::setupUi()
{
    setObjectName(QStringLiteral("tab_Filter"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_Filter"));

    label = infoLabel(this, "label", InfoStyleReordered);
    layout->addWidget(label);

    groupBox = named<QGroupBox>(this, "groupBox");
    // The check box in the group's title is the switch for this part of the filter. Unchecking it
    // greys out the spin boxes but keeps their values, which applyControls still reads.
    groupBox->setCheckable(true);
    groupBox->setChecked(false);
    auto *range = new QGridLayout(groupBox);
    range->setObjectName(QStringLiteral("gridLayout_Range"));
    label_2 = named<QLabel>(groupBox, "label_2");
    range->addWidget(label_2, 0, 0);
    range->addItem(horizontalSpacer(), 0, 1);
    sBox_FilterRange_LowBound = named<QDoubleSpinBox>(groupBox, "sBox_FilterRange_LowBound");
    sBox_FilterRange_LowBound->setDecimals(2);
    // Ends at 0.99, one step of the second decimal below the highest upper bound.
    sBox_FilterRange_LowBound->setRange(0.0, 0.99);
    sBox_FilterRange_LowBound->setSingleStep(0.1);
    sBox_FilterRange_LowBound->setValue(0.0);
    // A value typed takes effect once typed: each key would otherwise set the
    // filter and have the box rewrite the text under the cursor ("0" to "0.00").
    sBox_FilterRange_LowBound->setKeyboardTracking(false);
    range->addWidget(sBox_FilterRange_LowBound, 0, 2);
    range->addItem(horizontalSpacer(), 0, 3);
    label_3 = named<QLabel>(groupBox, "label_3");
    range->addWidget(label_3, 1, 0);
    range->addItem(horizontalSpacer(), 1, 1);
    sBox_FilterRange_UpperBound = named<QDoubleSpinBox>(groupBox, "sBox_FilterRange_UpperBound");
    sBox_FilterRange_UpperBound->setDecimals(2);
    sBox_FilterRange_UpperBound->setRange(0.0, 1.0);
    sBox_FilterRange_UpperBound->setSingleStep(0.1);
    sBox_FilterRange_UpperBound->setValue(1.0);
    sBox_FilterRange_UpperBound->setKeyboardTracking(false);
    range->addWidget(sBox_FilterRange_UpperBound, 1, 2);
    range->addItem(horizontalSpacer(), 1, 3);
    layout->addWidget(groupBox);

    label_4 = infoLabel(this, "label_4", InfoStyleReordered);
    layout->addWidget(label_4);

    groupBox_2 = named<QGroupBox>(this, "groupBox_2");
    groupBox_2->setCheckable(true);
    groupBox_2->setChecked(false);
    auto *percentage = new QGridLayout(groupBox_2);
    percentage->setObjectName(QStringLiteral("gridLayout_Percentage"));
    percentage->addItem(horizontalSpacer(), 0, 0);
    sBox_FilterPerc_Perc = named<QSpinBox>(groupBox_2, "sBox_FilterPerc_Perc");
    // Set before the value, because a spin box clamps its value to the range it has at that time.
    // Zero percent cannot be entered.
    sBox_FilterPerc_Perc->setRange(1, 100);
    sBox_FilterPerc_Perc->setSingleStep(5);
    sBox_FilterPerc_Perc->setValue(85);
    sBox_FilterPerc_Perc->setKeyboardTracking(false);
    percentage->addWidget(sBox_FilterPerc_Perc, 0, 1);
    label_5 = named<QLabel>(groupBox_2, "label_5");
    percentage->addWidget(label_5, 0, 2);
    percentage->addItem(horizontalSpacer(), 0, 3);
    layout->addWidget(groupBox_2);
    lbl_FilterSummary = named<QLabel>(this, "lbl_FilterSummary");
    lbl_FilterSummary->setWordWrap(true);
    layout->addWidget(lbl_FilterSummary);
    layout->addItem(verticalSpacer());
}

void FilterTab::retranslateUi()
{
    label->setText(formparts::tr("<html><head/><body><p><span style=\" font-size:9pt;\">Filter out the "
                      "connections given the arbitrary boundaries.</span></p></body></html>"));
    groupBox->setTitle(formparts::tr("W&ithin Range"));
    label_2->setText(formparts::tr("Low boundary"));
    label_3->setText(formparts::tr("Upper boundary"));
    label_4->setText(formparts::tr("<html><head/><body><p><span style=\" font-size:9pt;\">Filter in only the "
                        "% of the strongest connections.</span></p></body></html>"));
    groupBox_2->setTitle(formparts::tr("Percen&tage"));
    // Only part of the display; value() still returns the bare number.
    sBox_FilterPerc_Perc->setSuffix(formparts::tr("%"));
    label_5->setText(formparts::tr("of strongest connections"));
}

void FilterTab::loadFilterControls()
{
    if (!resultObject)
        return;
    const core::ConnectionFilter filter = resultObject->selection().filter();
    // Without the blockers, each setter below could signal a change while the controls are half
    // loaded, and a slot that applies them would store the new range with the old percentage. They
    // last until the function returns. The group boxes still enable or grey out their contents, as
    // that does not depend on the signal.
    const QSignalBlocker range(groupBox), percentage(groupBox_2), low(sBox_FilterRange_LowBound),
        upper(sBox_FilterRange_UpperBound), percent(sBox_FilterPerc_Perc);
    groupBox->setChecked(filter.withinRange);
    // A box that shows the value already keeps its text as the user left it.
    if (sBox_FilterRange_LowBound->value() != filter.lowBound)
        sBox_FilterRange_LowBound->setValue(filter.lowBound);
    if (sBox_FilterRange_UpperBound->value() != filter.upperBound)
        sBox_FilterRange_UpperBound->setValue(filter.upperBound);
    groupBox_2->setChecked(filter.strongest);
    if (sBox_FilterPerc_Perc->value() != filter.percent)
        sBox_FilterPerc_Perc->setValue(filter.percent);
}

// Replaces the whole filter rather than changing one field, so it serves for a change in any of
// the controls.
void FilterTab::applyControls()
{
    if (!resultObject)
        return;
    core::ConnectionFilter filter;
    filter.withinRange = groupBox->isChecked();
    // The bounds and the percentage are passed on even when their group is off. That way the
    // numbers survive the next loadFilterControls and are there again when the group is switched
    // on.
    filter.lowBound = sBox_FilterRange_LowBound->value();
    filter.upperBound = sBox_FilterRange_UpperBound->value();
    filter.strongest = groupBox_2->isChecked();
    filter.percent = sBox_FilterPerc_Perc->value();
    resultObject->setFilter(filter);
}

void FilterTab::updateSummary()
{
    // Declared outside the expression below because the reference may be bound to it and needs it
    // until the end of the function.
    const core::ResultSelection empty;
    const core::ResultSelection &selection = resultObject ? resultObject->selection() : empty;
    if (!selection.isFiltered()) {
        lbl_FilterSummary->setText(formparts::tr("No filter is on: the views and features use every connection."));
        return;
    }
    // -1 means that no matrix has been counted yet; zero would not do, since a filter can really
    // keep no connection.
    int fewest = -1, most = -1, all = 0;
    // The total is the largest count among the full matrices: with 40 and 38 connections the text
    // says "of 40".
    for (const Eigen::MatrixXf &m : selection.matrices())
        all = std::max(all, core::connectionCount(m));
    for (const Eigen::MatrixXf &m : selection.filteredMatrices()) {
        const int kept = core::connectionCount(m);
        // The first matrix sets the minimum and later ones can only lower it. Counts of 12, 9 and
        // 15 end as fewest 9 and most 15, shown as "9 to 15".
        fewest = fewest < 0 ? kept : std::min(fewest, kept);
        most = std::max(most, kept);
    }
    // Equal counts give one number instead of a range such as "12 to 12".
    const QString kept = fewest == most ? QString::number(most) : formparts::tr("%1 to %2").arg(fewest).arg(most);
    lbl_FilterSummary->setText(
        selection.matrices().size() > 1
            ? formparts::tr("The filter keeps %1 of %2 connections in each interval's matrix.").arg(kept).arg(all)
            : formparts::tr("The filter keeps %1 of %2 connections.").arg(kept).arg(all));
}

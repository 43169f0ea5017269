/*
 * Builds a form of read-only labels and fills it from a result and its subject. The constructor
 * creates the widgets, sets the fixed captions, then writes how the result was made and which
 * filter is in force. The origin part is written only at construction, while showSelection() is
 * public so that its one line can be refreshed when the filter or nodes change. Both parts read
 * the result through the pointer kept in resultObject, which may be null.
 */
#include "results/metadatatab.h"

#include "data/subject.h"
#include "engine/connectivityobject.h"
#include "results/formparts.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

using formparts::named;
using formparts::boldLabel;
using formparts::verticalSpacer;

namespace {

// A value outside the listed cases gives an empty text. With no default label, compilers that
// check enum switches can point out a measure added later.
QString measureText(core::Measure measure)
{
    switch (measure) {
    case core::Measure::Correlation:
        return formparts::tr("correlation");
    case core::Measure::PartialCorrelation:
        return formparts::tr("partial correlation");
    case core::Measure::Covariance:
        return formparts::tr("covariance");
    case core::Measure::Tangent:
        return formparts::tr("tangent");
    }
    return QString();
}

QString valuesText(core::MatrixValues values)
{
    switch (values) {
    case core::MatrixValues::Absolute:
        return formparts::tr("absolute");
    case core::MatrixValues::Positive:
        return formparts::tr("positive");
    case core::MatrixValues::Negative:
        return formparts::tr("negative");
    }
    return QString();
}

// The text can be selected with the mouse, so a path can be copied, and it wraps so that a long
// one does not force the tab wide.
QLabel *valueLabel(QWidget *parent, const char *name)
{
    QLabel *label = named<QLabel>(parent, name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

MetadataTab::MetadataTab(ConnectivityObject *result, QWidget *parent)
    : QWidget(parent)
    , resultObject(result)
{
    // setupUi() comes first because the other three write through the label pointers it sets.
    setupUi();
    retranslateUi();
    showOrigin();
    showSelection();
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
    lbl_VTC_filename = valueLabel(groupBox_6, "lbl_VTC_filename");
    box->addWidget(lbl_VTC_filename);
    label_17 = boldLabel(groupBox_6, "label_17");
    box->addWidget(label_17);
    lbl_VOI_filename = valueLabel(groupBox_6, "lbl_VOI_filename");
    box->addWidget(lbl_VOI_filename);
    label_23 = boldLabel(groupBox_6, "label_23");
    box->addWidget(label_23);
    lbl_PRT_filename = valueLabel(groupBox_6, "lbl_PRT_filename");
    box->addWidget(lbl_PRT_filename);
    layout->addWidget(groupBox_6);

    groupBox_Analysis = named<QGroupBox>(this, "groupBox_Analysis");
    auto *form = new QFormLayout(groupBox_Analysis);
    form->setObjectName(QStringLiteral("formLayout_Analysis"));
    // The first parameter is a reference to the member pointer, so one call creates the label,
    // stores it in its field and adds the captioned row.
    const auto row = [&](QLabel *&value, const char *name, const char *title) {
        value = valueLabel(groupBox_Analysis, name);
        form->addRow(formparts::tr(title), value);
    };
    row(lbl_Measure, "lbl_Measure", "Measure");
    row(lbl_Values, "lbl_Values", "Matrix values");
    row(lbl_Tree, "lbl_Tree", "Tree");
    row(lbl_Segments, "lbl_Segments", "Matrices");
    row(lbl_Seeds, "lbl_Seeds", "Seeds");
    row(lbl_Filter, "lbl_Filter", "Filter and nodes");
    layout->addWidget(groupBox_Analysis);
    layout->addItem(verticalSpacer());
}

void MetadataTab::retranslateUi()
{
    groupBox_6->setTitle(QString());
    label_13->setText(formparts::tr("VTC file"));
    label_17->setText(formparts::tr("VOI file"));
    label_23->setText(formparts::tr("PRT file"));
    groupBox_Analysis->setTitle(formparts::tr("How the result was made"));
}

void MetadataTab::showOrigin()
{
    // Without a result or a subject the origin labels stay empty; the captions are still shown.
    const Subject *subject = resultObject ? resultObject->subject() : nullptr;
    if (!subject)
        return;
    lbl_VTC_filename->setText(QDir::toNativeSeparators(subject->vtcPath()));
    lbl_VOI_filename->setText(QDir::toNativeSeparators(subject->voiPath()));

    // The record of the computation; a result made without one (built by
    // hand, or read back) is described by its subject's profile.
    const ResultOrigin &origin = resultObject->origin();
    const core::AnalysisChoice choice = origin.known ? origin.choice : subject->choice();
    // Without a record, the subject's protocol file counts only if the subject was computed per
    // interval; otherwise the path stays empty and the label says that no protocol was used.
    QString protocol = origin.known ? origin.protocolFile : (usesProtocol(resultObject) ? subject->prtPath() : QString());
    const bool autoloaded = origin.known ? origin.protocolAutoloaded : subject->protocolFromVtc();
    if (protocol.isEmpty())
        lbl_PRT_filename->setText(formparts::tr("none: no protocol was used"));
    else
        lbl_PRT_filename->setText(QDir::toNativeSeparators(protocol) + QStringLiteral(" ")
                                  + (autoloaded ? formparts::tr("(autoloaded from the VTC)")
                                                : formparts::tr("(chosen)")));

    // Starts with the measure and appends the options that were on, giving for example
    // "correlation, Ledoit-Wolf shrinkage, Fisher z".
    QStringList measure{measureText(choice.measure)};
    if (choice.ledoitWolf)
        measure.append(formparts::tr("Ledoit-Wolf shrinkage"));
    if (choice.fisherZ)
        measure.append(formparts::tr("Fisher z"));
    lbl_Measure->setText(measure.join(QStringLiteral(", ")));
    lbl_Values->setText(valuesText(choice.values));
    // The tree is asked of the result itself, not of the recorded choice.
    lbl_Tree->setText(resultObject->hasMst() ? formparts::tr("maximum spanning tree of each matrix")
                                             : formparts::tr("none"));

    const int matrices = resultObject->selection().matrices().size();
    QString segments;
    switch (choice.scope) {
    case core::Scope::WholeRun:
        segments = formparts::tr("one for the whole run");
        break;
    case core::Scope::PerInterval:
        segments = formparts::tr("one per protocol interval (%1)").arg(matrices);
        break;
    // Each arg() fills the lowest-numbered marker left, so the order must be length, step, count.
    // Length 60, step 10 and 25 matrices read "one per sliding window of 60 volumes every 10
    // volumes (25)".
    case core::Scope::Windows:
        segments = formparts::tr("one per sliding window of %1 volumes every %2 volumes (%3)")
                       .arg(choice.windows.length)
                       .arg(choice.windows.step)
                       .arg(matrices);
        break;
    }
    // Whatever the profile says now, a per-interval result has one matrix per interval.
    if (!origin.known && usesProtocol(resultObject) && choice.scope == core::Scope::WholeRun)
        segments = formparts::tr("one per protocol interval (%1)").arg(matrices);
    // Counts the segments recorded as empty; with 2 of 8 the text gains "; 2 of 8 left empty
    // (NaN), ...", with none it stays as it is.
    const int empty = origin.emptySegments.size();
    if (empty > 0)
        segments += QStringLiteral("; ")
                    + formparts::tr("%1 of %2 left empty (NaN), as the measure refused them").arg(empty).arg(matrices);
    lbl_Segments->setText(segments);

    const QStringList labels = seedLabels(resultObject);
    // An atlas's names would fill the tab; the Nodes tab lists them all.
    constexpr int listed = 20;
    // mid() returns the whole list when it is shorter than the limit. 25 labels give 20 names and
    // "and 5 more"; exactly 20 give no suffix.
    QString names = labels.mid(0, listed).join(QStringLiteral(", "));
    if (labels.size() > listed)
        names += formparts::tr(" and %1 more").arg(labels.size() - listed);
    // A voxel region, marked by an index of 0 or more, is tested before the seed list, since the
    // labels are then counted as voxels and not listed. An empty seed list means that all regions
    // were used. value() gives an empty name if the index has no entry.
    if (choice.voxelRegion >= 0)
        lbl_Seeds->setText(formparts::tr("the %1 voxels of region %2")
                               .arg(labels.size())
                               .arg(subject->voiNames().value(choice.voxelRegion)));
    else if (choice.seeds.isEmpty())
        lbl_Seeds->setText(formparts::tr("all %1 regions: %2").arg(labels.size()).arg(names));
    else
        lbl_Seeds->setText(formparts::tr("%1 chosen: %2").arg(labels.size()).arg(names));
}

void MetadataTab::showSelection()
{
    const QString now = resultObject ? resultObject->selection().description() : QString();
    // An empty description, which is also what a missing result gives, is shown as no filter at
    // all.
    lbl_Filter->setText(now.isEmpty() ? formparts::tr("none: every connection of every node") : now);
}

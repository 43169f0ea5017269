/*
 * Keeps one computed result with its filter, spanning trees and origin, and opens its dialog
 * without knowing a widget class. prepareUI asks the registered factory for the dialog and watches
 * for its destruction, so that resultsDialog is either a live window or null. Of the free
 * functions, intervalsOf, seedLabels and resultCaption prefer what the computation recorded and
 * fall back to the subject's present state.
 */
#include "engine/connectivityobject.h"

#include "core/pipeline.h"
#include "data/subject.h"

#include <QMetaObject>

namespace {

// Borrowed, and shared by all results in the process; while it is null, prepareUI creates nothing.
const ResultsDialogFactory *registeredFactory = nullptr;

} // namespace

ConnectivityObject::ConnectivityObject(const QString &name, QObject *parent)
    : QObject(parent)
    , resultName(name)
{
}

ConnectivityObject::~ConnectivityObject()
{
    // The delete emits destroyed, whose slot then clears the pointer; the members still exist at
    // this point.
    delete resultsDialog; // a top-level window without parent; this object owns it
}

QString ConnectivityObject::name() const
{
    return resultName;
}

void ConnectivityObject::setSubject(std::shared_ptr<Subject> subject)
{
    subjectRecord = std::move(subject);
}

Subject *ConnectivityObject::subject() const
{
    return subjectRecord.get();
}

std::shared_ptr<Subject> ConnectivityObject::subjectHandle() const
{
    return subjectRecord;
}

void ConnectivityObject::setMatrices(const QVector<Eigen::MatrixXf> &matrices)
{
    // Starts a new selection: the former filter and node choice go with the old one, and
    // selectionChanged is not emitted.
    resultSelection = core::ResultSelection(matrices);
}

QVector<Eigen::MatrixXf> ConnectivityObject::matrices() const
{
    return resultSelection.matrices();
}

void ConnectivityObject::setFilter(const core::ConnectionFilter &filter)
{
    // The selection is updated before the signal, so slots already read the new filter; when it
    // returns false, no signal goes out.
    if (resultSelection.setFilter(filter))
        emit selectionChanged();
}

void ConnectivityObject::setIncludedNodes(const QVector<bool> &included)
{
    if (resultSelection.setIncludedNodes(included))
        emit selectionChanged();
}

void ConnectivityObject::buildMst()
{
    // Tests a flag rather than empty trees, since a result without matrices would otherwise look
    // unbuilt each time.
    if (treesBuilt)
        return;
    core::SpanningTrees trees = core::spanningTrees(resultSelection.matrices());
    treeMatrices = std::move(trees.weights);
    treeIntMatrices = std::move(trees.edges);
    treesBuilt = true;
}

void ConnectivityObject::setMstMatrices(const QVector<Eigen::MatrixXf> &weights, const QVector<Eigen::MatrixXi> &edges)
{
    treeMatrices = weights;
    treeIntMatrices = edges;
    // Makes buildMst a no-op, which would otherwise compute the trees again and replace these.
    treesBuilt = true;
}

bool ConnectivityObject::hasMst() const
{
    return treesBuilt;
}

QVector<Eigen::MatrixXf> ConnectivityObject::mstMatrices() const
{
    return treeMatrices;
}

QVector<Eigen::MatrixXi> ConnectivityObject::mstIntMatrices() const
{
    return treeIntMatrices;
}

QMap<int, QString> ConnectivityObject::conditionNames() const
{
    // Computed segments win over the protocol. Keys are first volumes, so windows starting at 1,
    // 11 and 21 give three entries in that order; of two segments with the same start, the later
    // name would remain.
    if (!computedSegments.isEmpty()) {
        QMap<int, QString> names;
        for (const core::Interval &segment : computedSegments.intervals())
            names.insert(segment.firstVolume, segment.conditionName);
        return names;
    }
    if (!subjectRecord)
        return {};
    return subjectRecord->protocol().startToName;
}

void ConnectivityObject::showUI()
{
    if (prepareUI())
        QMetaObject::invokeMethod(resultsDialog, "show");
}

QObject *ConnectivityObject::prepareUI()
{
    if (!resultsDialog && registeredFactory) {
        resultsDialog = registeredFactory->create(this);
        // The dialog is deleted when closed; without this link the next call would return a
        // dangling pointer and the destructor would delete it twice.
        connect(resultsDialog, &QObject::destroyed, this, &ConnectivityObject::connectivityObjectUIDestroyed);
    }
    return resultsDialog;
}

QObject *ConnectivityObject::ui() const
{
    return resultsDialog;
}

void ConnectivityObject::connectivityObjectUIDestroyed(QObject *)
{
    resultsDialog = nullptr;
}

void setResultsDialogFactory(const ResultsDialogFactory *factory)
{
    registeredFactory = factory;
}

ConnectivityObject *resultOfWindow(const QObject *object)
{
    // The cast gives null for an object that does not implement the interface, so any QObject may
    // be passed.
    const ResultWindow *window = object ? qobject_cast<ResultWindow *>(object) : nullptr;
    return window ? window->connectivityObject() : nullptr;
}

core::IntervalTable intervalsOf(const ConnectivityObject *result)
{
    if (result && !result->segments().isEmpty())
        return result->segments();
    if (!result || !result->subject())
        return {};
    return core::IntervalTable(result->subject()->protocol());
}

QStringList seedLabels(const ConnectivityObject *result)
{
    // A voxel-to-voxel result has one label per voxel, so the subject's seed names would not fit
    // its matrices.
    if (result && !result->nodeLabels().isEmpty())
        return result->nodeLabels();
    if (!result || !result->subject())
        return {};
    return result->subject()->voiLabels(false);
}

bool usesProtocol(const ConnectivityObject *result)
{
    return result && result->subject() && result->subject()->useProtocol();
}

QString resultCaption(const ConnectivityObject *result)
{
    if (!result)
        return QString();
    const Subject *subject = result->subject();
    // The recorded measure comes first: a result computed with covariance keeps that caption after
    // the profile moves to tangent. With an unknown origin the subject's present choice counts,
    // and without a subject correlation is assumed.
    const core::Measure measure = result->origin().known ? result->origin().choice.measure
                                  : subject                 ? subject->choice().measure
                                                            : core::Measure::Correlation;
    QString name;
    // There is no default case, so compilers can warn when a measure is added without a name here.
    switch (measure) {
    case core::Measure::Correlation:
        name = QStringLiteral("correlation");
        break;
    case core::Measure::PartialCorrelation:
        name = QStringLiteral("partial correlation");
        break;
    case core::Measure::Covariance:
        name = QStringLiteral("covariance");
        break;
    case core::Measure::Tangent:
        name = QStringLiteral("tangent");
        break;
    }
    // Both places are filled in one pass, so a result name that contains "%2" stays as written.
    return QStringLiteral("%1, %2").arg(result->name(), name);
}

#include "engine/connectivityobject.h"

#include "data/subject.h"
#include "engine/graphlibrary.h"
#include "results/connectivityobjectui.h"

ConnectivityObject::ConnectivityObject(const QString &name, QObject *parent)
    : QObject(parent)
    , resultName(name)
{
}

ConnectivityObject::~ConnectivityObject()
{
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
    resultSelection = core::ResultSelection(matrices);
}

QVector<Eigen::MatrixXf> ConnectivityObject::matrices() const
{
    return resultSelection.matrices();
}

void ConnectivityObject::setFilter(const core::ConnectionFilter &filter)
{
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
    if (treesBuilt)
        return;
    for (const Eigen::MatrixXf &matrix : resultSelection.matrices()) {
        const Eigen::MatrixXf copy = matrix;
        auto tree = tessela::mst::minimum_spanning_tree(copy, false, true);
        treeMatrices.append(std::move(tree.first));
        treeIntMatrices.append(std::move(tree.second));
    }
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
    if (!subjectRecord)
        return {};
    return subjectRecord->protocol().startToName;
}

void ConnectivityObject::showUI()
{
    if (!resultsDialog) {
        resultsDialog = new ConnectivityObjectUI(this);
        resultsDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(resultsDialog, &QObject::destroyed, this,
                &ConnectivityObject::connectivityObjectUIDestroyed);
    }
    resultsDialog->show();
}

ConnectivityObjectUI *ConnectivityObject::ui() const
{
    return resultsDialog;
}

void ConnectivityObject::connectivityObjectUIDestroyed(QObject *)
{
    resultsDialog = nullptr;
}

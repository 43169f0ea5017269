#pragma once

#include "core/resultselection.h"

#include <Eigen/Dense>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class ConnectivityObjectUI;
class Subject;

// One computed result for one subject: its connectivity matrices, the optional
// spanning trees, and the subject they came from. Accessors return copies.
class ConnectivityObject : public QObject
{
    Q_OBJECT

public:
    explicit ConnectivityObject(const QString &name, QObject *parent = nullptr);
    ~ConnectivityObject() override;

    QString name() const;

    // The result shares ownership of its subject, so the link stays valid even
    // after the subject leaves the subjects table.
    void setSubject(std::shared_ptr<Subject> subject);
    Subject *subject() const;
    std::shared_ptr<Subject> subjectHandle() const;

    void setMatrices(const QVector<Eigen::MatrixXf> &matrices);
    QVector<Eigen::MatrixXf> matrices() const;

    // The connection filter and the included nodes, with the filtered
    // matrices; they belong to the result, so they outlive its windows.
    const core::ResultSelection &selection() const { return resultSelection; }
    void setFilter(const core::ConnectionFilter &filter);
    void setIncludedNodes(const QVector<bool> &included);

    void buildMst();
    bool hasMst() const;
    QVector<Eigen::MatrixXf> mstMatrices() const;
    QVector<Eigen::MatrixXi> mstIntMatrices() const;

    QMap<int, QString> conditionNames() const;

    void showUI();
    ConnectivityObjectUI *ui() const;

public slots:
    void connectivityObjectUIDestroyed(QObject *qobject);

signals:
    // The filter or the included nodes changed; views and features follow.
    void selectionChanged();

private:
    QString resultName;
    std::shared_ptr<Subject> subjectRecord;
    core::ResultSelection resultSelection; // holds the matrices
    QVector<Eigen::MatrixXf> treeMatrices;
    QVector<Eigen::MatrixXi> treeIntMatrices;
    bool treesBuilt = false;
    ConnectivityObjectUI *resultsDialog = nullptr;
};

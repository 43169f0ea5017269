#pragma once

// A result with its results dialog and a matrix browser opened the way the
// results dialog opens it, for the matrix-view tests.

#include "core/intervaltable.h"
#include "core/protocol.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"
#include "results/connectivityobjectui.h"
#include "views/matrix/viewmatrix.h"

#include <Eigen/Dense>

#include <QStringList>
#include <QVector>

#include <memory>

struct ConditionPlan
{
    QString name;
    QVector<QPair<int, int>> intervals;
    bool trigger = false;
};

// Conditions in protocol order; the time resolution is volumes (code 1).
inline Protocol makeProtocol(const QVector<ConditionPlan> &plans)
{
    Protocol protocol;
    protocol.timeResolution = 1;
    protocol.conditionCount = plans.size();
    for (int i = 0; i < plans.size(); ++i) {
        Condition c;
        c.name = plans.at(i).name;
        c.index = i;
        c.intervals = plans.at(i).intervals;
        c.intervalCount = c.intervals.size();
        c.singleVolumeEvents = plans.at(i).trigger ? 1 : 0;
        protocol.hasSingleVolumeEvents = protocol.hasSingleVolumeEvents || plans.at(i).trigger;
        protocol.addCondition(c);
    }
    return protocol;
}

// n x n matrix whose element (r, c) is base + r / 100 + c / 10000, so every
// element is told apart and the matrix is not symmetric.
inline Eigen::MatrixXf distinctMatrix(int n, float base = 0.0f)
{
    Eigen::MatrixXf m(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            m(r, c) = base + r / 100.0f + c / 10000.0f;
    return m;
}

inline QStringList nodeNames(int n)
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("N%1").arg(i);
    return names;
}

class BrowserFixture
{
public:
    explicit BrowserFixture(const QVector<Eigen::MatrixXf> &matrices,
                            const Protocol *protocol = nullptr)
        : result(QStringLiteral("subject 1"))
    {
        auto subject = std::make_shared<Subject>();
        if (protocol) {
            subject->setProtocol(*protocol);
            subject->setHasProtocol(true);
            subject->setUseProtocol(true);
        }
        result.setSubject(subject);
        result.setMatrices(matrices);
        dialog = std::make_unique<ConnectivityObjectUI>(&result);
        browser = new ViewMatrix(dialog.get());
        browser->setAttribute(Qt::WA_DeleteOnClose, false);
    }

    // The results dialog's order of calls.
    void open(const QStringList &labels)
    {
        if (result.subject()->useProtocol()) {
            const core::IntervalTable table = intervalsOf(&result);
            browser->setConditionNames(table.conditionNames());
            browser->setIntervalStarts(table.firstVolumes());
        }
        browser->prepareConditions();
        browser->computeValueRange();
        browser->setLabels(labels);
        browser->fillTable();
        browser->applyCellColors();
        browser->drawOverview();
        browser->drawLegend();
    }

    ConnectivityObject result;
    std::unique_ptr<ConnectivityObjectUI> dialog;
    ViewMatrix *browser = nullptr;  // owned by the dialog
};

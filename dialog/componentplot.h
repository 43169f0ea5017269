#pragma once

#include "engine/connectivityobject.h"

#include <Eigen/Dense>

#include <QStringList>
#include <QWidget>

class CircularPlot;

// A component of the network-based statistic shown in the circular plot, as
// a result of its own: its edges weighted by |t| over the component's
// largest |t| (the plot draws weights up to 1), the tested nodes around the
// circle. The plot reaches that result, as every view reaches its result,
// through its parent window, which is this widget; it is never shown itself.
class ComponentPlot : public QWidget, public ResultWindow
{
    Q_OBJECT
    Q_INTERFACES(ResultWindow)

public:
    // t: the component's edges with their t, 0 elsewhere (core::componentMatrix).
    ComponentPlot(const QString &title, const Eigen::MatrixXf &t, const QStringList &labels, QWidget *parent = nullptr);

    ConnectivityObject *connectivityObject() const override { return component; }
    CircularPlot *plot() const { return circular; }
    // The largest |t| of the component, which weight 1 stands for.
    float largestT() const { return largest; }

private:
    ConnectivityObject *component = nullptr;
    CircularPlot *circular = nullptr;
    float largest = 0;
};

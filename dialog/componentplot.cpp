/*
 * Scales a matrix by its largest absolute value, holds it as a result of its own and opens a
 * circular plot on it that survives being closed.
 */
#include "dialog/componentplot.h"

#include "views/circular/circularplot.h"

ComponentPlot::ComponentPlot(const QString &title, const Eigen::MatrixXf &t, const QStringList &labels,
                             QWidget *parent)
    : QWidget(parent)
{
    setVisible(false);
    largest = t.size() > 0 ? t.cwiseAbs().maxCoeff() : 0.0f;
    Eigen::MatrixXf weights = t.cwiseAbs();
    // An empty or all-zero matrix stays undivided.
    if (largest > 0)
        weights /= largest;
    component = new ConnectivityObject(title, this);
    component->setMatrices({weights});
    component->setNodeLabels(labels);

    circular = new CircularPlot(this);
    circular->setAttribute(Qt::WA_DeleteOnClose, false);
    circular->showSelection();
    circular->setWindowTitle(title);
}

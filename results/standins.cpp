/*
 * Implements small windows that keep the values they are given and paint nothing. CircularPlot
 * owns its plot widget, takes its node names from the results dialog and reports when it is
 * closed.
 */
#include "results/standins.h"

#include "results/connectivityobjectui.h"
#include "results/intervaltable.h"

#include <QCloseEvent>

namespace standin {

ViewMatrix::ViewMatrix(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ViewMatrix"));
    setWindowTitle(QStringLiteral("Browse Connectivity Map"));
}

CircularPlotWidget::CircularPlotWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CircularPlotWidget"));
}

CircularPlot::CircularPlot(QWidget *parent)
    : QMainWindow(parent)
    , widget(new CircularPlotWidget(this))
{
    setObjectName(QStringLiteral("CircularPlotWindow"));
    setWindowTitle(QStringLiteral("Connectivity Plot"));
    setCentralWidget(widget);
}

void CircularPlot::loadNodeNames()
{
    // The names are found only when the parent is the results dialog; with another parent or none,
    // nodeNames stays as it was.
    if (auto *dialog = qobject_cast<ConnectivityObjectUI *>(parent()))
        nodeNames = seedLabels(dialog->connectivityObject());
}

void CircularPlot::displayRangeChanged(int l, int u)
{
    lower = l;
    upper = u;
}

void CircularPlot::closeEvent(QCloseEvent *event)
{
    // The base class handles the event first, so listeners hear of the closing afterwards.
    QMainWindow::closeEvent(event);
    emit closingWindow();
}

} // namespace standin

#pragma once

#include <Eigen/Dense>

#include <QColor>
#include <QFont>
#include <QGraphicsView>
#include <QList>
#include <QMutex>
#include <QPen>
#include <QPointF>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace QtCharts {
class QChart;
class QScatterSeries;
class QSplineSeries;
} // namespace QtCharts

class QGraphicsScene;
class QGraphicsSimpleTextItem;
class MyGraphicsSimpleTextItem;

// One connectivity matrix as a circular graph: nodes at equal angles on a
// circle, one curved chart series per non-zero entry above the diagonal, and a
// rotated name label beside each node. Edges can be hovered for their value,
// a label hovered to isolate its node's edges, and a display range hides the
// rest. A trigger slice shows only a caption naming the trigger.
class CircularPlotWidget : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CircularPlotWidget(QWidget *parent = nullptr);
    ~CircularPlotWidget() override;

    void setLabels(const QStringList &names);
    // info holds the slice info hash ("slice", "mst", "condition_str", "condition_type").
    void plot(const Eigen::MatrixXf &matrix, int conditionType, const QVariant &info);
    // Shows the edges with lower < value < upper (NaN values always stay).
    void filterEdges(double lower, double upper);

    void setNodesSize(int size);
    void toggleLabels(bool state);
    void toggleUseWeights(bool state);
    void setThicknessMultiplier(float multiplier);
    void setFixedThickness(float thickness);
    void toggleColorizeEdges(bool state);

    QtCharts::QChart *chart() const { return chartItem; }
    QList<QtCharts::QSplineSeries *> edges() const { return edgeSeries; }
    QList<MyGraphicsSimpleTextItem *> labelItems() const { return labels; }
    QtCharts::QScatterSeries *nodeMarkers() const { return markers; }
    QGraphicsSimpleTextItem *valueLabel() const { return valueText; }
    QGraphicsSimpleTextItem *triggerCaption() const { return caption; }
    QVector<QPointF> positions() const { return nodePositions; }
    QVector<double> angles() const { return nodeAngles; }
    unsigned nodeCount() const { return nodes; }
    bool hasMst() const { return mstValid; }
    int conditionType() const { return sliceType; }

public slots:
    void hoveringLabel(bool state);
    void highlightEdge(QPointF point, bool state);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void drawConnectivity(const Eigen::MatrixXf &matrix);
    void createLabels(QSize size);
    void createEdges();
    void clearPlot();
    void deleteLabels();
    void fadeEdges();
    void restoreEdges();
    void applyEdgeWidths();
    void applyEdgeColors();
    void refresh();

    QGraphicsScene *graphicsScene = nullptr;
    QtCharts::QChart *chartItem = nullptr;
    QtCharts::QScatterSeries *markers = nullptr;
    QList<QtCharts::QSplineSeries *> edgeSeries;
    QList<MyGraphicsSimpleTextItem *> labels;
    QGraphicsSimpleTextItem *valueText = nullptr;
    QGraphicsSimpleTextItem *caption = nullptr;
    QStringList names;
    unsigned nodes = 0;
    QVector<QPointF> nodePositions;
    QVector<double> nodeAngles;
    Eigen::MatrixXf matrix;
    Eigen::MatrixXi mst;
    bool mstValid = false;
    QFont labelFont{QStringLiteral("Arial"), 10};
    double nodeSize = 10.0;
    QPen highlightPen{QBrush(Qt::blue), 1, Qt::SolidLine};
    QColor defaultColor{0, 0, 0, 30};
    QPen defaultPen{QBrush(defaultColor), 1, Qt::SolidLine};
    QPen mstPen{QBrush(Qt::red), 1, Qt::SolidLine};
    bool showLabels = true;
    bool useWeights = true;
    float thicknessMultiplier = 5.0f;
    float fixedThickness = 1.0f;
    bool colorizeEdges = false;
    QMutex mutex;
    int sliceType = 0;
};

/*
 * Shows a window of line curves with a legend whose rows highlight and toggle them. Lines are
 * added first with addLineSeries, which creates the chart on first use, and setupAxes follows,
 * since it derives the axes, condition list and condition colours from the lines present. A line's
 * index in series is also its legend row, and the row's widgets carry it as a property; the slots
 * use it to find the line their sender belongs to. Conditions and pens are stored as properties on
 * the lines themselves.
 */
#include "views/lineplot/lineplot.h"

#include "core/files/savefile.h"
#include "plugin/prompts/filefolders.h"
#include "plugin/prompts/prompts.h"
#include "views/lineplot/lineplotform.h"
#include "views/lineplot/plotchart.h"
#include "widgets/conditioncolor.h"
#include "widgets/helpkey.h"
#include "widgets/mylabel.h"

#include <QCheckBox>
#include <QMenu>
#include <QPen>
#include <QTextStream>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

QT_CHARTS_USE_NAMESPACE

namespace {

// Names of dynamic Qt properties: the two pens and the condition are set on lines, the row number
// on legend widgets. Writers and readers must use the same key, as a misspelt one yields an empty
// value and no error.
const char *const defaultPenKey = "default-pen";
const char *const fadePenKey = "fadein-pen";
const char *const rowKey = "row";
const char *const conditionKey = "condition";

QString conditionOf(const QLineSeries *line)
{
    return line->property(conditionKey).toString();
}

QString swatchStyle(const QColor &color)
{
    return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(color.red()).arg(color.green()).arg(color.blue());
}

// Stores both pens without applying either; highlightLineSeries switches between them. They differ
// only in opacity, full against a quarter, so a line keeps its width when it fades.
void setLinePens(QLineSeries *line, const QColor &color)
{
    line->setProperty(defaultPenKey, QPen(color, 2));
    QColor faded = color;
    faded.setAlphaF(0.25);
    line->setProperty(fadePenKey, QPen(faded, 2));
}

} // namespace

// The window flags are listed one by one, which leaves out a maximise button.
LinePlot::LinePlot(const QString &title, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<LinePlotForm>()), title(title)
{
    ui->setupUi(this);
    helpkey::install(this);
    ui->dw_Sources->hide();
    // Enabled once the legend has lines of conditions to show and hide.
    ui->btn_Show->setEnabled(false);
    ui->btn_Hide->setEnabled(false);
}

// Defined here, where LinePlotForm is a complete type, as the unique_ptr needs to delete it.
LinePlot::~LinePlot() = default;

void LinePlot::createChart()
{
    const lineplot::PlotChart parts = lineplot::createTitledChart(title, ui->horizontalLayout);
    plotChart = parts.chart;
    plotView = parts.view;
    connect(plotView, &QWidget::customContextMenuRequested, this, &LinePlot::showContextMenu);
}

// An empty name becomes "Series 1" for the first line, "Series 2" for the second and so on. An
// empty condition falls back to the line's name, so the line forms a condition of its own unless
// names repeat.
void LinePlot::addLineSeries(const QVector<float> &values, const QString &name, int trigger, const QString &condition)
{
    if (!plotChart)
        createChart();

    const QString lineName = name.isEmpty() ? QStringLiteral("Series %1").arg(series.size() + 1) : name;
    QLineSeries *line = lineplot::makeLine(values, lineName);
    line->setProperty(conditionKey, condition.isEmpty() ? lineName : condition);
    plotChart->addSeries(line);
    series.append(line);
    // Taken after the append, so that it is the new line's index. The legend depends on this
    // match: removing or reordering entries of series would make rows act on the wrong line.
    const int row = series.size() - 1;

    // The chart has given the line its colour by now; the pen stays the chart's own.
    const QColor color = line->color();
    setLinePens(line, color);

    QWidget *legend = ui->scrollAreaWidgetContents;
    auto *swatch = new MyLabel(legend);
    swatch->setProperty(rowKey, row);
    // setupAxes finds the swatch again by this name when it recolours the line.
    swatch->setObjectName(QStringLiteral("Colorbox%1").arg(row));
    swatch->setStyleSheet(swatchStyle(color));
    ui->gridLayoutAll->addWidget(swatch, row, 0, Qt::AlignVCenter);

    auto *label = new MyLabel(legend);
    label->setProperty(rowKey, row);
    label->setText(trigger == 1 && condition.isEmpty() ? QStringLiteral("Trigger: ") + lineName : lineName);
    ui->gridLayoutAll->addWidget(label, row, 1, Qt::AlignLeft | Qt::AlignVCenter);

    auto *check = new QCheckBox(legend);
    check->setProperty(rowKey, row);
    check->setText(QString());
    check->setTristate(false);
    check->setChecked(true);
    ui->gridLayoutAll->addWidget(check, row, 2, Qt::AlignRight | Qt::AlignVCenter);

    // A trigger line starts hidden, and its legend row neither reacts to hovering nor offers a
    // check box. It remains in series, so the buttons for its condition can still show it.
    if (trigger == 1) {
        swatch->setInteractive(false);
        label->setInteractive(false);
        check->hide();
        line->hide();
    } else {
        connect(swatch, &MyLabel::hoverLabel, this, &LinePlot::highlightLineSeries);
        connect(label, &MyLabel::hoverLabel, this, &LinePlot::highlightLineSeries);
        connect(check, &QCheckBox::stateChanged, this, &LinePlot::toggleLineSeries);
    }
}

void LinePlot::setupAxes(const QStringList &nodeNames, bool useProtocol)
{
    if (!plotChart)
        createChart();
    // Default axes are made from the series already in the chart, so the lines must have been
    // added by now.
    plotChart->createDefaultAxes();
    plotChart->legend()->hide();

    // Without lines the chart has no default axes; the plot then shows empty ones.
    const int points = series.isEmpty() ? 0 : series.first()->count();
    if (nodeNames.isEmpty()) {
        QValueAxis *axis = lineplot::valueAxis(plotChart, Qt::Horizontal);
        // Up to 50 points each get a tick, so 40 points give 40 ticks; a longer line gets 10.
        axis->setTickCount(points <= 50 ? points : 10);
        axis->setLabelFormat(QStringLiteral("%i"));
        axis->setTitleText(QStringLiteral("Voxels"));
    } else {
        auto *axis = new QBarCategoryAxis;
        axis->append(nodeNames);
        axis->setTitleText(QStringLiteral("VOIs"));
        axis->setRange(nodeNames.first(), nodeNames.last());
        // Names stand turned, so that many fit; a few short ones (the levels
        // k of a feature per level) stand upright: turned, they leave the
        // axis too low for its title, which the chart then cuts to "...".
        const bool shortNames = nodeNames.size() <= 30
                                && std::all_of(nodeNames.begin(), nodeNames.end(),
                                               [](const QString &name) { return name.size() <= 3; });
        axis->setLabelsAngle(shortNames ? 0 : -90);
        lineplot::installHorizontalAxis(plotChart, axis);
    }
    lineplot::valueAxis(plotChart, Qt::Vertical)->setTitleText(title);

    // This part appends to the condition box without clearing it, so a second call with
    // useProtocol would list the conditions twice.
    if (useProtocol) {
        QStringList names;
        for (const QLineSeries *line : qAsConst(series)) {
            if (!names.contains(conditionOf(line)))
                names.append(conditionOf(line));
        }
        // Two orders are kept: names in order of first appearance picks the colours, the sorted
        // copy fills the box. Lines of conditions B, A, B give B colour index 0 and A index 1,
        // while the box lists A before B.
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        ui->cbox_Conditions->addItem(QStringLiteral("All"), QStringLiteral("All"));
        ui->btn_Show->setEnabled(!series.isEmpty());
        ui->btn_Hide->setEnabled(!series.isEmpty());
        for (const QString &name : qAsConst(sorted))
            ui->cbox_Conditions->addItem(name, name);

        for (int row = 0; row < series.size(); ++row) {
            QLineSeries *line = series.at(row);
            const QColor color = conditionColor(names.indexOf(conditionOf(line)), names.size());
            line->setColor(color);
            if (auto *swatch = findChild<QLabel *>(QStringLiteral("Colorbox%1").arg(row)))
                swatch->setStyleSheet(swatchStyle(color));
            // The stored pens must follow the new colour, or the next hover would bring back the
            // old one.
            setLinePens(line, color);
        }
    }
    plotView->update();
}

void LinePlot::disableConditions()
{
    ui->cbox_Conditions->setEnabled(false);
    ui->btn_Show->setEnabled(false);
    ui->btn_Hide->setEnabled(false);
}

// Works only inside a slot called by a signal, as sender() is null otherwise. A sender without a
// row property, or with a row outside series, also gives null, which callers must check.
QLineSeries *LinePlot::senderLine() const
{
    const QObject *origin = sender();
    if (!origin)
        return nullptr;
    bool ok = false;
    const int row = origin->property(rowKey).toInt(&ok);
    if (!ok || row < 0 || row >= series.size())
        return nullptr;
    return series.at(row);
}

// On entering, all lines fade and the picked one is then restored, so that step has to come after
// the loop. On leaving, all return to their default pens. A hidden line's row changes nothing.
void LinePlot::highlightLineSeries(bool state)
{
    QLineSeries *picked = senderLine();
    if (!picked || !picked->isVisible())
        return;
    for (QLineSeries *line : qAsConst(series))
        line->setPen(line->property(state ? fadePenKey : defaultPenKey).value<QPen>());
    if (state)
        picked->setPen(picked->property(defaultPenKey).value<QPen>());
}

void LinePlot::toggleLineSeries(int state)
{
    // The check box sends 0 when unchecked, and any other state shows the line.
    if (QLineSeries *line = senderLine())
        line->setVisible(state != 0);
}

// Compares the box's stored data with each line's condition; "All" matches every line, including
// hidden trigger lines.
void LinePlot::showConditionLines(bool visible)
{
    const QString condition = ui->cbox_Conditions->currentData().toString();
    for (QLineSeries *line : qAsConst(series)) {
        if (condition == QLatin1String("All") || conditionOf(line) == condition)
            line->setVisible(visible);
    }
}

void LinePlot::conditionsShow()
{
    showConditionLines(true);
}

void LinePlot::conditionsHide()
{
    showConditionLines(false);
}

void LinePlot::showContextMenu(QPoint pos)
{
    QMenu menu(QString(), this);
    menu.addAction(tr("Export to image..."), this, &LinePlot::saveImage);
    menu.addAction(tr("Export to CSV..."), this, &LinePlot::saveCSV);
    // Before the first line or setupAxes call there is no chart view, so the window itself serves
    // as the origin.
    const QWidget *origin = plotView ? static_cast<QWidget *>(plotView) : this;
    menu.exec(origin->mapToGlobal(pos));
}

void LinePlot::saveImage()
{
    lineplot::exportChart(this, plotView);
}

void LinePlot::saveCSV()
{
    const QString file = prompts::saveFileName(this, tr("Save as..."),
                                               filefolders::suggestedFile(windowTitle(), QStringLiteral(".csv")),
                                               tr("Comma-separated values (*.csv)"), QStringLiteral(".csv"));
    filefolders::remember(file);
    if (file.isEmpty())
        return;

    QByteArray text;
    {
        // The inner block ends the stream's life before the text is saved: its destructor flushes
        // what is still buffered into the byte array.
        QTextStream stream(&text);
        if (!series.isEmpty()) {
            // Only the first line's values are written, in one row without positions or a header:
            // 1, 2.5 and 3 become "1,2.5,3". With no lines the text stays empty and is saved as
            // such.
            const QVector<QPointF> points = series.first()->pointsVector();
            for (int k = 0; k < points.size(); ++k) {
                if (k > 0)
                    stream << ',';
                stream << points.at(k).y();
            }
        }
    }
    // Written in one piece: a failed write leaves any earlier file as it was.
    // The design keeps the failure silent.
    core::saveWholeFile(file, text);
}

/*
 * Shows one matrix of a result at a time as a circular plot in a window of its own, with a slider
 * to step through the intervals. Slider moves and selection changes end in buildSlice, which takes
 * the matrix, tree and interval from the result object, hands them to the plot widget and
 * reapplies the display range. The result is looked up anew for each request and may be missing.
 * currentSlice ties the title and the paper figure to the slice last asked for. Saving an image
 * renders the widget's scene, while the paper figure is built afresh from the matrix.
 */
#include "views/circular/circularplot.h"

#include "core/nodesubset.h"

#include "engine/connectivityobject.h"
#include "plugin/prompts/prompts.h"
#include "views/circular/circularedge.h"
#include "views/circular/circularplotwidget.h"
#include "views/matrix/colormap.h"
#include "views/circular/paperfigure.h"
#include "views/export/figureexport.h"
#include "widgets/helpkey.h"
#include "widgets/myslider.h"

#include <QAction>

#include <algorithm>
#include <cmath>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QMenuBar>
#include <QMutexLocker>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

// The window's form, laid out as a UI compiler would.
class CircularPlotForm
{
public:
    // These pointers are null until setupUi has run. The objects belong to the window's tree of
    // widgets and layouts, which deletes them; the form itself deletes nothing.
    QWidget *centralWidget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QVBoxLayout *mainVLayout = nullptr;
    QHBoxLayout *hLayout_Conditions = nullptr;
    QSpacerItem *leftSpacer = nullptr;
    MySlider *hSlider_Conditions = nullptr;
    QSpacerItem *rightSpacer = nullptr;
    QMenuBar *menuBar = nullptr;

    // Builds the tree from the outside in: the central widget holds verticalLayout_2, which holds
    // mainVLayout, which holds the slider's row. The plot is not part of it; the window's
    // constructor inserts it above that row afterwards.
    void setupUi(CircularPlot *window)
    {
        // A name the window's creator has already set is kept.
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("CircularPlotWindow"));
        window->resize(646, 781);
        window->setMinimumSize(QSize(0, 0));
        window->setBaseSize(QSize(0, 0));
        window->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

        centralWidget = new QWidget(window);
        centralWidget->setObjectName(QStringLiteral("centralWidget"));
        verticalLayout_2 = new QVBoxLayout(centralWidget);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        mainVLayout = new QVBoxLayout();
        mainVLayout->setObjectName(QStringLiteral("mainVLayout"));
        mainVLayout->setSpacing(10);
        int left = 0, top = 0, right = 0, bottom = 0;
        // Reads the style's margins first so that only the top one is replaced.
        mainVLayout->getContentsMargins(&left, &top, &right, &bottom);
        mainVLayout->setContentsMargins(left, 10, right, bottom);

        hLayout_Conditions = new QHBoxLayout();
        hLayout_Conditions->setObjectName(QStringLiteral("hLayout_Conditions"));
        hLayout_Conditions->setSpacing(6);
        leftSpacer = new QSpacerItem(40, 10, QSizePolicy::Minimum, QSizePolicy::Minimum);
        hLayout_Conditions->addItem(leftSpacer);

        hSlider_Conditions = new MySlider(centralWidget);
        hSlider_Conditions->setObjectName(QStringLiteral("hSlider_Conditions"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A freshly made policy has no height-for-width flag, so the slider's own is carried over
        // before the policy is replaced.
        policy.setHeightForWidth(hSlider_Conditions->sizePolicy().hasHeightForWidth());
        hSlider_Conditions->setSizePolicy(policy);
        hSlider_Conditions->setMinimumSize(QSize(550, 40));
        hSlider_Conditions->setMaximumSize(QSize(16777215, 16777215));
        // Where a rule sets a property twice, as the sub-page does with its background, the later
        // line wins. The handle's negative margins let it stand 2 pixels out above and below the
        // 10-pixel groove.
        hSlider_Conditions->setStyleSheet(QStringLiteral(
            "QSlider::groove:horizontal {\n"
            "\tsubcontrol-position: bottom;\n" // the labels above it, no empty band below
            "\tborder: 1px solid #bbb;\n"
            "\tbackground: white;\n"
            "\theight: 10px;\n"
            "\tborder-radius: 4px;\n"
            "}\n"
            "\n"
            "QSlider::sub-page:horizontal {\n"
            "\tbackground: qlineargradient(x1: 0, y1: 0,    x2: 0, y2: 1,\n"
            "\t    stop: 0 #66e, stop: 1 #bbf);\n"
            "\tbackground: qlineargradient(x1: 0, y1: 0.2, x2: 1, y2: 1,\n"
            "\t    stop: 0 #bbf, stop: 1 #55f);\n"
            "\tborder: 1px solid #777;\n"
            "\theight: 10px;\n"
            "\tborder-radius: 4px;\n"
            "}\n"
            "\n"
            "QSlider::add-page:horizontal {\n"
            "\tbackground: #fff;\n"
            "\tborder: 1px solid #777;\n"
            "\theight: 10px;\n"
            "\tborder-radius: 4px;\n"
            "}\n"
            "\n"
            "QSlider::handle:horizontal {\n"
            "\tbackground: qlineargradient(x1:0, y1:0, x2:1, y2:1,\n"
            "\t    stop:0 #eee, stop:1 #ccc);\n"
            "\tborder: 1px solid #777;\n"
            "\twidth: 13px;\n"
            "\tmargin-top: -2px;\n"
            "\tmargin-bottom: -2px;\n"
            "\tborder-radius: 4px;\n"
            "}\n"
            "\n"
            "QSlider::handle:horizontal:hover {\n"
            "\tbackground: qlineargradient(x1:0, y1:0, x2:1, y2:1,\n"
            "\t    stop:0 #fff, stop:1 #ddd);\n"
            "\tborder: 1px solid #444;\n"
            "\tborder-radius: 4px;\n"
            "}\n"
            "\n"
            "QSlider::sub-page:horizontal:disabled {\n"
            "\tbackground: #bbb;\n"
            "\tborder-color: #999;\n"
            "}\n"
            "\n"
            "QSlider::add-page:horizontal:disabled {\n"
            "\tbackground: #eee;\n"
            "\tborder-color: #999;\n"
            "}\n"
            "\n"
            "QSlider::handle:horizontal:disabled {\n"
            "\tbackground: #eee;\n"
            "\tborder: 1px solid #aaa;\n"
            "\tborder-radius: 4px;\n"
            "}"));
        // Slider values count from 1 while slices count from 0, so the handlers subtract 1 before
        // calling buildSlice.
        hSlider_Conditions->setMinimum(1);
        hSlider_Conditions->setMaximum(10);
        hSlider_Conditions->setPageStep(1);
        hSlider_Conditions->setOrientation(Qt::Horizontal);
        hSlider_Conditions->setTickPosition(QSlider::NoTicks);
        hSlider_Conditions->setTickInterval(1);
        hLayout_Conditions->addWidget(hSlider_Conditions);

        rightSpacer = new QSpacerItem(40, 10, QSizePolicy::Minimum, QSizePolicy::Minimum);
        hLayout_Conditions->addItem(rightSpacer);
        mainVLayout->addLayout(hLayout_Conditions);
        verticalLayout_2->addLayout(mainVLayout);
        window->setCentralWidget(centralWidget);

        menuBar = new QMenuBar(window);
        menuBar->setObjectName(QStringLiteral("menuBar"));
        menuBar->setGeometry(QRect(0, 0, 646, 20));
        window->setMenuBar(menuBar);

        retranslateUi(window);
        // A drag ends here: the release calls CircularPlot::valueChanged, which finds the slider
        // through sender().
        QObject::connect(hSlider_Conditions, &QSlider::sliderReleased, window, &CircularPlot::valueChanged);
        // Matches slots to child objects by object name, so it has to come after the names above
        // are set.
        QMetaObject::connectSlotsByName(window);
    }

    void retranslateUi(QMainWindow *window)
    {
        // This title stands only until buildSlice replaces it with one that names the result and
        // the interval. The context string is the key translations are looked up by, so changing
        // it loses them.
        window->setWindowTitle(QCoreApplication::translate("CircularPlotWindow", "Connectivity Plot", nullptr));
    }
};

CircularPlot::CircularPlot(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<CircularPlotForm>())
{
    // Starts as a child of the window; inserting it into mainVLayout below hands it to the central
    // widget. That insertion needs the layouts, so it must follow setupUi.
    plotWidget = new CircularPlotWidget(this);
    plotWidget->setObjectName(QStringLiteral("circularPlotWidget"));
    ui->setupUi(this);
    helpkey::install(this);

    setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal is sent only under the CustomContextMenu policy set above.
    connect(this, &QWidget::customContextMenuRequested, this, &CircularPlot::showContextMenu);

    ui->mainVLayout->insertWidget(0, plotWidget);
    // Shares the plot's place in the layout: a hidden widget takes no room there, and buildSlice
    // shows one of the two and hides the other.
    tooManyNodes = new QLabel(this);
    tooManyNodes->setObjectName(QStringLiteral("lbl_TooManyNodes"));
    tooManyNodes->setAlignment(Qt::AlignCenter);
    tooManyNodes->setWordWrap(true);
    tooManyNodes->hide();
    ui->mainVLayout->insertWidget(1, tooManyNodes);
    // Runs before valueChanged is connected, so a value that changes while the slider is set up
    // builds no slice.
    setUpConditionSlider();
    // Keys and clicks on the groove step the slider without a release: they
    // show their interval at once; a drag shows it when let go.
    MySlider *slider = ui->hSlider_Conditions;
    connect(slider, &QAbstractSlider::valueChanged, this, [this, slider](int value) {
        if (slider->isSliderDown())
            return;
        // buildSlice takes no lock itself, so the handler holds the mutex until the slice is
        // built.
        QMutexLocker lock(&mutex);
        buildSlice(value - 1);
    });
}

// Defaulted here, where CircularPlotForm is a complete type, because the unique_ptr must be able
// to delete it.
CircularPlot::~CircularPlot() = default;

// Looked up at each call instead of being stored, so callers test the pointer for null each time.
ConnectivityObject *CircularPlot::result() const
{
    return resultOfWindow(parent());
}

// The intervals the slider steps through. An empty table stands for a whole-run result, or for no
// result at all; the slider, the title and buildSlice all go by that emptiness.
core::IntervalTable CircularPlot::steps() const
{
    const ConnectivityObject *object = result();
    if (!object || (!usesProtocol(object) && object->segments().isEmpty()))
        return {};
    return intervalsOf(object);
}

void CircularPlot::setUpConditionSlider()
{
    const QStringList names = steps().numberedLabels();
    if (!names.isEmpty()) {
        ui->hSlider_Conditions->setLabels(names);
        return;
    }
    ui->hSlider_Conditions->hide();
    // Hiding the slider alone would leave the row's two spacers taking up room, so they shrink to
    // nothing. The layout does not notice changeSize by itself and has to be invalidated.
    ui->leftSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    ui->rightSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    ui->hLayout_Conditions->invalidate();
}

void CircularPlot::loadNodeNames()
{
    ConnectivityObject *object = result();
    if (!object)
        return;
    // The names are cut down by the same selection that cuts the matrix in buildSlice, so that
    // labels and rows stay in step.
    plotWidget->setLabels(object->selection().selectedLabels(seedLabels(object)));
}

// To be called when the included nodes change: names and matrix are both taken again, and the
// slice on show stays the same.
void CircularPlot::showSelection()
{
    ConnectivityObject *object = result();
    if (!object)
        return;
    loadNodeNames();
    buildSlice(currentSlice);
}

QString CircularPlot::shownTitle() const
{
    const ConnectivityObject *object = result();
    if (!object)
        return QString();
    const core::IntervalTable intervals = steps();
    // Reads as the caption, a comma, the interval's numbered label or "whole run", and the
    // selection's description in brackets if there is one. With an empty table the test 0 < 0
    // fails, which is how a whole-run result gets its wording.
    QString title = resultCaption(object) + QStringLiteral(", ")
                    + (currentSlice < intervals.size() ? intervals.numberedLabel(currentSlice) : tr("whole run"));
    const QString note = object->selection().description();
    if (!note.isEmpty())
        title += QStringLiteral(" (%1)").arg(note);
    return title;
}

void CircularPlot::plotFirstSlice()
{
    // Loads no node names; loadNodeNames does that separately.
    buildSlice(0);
}

// Draws slice s, counted from 0. The order matters: the index is stored, checked against the
// lists, and only then used to read from them.
void CircularPlot::buildSlice(int s)
{
    ConnectivityObject *object = result();
    if (!object)
        return;
    // Must be set before the title is made, since shownTitle reads it.
    currentSlice = s;
    setWindowTitle(tr("Connectivity Plot: %1").arg(shownTitle()));
    const core::ResultSelection &selection = object->selection();
    // A whole-run result has one matrix for the whole run: no interval of the
    // protocol (which may start with a trigger) stands for it.
    const core::IntervalTable intervals = steps();
    // An empty list means the result has no trees, and the steps below then leave the tree out.
    const QVector<Eigen::MatrixXi> msts = object->hasMst() ? object->mstIntMatrices() : QVector<Eigen::MatrixXi>();

    // A slice the lists do not hold draws nothing rather than reading past them.
    const bool inRange = s >= 0 && s < selection.matrices().size() && (intervals.isEmpty() || s < intervals.size())
                      && (msts.isEmpty() || s < msts.size());
    // A list that is empty sets no limit, but one that is present must hold s: with 5 matrices and
    // 4 intervals, slice 4 is turned away here.
    if (!inRange) {
        plotWidget->plot(Eigen::MatrixXf(), 0, QVariant(QVariantHash()));
        return;
    }

    QVariantHash info;
    // The cast cannot wrap round, as the check above has ruled out a negative s.
    info.insert(QStringLiteral("slice"), static_cast<unsigned>(s));
    // Put in empty first, so the key is there for results without a tree as well; the insert
    // further down replaces it.
    info.insert(QStringLiteral("mst"), QVariant::fromValue(QVector<int>()));
    int type = 0;
    if (!intervals.isEmpty()) {
        const core::Interval &interval = intervals.at(s);
        // 1 marks an interval of a single volume; other intervals, and a whole run, have 0.
        type = interval.singleVolume ? 1 : 0;
        info.insert(QStringLiteral("condition_str"), interval.conditionName);
        info.insert(QStringLiteral("condition_type"), static_cast<unsigned>(type));
    }
    if (!msts.isEmpty()) {
        // The tree's edges among the included nodes.
        const Eigen::MatrixXi tree =
            selection.allIncluded()
                ? msts.at(s)
                : core::subgraph(msts.at(s).cast<float>(), selection.includedIndices()).cast<int>();
        // Eigen stores this matrix column by column, so entry (row, column) lands at column * n +
        // row: with 3 nodes, (2, 1) is element 5.
        info.insert(QStringLiteral("mst"), QVariant::fromValue(QVector<int>(tree.data(), tree.data() + tree.size())));
    }
    const Eigen::MatrixXf shown = selection.selectedMatrix(s, selection.isFiltered());
    // Counts the nodes left after the selection, so leaving nodes out can bring a large result
    // back under the limit; exactly maxPlotNodes is still drawn.
    const bool tooMany = shown.rows() > maxPlotNodes;
    tooManyNodes->setVisible(tooMany);
    plotWidget->setVisible(!tooMany);
    if (tooMany) {
        tooManyNodes->setText(tr("%1 nodes are more than the circular plot shows at once (%2); leave nodes "
                                 "out on the Nodes tab to see a part of them.")
                                  .arg(shown.rows())
                                  .arg(maxPlotNodes));
        // The hidden plot is given an empty matrix too, so it is not left with the slice drawn
        // before.
        plotWidget->plot(Eigen::MatrixXf(), 0, QVariant(QVariantHash()));
        return;
    }
    plotWidget->plot(shown, type, QVariant(info));
    // The display range the results dialog reads out holds for every slice.
    if (displayRange)
        plotWidget->filterEdges(displayRange->first, displayRange->second);
}

void CircularPlot::valueChanged()
{
    // Called through the slider's release signal; in a direct call sender() is null and nothing is
    // drawn.
    QMutexLocker lock(&mutex);
    auto *slider = qobject_cast<QAbstractSlider *>(sender());
    if (!slider)
        return;
    buildSlice(slider->value() - 1);
}

void CircularPlot::displayRangeChanged(int l, int u)
{
    QMutexLocker lock(&mutex);
    // The bounds arrive in thousandths, so 250 and 900 become 0.25 and 0.9; dividing by 1000.0
    // keeps the fraction. The range is remembered because buildSlice has to apply it again after
    // each new plot.
    displayRange = std::make_pair(l / 1000.0, u / 1000.0);
    plotWidget->filterEdges(displayRange->first, displayRange->second);
    plotWidget->update();
}

void CircularPlot::showContextMenu(QPoint pos)
{
    QMenu menu(QString(), this);
    menu.setObjectName(QStringLiteral("circularPlotContextMenu"));
    QAction *exportAction = menu.addAction(tr("Export to image..."));
    connect(exportAction, &QAction::triggered, this, &CircularPlot::saveImage);
    QAction *paperAction = menu.addAction(tr("Export figure for a paper..."));
    connect(paperAction, &QAction::triggered, this, &CircularPlot::savePaperFigure);
    // pos is relative to this window, while exec wants screen coordinates. exec returns only once
    // the menu has closed, so the menu can live on the stack.
    menu.exec(mapToGlobal(pos));
}

// Gathers the title, the colour bar and the notes that go around the exported image. Counts and
// value range come from the edges visible at the moment of the call, so a hover must have ended
// before it.
figureexport::Frame CircularPlot::figureFrame() const
{
    figureexport::Frame frame;
    frame.title = shownTitle();
    int drawn = 0, all = 0, tree = 0;
    double low = 0, high = 0;
    bool any = false;
    for (const CircularEdge *edge : plotWidget->edges()) {
        ++all;
        if (!edge->isVisible())
            continue;
        // Tree edges are counted apart from ordinary ones. An edge whose value is NaN still counts
        // as drawn, but is left out of the range below.
        edge->isOnTree() ? ++tree : ++drawn;
        const double v = edge->value();
        if (std::isnan(v))
            continue;
        // The first real value starts both ends, so the initial 0 does not slip into the range:
        // values 0.4 and 0.7 give 0.4 to 0.7.
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    // Without a single real value there is no range to label, so the bar is left out.
    if (plotWidget->edgesColouredByValue() && any) {
        frame.colourBar = true;
        frame.low = low;
        frame.high = high;
        frame.colourAt = [](double value) { return colorForValue(value); };
        frame.barLabel = tr("edge colour: value");
    }
    // With 232 ordinary edges and 115 tree edges visible out of 6670, the note says 347 of 6670.
    frame.notes.append(drawn + tree == all ? tr("Every connection drawn (%1).").arg(all)
                                           : tr("%1 of %2 connections drawn: the strongest, as chosen.")
                                                 .arg(drawn + tree)
                                                 .arg(all));
    if (tree > 0)
        frame.notes.append(tr("In red: the maximum spanning tree (%1 edges).").arg(tree));
    return frame;
}

void CircularPlot::saveImage()
{
    // What the pointer shows at the moment of the click is no part of the figure.
    plotWidget->endHover();
    QGraphicsScene *scene = plotWidget->scene();
    const QRectF area = plotWidget->sceneRect();
    // Taken after endHover, because isVisible, by which the frame counts its edges, depends on the
    // hover state.
    const figureexport::Frame frame = figureFrame();
    // PNG at the resolution asked, or SVG and PDF with the names as text.
    figureexport::exportInteractively(
        this, figureexport::framedSize(frame, area.size()),
        [scene, area, frame](QPainter &painter, const QRectF &target) {
            figureexport::paintFramed(painter, target, frame, area.size(),
                                      [scene, area](QPainter &p, const QRectF &r) { scene->render(&p, r, area); });
        },
        frame.title);
}

void CircularPlot::savePaperFigure()
{
    ConnectivityObject *object = result();
    if (!object)
        return;
    const core::ResultSelection &selection = object->selection();
    // buildSlice stores the index before checking it, so currentSlice may lie outside the list and
    // is tested again here.
    if (currentSlice < 0 || currentSlice >= selection.matrices().size())
        return;
    // Takes matrix and names by the same selection as the window does, but passes on only these
    // and the title; the widget's widths, colours and edge limit play no part.
    const Eigen::MatrixXf shown = selection.selectedMatrix(currentSlice, selection.isFiltered());
    const QStringList labels = selection.selectedLabels(seedLabels(object));
    plotWidget->endHover();
    const QString title = shownTitle();
    const figure::CircularFigure drawn = figure::circularFigure(paperfigure::circularContent(shown, labels, title));
    figureexport::exportFigureInteractively(this, drawn.figure);
}

void CircularPlot::closeEvent(QCloseEvent *event)
{
    // The base class handles the event first; listeners hear of the closing after that.
    QMainWindow::closeEvent(event);
    emit closingWindow();
}

void CircularPlot::setNodesSize(int size)
{
    // This setter and those below pass the value straight on, and the window keeps no copy, unlike
    // the display range, which it holds itself.
    plotWidget->setNodesSize(size);
}

void CircularPlot::toggleLabels(bool state)
{
    plotWidget->toggleLabels(state);
}

void CircularPlot::toggleUseWeights(bool state)
{
    plotWidget->toggleUseWeights(state);
}

void CircularPlot::setThicknessMultiplier(float multiplier)
{
    plotWidget->setThicknessMultiplier(multiplier);
}

void CircularPlot::setFixedThickness(float thickness)
{
    plotWidget->setFixedThickness(thickness);
}

void CircularPlot::setStrongestEdges(int count)
{
    // EdgeStyle takes a limit of 0 or less as no limit, and tree edges do not count towards it.
    plotWidget->setStrongestEdges(count);
}

void CircularPlot::toggleColorizeEdges(bool state)
{
    plotWidget->toggleColorizeEdges(state);
}

#pragma once

#include <QRectF>
#include <QColor>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace figure {
struct Figure;
}

class QGraphicsScene;
class QPainter;
class QWidget;

// Writes a view as a figure for a paper: PNG at a chosen resolution, or SVG and
// PDF with text kept as text, from one paint function.
namespace figureexport {

enum class Format { Png, Svg, Pdf };

struct Options
{
    Format format = Format::Png;
    int dpi = 300; // PNG only; the vector formats scale freely
    QString title; // the SVG's and the PDF's own title (their viewers show it)
};

// The file and options a user chose in the save prompts.
struct Request
{
    QString file;
    Options options;
};

// Paints the figure into target, a rectangle of the figure's size in screen
// pixels (96 per inch); the painter may be scaled to the output's resolution.
using PaintFunction = std::function<void(QPainter &painter, const QRectF &target)>;

constexpr int screenDpi = 96;
constexpr int minimumDpi = 72;
constexpr int maximumDpi = 1200;

// The format a file name asks for by its suffix; none for an unknown suffix.
std::optional<Format> formatForFile(const QString &file);

// The pixel size of a PNG of the given screen-pixel size at dpi.
QSize pixelSize(const QSizeF &size, int dpi);

// Writes the figure of the given screen-pixel size to file; false with a
// message naming the file on failure (an earlier file stays as it was).
bool exportPainting(const QString &file, const QSizeF &size, const PaintFunction &paint,
                    const Options &options, QString *error);

// The part source of the scene (its whole items' area when empty).
bool exportScene(const QString &file, QGraphicsScene &scene, const Options &options, QString *error,
                 const QRectF &source = QRectF());

// The widget and its children as they are drawn on screen.
bool exportWidget(const QString &file, QWidget &widget, const Options &options, QString *error);

// Asks for the file (PNG, SVG or PDF, by the chosen filter or suffix) and, for
// PNG, the resolution, through the plug-in's prompts. Empty on cancel.
std::optional<Request> askFigureFile(QWidget *parent, const QString &caption);

// Asks, writes, and shows a message when writing fails; true when written.
// The title names the file's drawing in SVG and PDF.
bool exportInteractively(QWidget *parent, const QSizeF &size, const PaintFunction &paint,
                         const QString &title = QString());
bool exportSceneInteractively(QWidget *parent, QGraphicsScene &scene, const QRectF &source = QRectF(),
                              const QString &title = QString());

// A figure's frame around a view's painting: its title above, a colour bar
// of the value colours under it, and notes (what black or grey means) below.
struct Frame
{
    QString title;
    bool colourBar = false;
    double low = 0, high = 1;                 // the bar's ends
    std::function<QColor(double)> colourAt;    // the view's own colour map
    QString barLabel;                          // under the bar
    QStringList notes;
};
// The framed figure's size around content of `content` size, and its painting.
QSizeF framedSize(const Frame &frame, const QSizeF &content);
// Where the content's top left corner lies in the framed figure.
QPointF framedContentOrigin(const Frame &frame, const QSizeF &content);
void paintFramed(QPainter &painter, const QRectF &target, const Frame &frame, const QSizeF &content,
                 const PaintFunction &paintContent);
bool exportWidgetInteractively(QWidget *parent, QWidget &widget);

// A figure of the core's figure layer (core/figure), the one the batch tool
// writes too: SVG written as text, PDF and PNG rendered by cairo.
bool writeFigure(const QString &file, const figure::Figure &figure, const Options &options, QString *error);
bool exportFigureInteractively(QWidget *parent, const figure::Figure &figure);

} // namespace figureexport

/*
 * Writes figures to PNG, SVG or PDF by two routes: a paint function run on a QPainter, which
 * serves scenes and widgets alike, or a figure::Figure rendered by the core writers. Both build
 * the whole file in memory before it is saved. The interactive functions ask for the file, the
 * format and, for PNG, the resolution, then call the same writers and show a failure in a message
 * box. The frame functions put a title, a colour bar and notes around any painted content;
 * measuring and painting there must add up to the same heights.
 */
#include "views/export/figureexport.h"

#include "core/files/savefile.h"
#include "plugin/prompts/filefolders.h"
#include "plugin/prompts/prompts.h"

#include "core/figure/cairowriter.h"
#include "core/figure/svgwriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontMetricsF>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QWidget>

namespace figureexport {
namespace {

// Free functions have no class to give the translation context, so it is named here. It must stay
// the same as in the QT_TRANSLATE_NOOP entries below, or the filters are no longer found.
QString tr(const char *text)
{
    return QCoreApplication::translate("figureexport", text);
}

struct FormatInfo
{
    Format format;
    const char *suffix;
    const char *filter;
};

// The first entry is the default: askFigureFile suggests its suffix and falls back on it when no
// filter matches. The filters are stored untranslated and pass through tr() at each use.
const FormatInfo formats[] = {
    {Format::Png, "png", QT_TRANSLATE_NOOP("figureexport", "PNG image (*.png)")},
    {Format::Svg, "svg", QT_TRANSLATE_NOOP("figureexport", "SVG drawing (*.svg)")},
    {Format::Pdf, "pdf", QT_TRANSLATE_NOOP("figureexport", "PDF document (*.pdf)")},
};

void prepare(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// The paint function works in figure pixels and need not know the resolution. The size must not be
// zero, since the scale divides by it; exportPainting checks that first.
bool writePng(QIODevice &out, const QSizeF &size, const PaintFunction &paint, int dpi, QString *error)
{
    const QSize pixels = pixelSize(size, dpi);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // QImage comes out null when the size is too large or its memory cannot be had.
    if (image.isNull()) {
        *error = tr("%1 x %2 pixels are too many for one image; choose a lower resolution.")
                     .arg(pixels.width())
                     .arg(pixels.height());
        return false;
    }
    // A new QImage holds uninitialised memory, so whatever the paint function leaves uncovered
    // must be filled first.
    image.fill(Qt::white);
    {
        // Fonts are sized at the image's own (screen) resolution while painting,
        // and the whole figure is scaled up, so text keeps its place.
        QPainter painter(&image);
        prepare(painter);
        // The factors come from the rounded pixel counts, so the figure fills the image to its
        // last row and column. At twice the screen's resolution a width of 100.3 becomes 201
        // pixels and the factor 2.004 instead of 2.
        painter.scale(double(pixels.width()) / size.width(), double(pixels.height()) / size.height());
        paint(painter, QRectF(QPointF(0, 0), size));
    }
    // An inch is 0.0254 m, so 300 dpi gives 11811 dots per metre. Set only after painting, because
    // a different resolution on the image would change the size of fonts given in points.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QImageWriter writer(&out, "png");
    if (!writer.write(image)) {
        *error = writer.errorString();
        return false;
    }
    return true;
}

void writeSvg(QIODevice &out, const QSizeF &size, const PaintFunction &paint, const QString &title)
{
    QSvgGenerator generator;
    generator.setOutputDevice(&out);
    // Without one the file is titled "Qt SVG Document".
    generator.setTitle(title.isEmpty() ? QStringLiteral("Weftmap figure") : title);
    generator.setDescription(QStringLiteral("Drawn by Weftmap"));
    generator.setResolution(screenDpi);
    // The size takes whole pixels while the view box keeps the exact figure: 100.4 wide becomes
    // 100 pixels showing 100.4 units, scaled slightly rather than cut.
    generator.setSize(size.toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    // Declared after the generator, so it is destroyed first and ends the document while the
    // generator still exists.
    QPainter painter(&generator);
    prepare(painter);
    paint(painter, QRectF(QPointF(0, 0), size));
}

void writePdf(QIODevice &out, const QSizeF &size, const PaintFunction &paint, const QString &title)
{
    // At the screen's resolution one device unit is one figure pixel and fonts
    // keep their screen size; PDF coordinates are not rounded to it.
    QPdfWriter writer(&out);
    writer.setResolution(screenDpi);
    // A point is 1/72 inch, so a figure screenDpi pixels wide becomes a page 72 points wide.
    // ExactMatch keeps Qt from taking a standard paper size that is nearly the same.
    writer.setPageSize(QPageSize(size * 72.0 / screenDpi, QPageSize::Point, QString(), QPageSize::ExactMatch));
    // Without margins the painter's origin is the corner of the page and the figure fills it.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Weftmap"));
    writer.setTitle(title);
    QPainter painter(&writer);
    prepare(painter);
    paint(painter, QRectF(QPointF(0, 0), size));
}

// Empty when the dialog is cancelled, which askFigureFile takes as calling off the whole export.
// The spin box has the same limits that exportPainting checks.
std::optional<int> askDpi(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(tr("Image resolution"));
    // Window managers cut a title wider than the window ("Image... lution");
    // the dialog is as wide as its title needs, with room for the buttons.
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160);
    auto *layout = new QFormLayout(&dialog);
    auto *dpi = new QSpinBox(&dialog);
    dpi->setObjectName(QStringLiteral("figureDpi"));
    dpi->setRange(minimumDpi, maximumDpi);
    dpi->setSingleStep(50);
    dpi->setValue(300);
    dpi->setSuffix(tr(" dpi"));
    layout->addRow(tr("Resolution:"), dpi);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (prompts::exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dpi->value();
}

// Compares translated texts, because the dialog hands back the filter as it was shown. Null when
// none is equal.
const FormatInfo *infoForFilter(const QString &filter)
{
    for (const FormatInfo &info : formats)
        if (filter == tr(info.filter))
            return &info;
    return nullptr;
}

// An empty source stands for everything in the scene, as its items lie at the moment of the call.
QRectF sceneArea(const QGraphicsScene &scene, const QRectF &source)
{
    return source.isEmpty() ? scene.itemsBoundingRect() : source;
}

// Keeps a reference to the scene, which must outlive the returned function; the area is copied. As
// callers also pass the area's size as the figure's size, source and target match and any scaling
// is left to the painter.
PaintFunction scenePainting(QGraphicsScene &scene, const QRectF &area)
{
    return [&scene, area](QPainter &painter, const QRectF &target) { scene.render(&painter, target, area); };
}

// Keeps a reference to the widget, which must outlive the returned function. QWidget::render takes
// an offset in whole pixels, hence toPoint().
PaintFunction widgetPainting(QWidget &widget)
{
    return [&widget](QPainter &painter, const QRectF &target) {
        widget.render(&painter, target.topLeft().toPoint(), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    };
}

} // namespace

// Only the part after the last dot counts, in either case: "plot.v2.PNG" is PNG, while "plot.v2"
// gives nothing.
std::optional<Format> formatForFile(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    for (const FormatInfo &info : formats)
        if (suffix == QLatin1String(info.suffix))
            return info.format;
    return std::nullopt;
}

// The product starts from a floating point width, so the division by screenDpi loses no fraction.
// Each side is at least 1: one that comes to 0.4 pixels would otherwise round to 0 and give a null
// image.
QSize pixelSize(const QSizeF &size, int dpi)
{
    return QSize(qMax(1, qRound(size.width() * dpi / screenDpi)), qMax(1, qRound(size.height() * dpi / screenDpi)));
}

// Checks the request, lets the writer of the chosen format fill a buffer and saves that. On
// failure it returns false with the reason in `error`, which may be null; on success `error` is
// left as it was. The resolution matters, and is checked, for PNG alone.
bool exportPainting(const QString &file, const QSizeF &size, const PaintFunction &paint,
                    const Options &options, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    if (size.width() < 1 || size.height() < 1) {
        message = tr("There is nothing to export to %1: the figure is empty.").arg(file);
        return false;
    }
    if (options.format == Format::Png && (options.dpi < minimumDpi || options.dpi > maximumDpi)) {
        message = tr("The resolution %1 dpi is outside %2 to %3 dpi.")
                      .arg(options.dpi)
                      .arg(minimumDpi)
                      .arg(maximumDpi);
        return false;
    }
    // Drawn in memory, then written in one piece: a failed export leaves any
    // earlier file as it was.
    QByteArray bytes;
    // The buffer writes into `bytes` without owning it, so `bytes` is declared first and outlives
    // it.
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QString why;
    switch (options.format) {
    case Format::Png:
        if (!writePng(out, size, paint, options.dpi, &why)) {
            message = tr("Cannot write %1: %2").arg(file, why);
            return false;
        }
        break;
    case Format::Svg:
        writeSvg(out, size, paint, options.title);
        break;
    case Format::Pdf:
        writePdf(out, size, paint, options.title);
        break;
    }
    out.close();
    if (const core::Error failure = core::saveWholeFile(file, bytes); failure.isSet()) {
        message = failure.toString();
        return false;
    }
    return true;
}

// The area is worked out once and used for both the size and the painting, so the two cannot
// differ.
bool exportScene(const QString &file, QGraphicsScene &scene, const Options &options, QString *error,
                 const QRectF &source)
{
    const QRectF area = sceneArea(scene, source);
    return exportPainting(file, area.size(), scenePainting(scene, area), options, error);
}

bool exportWidget(const QString &file, QWidget &widget, const Options &options, QString *error)
{
    return exportPainting(file, widget.size(), widgetPainting(widget), options, error);
}

// Asks for the file, then, where needed, about replacing one and about the resolution; turning
// down any of these gives an empty result. The returned file name always has a suffix that fits
// the format.
std::optional<Request> askFigureFile(QWidget *parent, const QString &caption)
{
    QStringList filters;
    for (const FormatInfo &info : formats)
        filters << tr(info.filter);
    // Named after the window the figure is in (subject, measure, interval).
    const QString title = parent ? parent->window()->windowTitle() : QString();
    QFileDialog dialog(parent, caption,
                       filefolders::suggestedFile(title, QLatin1Char('.') + QLatin1String(formats[0].suffix)),
                       filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QLatin1String(formats[0].suffix));
    // Keeps the suffix for names typed without one in step with the filter: after a change to SVG,
    // "plot" becomes "plot.svg".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        if (const FormatInfo *info = infoForFilter(filter))
            dialog.setDefaultSuffix(QLatin1String(info->suffix));
    });
    if (prompts::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;

    Request request;
    request.file = dialog.selectedFiles().first();
    // Gets the name as picked, before a suffix may be added below, and also when a later question
    // is turned down.
    filefolders::remember(request.file);
    // A known suffix wins over the filter: "plot.pdf" is written as PDF even with the PNG filter
    // chosen.
    if (const std::optional<Format> format = formatForFile(request.file)) {
        request.options.format = *format;
    } else {
        // A suffix of another kind: the chosen filter decides, and names the file.
        const FormatInfo *info = infoForFilter(dialog.selectedNameFilter());
        if (!info)
            info = &formats[0];
        request.options.format = info->format;
        // Added to the name, not put in place of its suffix: with the PNG filter "plot.v2" becomes
        // "plot.v2.png".
        request.file += QLatin1Char('.') + QLatin1String(info->suffix);
        // The dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(request.file)
            && prompts::message(parent, QMessageBox::Question, caption,
                                tr("%1 exists already.\nReplace it?").arg(QDir::toNativeSeparators(request.file)),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return std::nullopt;
    }
    // SVG and PDF are not asked about, since their writers make no use of the resolution.
    if (request.options.format == Format::Png) {
        const std::optional<int> dpi = askDpi(parent);
        if (!dpi)
            return std::nullopt;
        request.options.dpi = *dpi;
    }
    return request;
}

// False means either cancelled or failed. A failure has already been shown to the user, so a
// caller need not report it again.
bool exportInteractively(QWidget *parent, const QSizeF &size, const PaintFunction &paint, const QString &title)
{
    std::optional<Request> request = askFigureFile(parent, tr("Export figure"));
    if (!request)
        return false;
    request->options.title = title;
    QString error;
    if (exportPainting(request->file, size, paint, request->options, &error))
        return true;
    prompts::message(parent, QMessageBox::Warning, tr("Export failed"), error);
    return false;
}

bool exportSceneInteractively(QWidget *parent, QGraphicsScene &scene, const QRectF &source, const QString &title)
{
    // Fixed before the dialogs open, so size and painting still agree if items move meanwhile; the
    // items themselves are drawn as they stand after the dialogs close.
    const QRectF area = sceneArea(scene, source);
    return exportInteractively(parent, area.size(), scenePainting(scene, area), title);
}

// The size is taken before the dialogs open and the widget painted after they close, so it must
// live through them.
bool exportWidgetInteractively(QWidget *parent, QWidget &widget)
{
    return exportInteractively(parent, widget.size(), widgetPainting(widget));
}

// The counterpart of exportPainting for a figure::Figure, with the same use of `error`. The title
// in the options is not used, and the resolution goes to the PNG writer as given.
bool writeFigure(const QString &file, const figure::Figure &figure, const Options &options, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    figure::Rendered rendered;
    switch (options.format) {
    case Format::Svg:
        rendered.bytes = figure::toSvg(figure);
        break;
    case Format::Pdf:
        rendered = figure::toPdf(figure);
        break;
    case Format::Png:
        rendered = figure::toPng(figure, options.dpi);
        break;
    }
    if (!rendered.ok()) {
        message = tr("Cannot write %1: %2").arg(file, rendered.error);
        return false;
    }
    // Written in one piece: a failed export leaves any earlier file as it was.
    if (const core::Error failure = core::saveWholeFile(file, rendered.bytes); failure.isSet()) {
        message = failure.toString();
        return false;
    }
    return true;
}

bool exportFigureInteractively(QWidget *parent, const figure::Figure &figure)
{
    const std::optional<Request> request = askFigureFile(parent, tr("Export figure"));
    if (!request)
        return false;
    QString error;
    if (writeFigure(request->file, figure, request->options, &error))
        return true;
    prompts::message(parent, QMessageBox::Warning, tr("Export failed"), error);
    return false;
}

namespace {

// Sizes in figure pixels, used for measuring and painting alike. The gap of 4 under the bar and
// the half padding above the notes are written out in both footHeight and paintFramed and must be
// changed in both.
constexpr double FramePadding = 12.0;
constexpr double TitleSize = 14.0; // pixels
constexpr double BarHeight = 14.0;
constexpr double NoteSize = 11.0;
// Strips that make up the colour bar; on a bar 360 pixels wide each takes about 2.8.
constexpr int BarSteps = 128;

// Sized in pixels instead of points, so the text takes the same room whatever resolution the
// device reports.
QFont frameFont(double pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(pixels));
    font.setBold(bold);
    return font;
}

double lineHeight(double pixels)
{
    return QFontMetricsF(frameFont(pixels)).height();
}

// Includes the gap below the title. Without a title it is 0 and the content moves up to the top
// padding.
double titleHeight(const Frame &frame)
{
    return frame.title.isEmpty() ? 0.0 : lineHeight(TitleSize) + FramePadding;
}

// Must equal what paintFramed draws below the content. A bar with a label and two notes take 12 +
// 14 + 4 pixels and two lines, then 6 pixels and two lines: 36 pixels and four lines.
double footHeight(const Frame &frame)
{
    double h = 0;
    if (frame.colourBar)
        h += FramePadding + BarHeight + 4 + lineHeight(NoteSize) * (frame.barLabel.isEmpty() ? 1 : 2);
    if (!frame.notes.isEmpty())
        h += FramePadding * 0.5 + lineHeight(NoteSize) * frame.notes.size();
    return h;
}

// Three significant digits: 0.12345 reads 0.123, and 1234 reads 1.23e+03.
QString tick(double value)
{
    // Adding 0 turns -0 into 0.
    return QString::number(value + 0.0, 'g', 3);
}

} // namespace

// A title wider than the content widens the frame: content 300 wide under a title of 400 gives
// 424. The title is measured in bold, as it is drawn.
QSizeF framedSize(const Frame &frame, const QSizeF &content)
{
    const QFontMetricsF title(frameFont(TitleSize, true));
    const double width = std::max(content.width(), title.horizontalAdvance(frame.title)) + 2 * FramePadding;
    return QSizeF(width, FramePadding + titleHeight(frame) + content.height() + footHeight(frame) + FramePadding);
}

// Relative to the frame's own corner, with the content centred across: 300 within 424 starts at x
// = 62. paintFramed places the content by this same function.
QPointF framedContentOrigin(const Frame &frame, const QSizeF &content)
{
    return QPointF((framedSize(frame, content).width() - content.width()) / 2, FramePadding + titleHeight(frame));
}

// Works from top to bottom with `y` as the upper edge of the next part. Only the corner of
// `target` is used: the size comes from framedSize and nothing is scaled to fit, so callers should
// give the figure that size. The painter's state is restored at the end.
void paintFramed(QPainter &painter, const QRectF &target, const Frame &frame, const QSizeF &content,
                 const PaintFunction &paintContent)
{
    const QSizeF size = framedSize(frame, content);
    painter.save();
    painter.translate(target.topLeft());
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    double y = FramePadding;
    painter.setPen(Qt::black);
    if (!frame.title.isEmpty()) {
        painter.setFont(frameFont(TitleSize, true));
        painter.drawText(QRectF(FramePadding, y, size.width() - 2 * FramePadding, lineHeight(TitleSize)),
                         Qt::AlignHCenter | Qt::AlignVCenter, frame.title);
        y += titleHeight(frame);
    }
    // A state of its own for the content, so that a pen, font, clip or transform it leaves behind
    // does not reach the bar and notes below.
    painter.save();
    paintContent(painter, QRectF(framedContentOrigin(frame, content), content));
    painter.restore();
    y += content.height();

    painter.setFont(frameFont(NoteSize));
    painter.setPen(Qt::black);
    const double noteLine = lineHeight(NoteSize);
    if (frame.colourBar && frame.colourAt) {
        y += FramePadding;
        // At most 360 wide and centred: a frame of 424 gives a bar of 360 starting at 32, a frame
        // of 200 one of 176 starting at 12.
        const double barWidth = std::min(360.0, size.width() - 2 * FramePadding);
        const double x0 = (size.width() - barWidth) / 2;
        const double span = frame.high - frame.low;
        // Smoothed edges would mix each strip with the white behind it and show as fine lines
        // across the bar.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int k = 0; k < BarSteps; ++k) {
            // The colour at the middle of the strip: from -1 to 1 the first strip takes -0.992 and
            // the last 0.992.
            const double value = frame.low + span * (k + 0.5) / BarSteps;
            // The extra half pixel overlaps the next strip and closes gaps from rounding; the
            // outline drawn afterwards covers what the last strip has too much.
            painter.fillRect(QRectF(x0 + barWidth * k / BarSteps, y, barWidth / BarSteps + 0.5, BarHeight),
                             frame.colourAt(value));
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(80, 80, 80), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(x0, y, barWidth, BarHeight));
        y += BarHeight + 4;
        painter.setPen(Qt::black);
        // The ends, and 0 where the scale crosses it.
        const auto mark = [&](double value, Qt::Alignment align) {
            // When both ends are equal there is no span to divide by, and the mark stays at the
            // left end.
            const double x = span > 0 ? x0 + barWidth * (value - frame.low) / span : x0;
            // The low end's text starts at its mark and the high end's stops there, so both stay
            // under the bar; other marks are centred.
            const QRectF box = align & Qt::AlignLeft    ? QRectF(x, y, 80, noteLine)
                               : align & Qt::AlignRight ? QRectF(x - 80, y, 80, noteLine)
                                                        : QRectF(x - 40, y, 80, noteLine);
            painter.drawText(box, align | Qt::AlignTop, tick(value));
        };
        mark(frame.low, Qt::AlignLeft);
        mark(frame.high, Qt::AlignRight);
        if (frame.low < 0 && frame.high > 0 && span > 0) {
            // Distance of 0 from the left end. It must be more than 40 pixels, half a text box,
            // from both ends to be marked: on a bar of 360, a scale from -1 to 3 puts it at 90 and
            // shows it, one from -1 to 9 puts it at 36 and leaves it out.
            const double zero = barWidth * -frame.low / span;
            if (zero > 40 && barWidth - zero > 40)
                mark(0.0, Qt::AlignHCenter);
        }
        y += noteLine;
        if (!frame.barLabel.isEmpty()) {
            painter.drawText(QRectF(x0, y, barWidth, noteLine), Qt::AlignHCenter | Qt::AlignTop, frame.barLabel);
            y += noteLine;
        }
    }
    if (!frame.notes.isEmpty()) {
        // The same half padding as in footHeight, which leaves a full padding below the last note.
        y += FramePadding * 0.5;
        painter.setPen(QColor(60, 60, 60));
        for (const QString &note : frame.notes) {
            painter.drawText(QRectF(FramePadding, y, size.width() - 2 * FramePadding, noteLine),
                             Qt::AlignHCenter | Qt::AlignTop, note);
            y += noteLine;
        }
    }
    painter.restore();
}

} // namespace figureexport

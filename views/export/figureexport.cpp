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

bool writePng(QIODevice &out, const QSizeF &size, const PaintFunction &paint, int dpi, QString *error)
{
    const QSize pixels = pixelSize(size, dpi);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        *error = tr("%1 x %2 pixels are too many for one image; choose a lower resolution.")
                     .arg(pixels.width())
                     .arg(pixels.height());
        return false;
    }
    image.fill(Qt::white);
    {
        // Fonts are sized at the image's own (screen) resolution while painting,
        // and the whole figure is scaled up, so text keeps its place.
        QPainter painter(&image);
        prepare(painter);
        painter.scale(double(pixels.width()) / size.width(), double(pixels.height()) / size.height());
        paint(painter, QRectF(QPointF(0, 0), size));
    }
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

void writeSvg(QIODevice &out, const QSizeF &size, const PaintFunction &paint)
{
    QSvgGenerator generator;
    generator.setOutputDevice(&out);
    generator.setResolution(screenDpi);
    generator.setSize(size.toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    QPainter painter(&generator);
    prepare(painter);
    paint(painter, QRectF(QPointF(0, 0), size));
}

void writePdf(QIODevice &out, const QSizeF &size, const PaintFunction &paint)
{
    // At the screen's resolution one device unit is one figure pixel and fonts
    // keep their screen size; PDF coordinates are not rounded to it.
    QPdfWriter writer(&out);
    writer.setResolution(screenDpi);
    writer.setPageSize(QPageSize(size * 72.0 / screenDpi, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Weftmap"));
    QPainter painter(&writer);
    prepare(painter);
    paint(painter, QRectF(QPointF(0, 0), size));
}

std::optional<int> askDpi(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(tr("Image resolution"));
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

const FormatInfo *infoForFilter(const QString &filter)
{
    for (const FormatInfo &info : formats)
        if (filter == tr(info.filter))
            return &info;
    return nullptr;
}

QRectF sceneArea(const QGraphicsScene &scene, const QRectF &source)
{
    return source.isEmpty() ? scene.itemsBoundingRect() : source;
}

PaintFunction scenePainting(QGraphicsScene &scene, const QRectF &area)
{
    return [&scene, area](QPainter &painter, const QRectF &target) { scene.render(&painter, target, area); };
}

PaintFunction widgetPainting(QWidget &widget)
{
    return [&widget](QPainter &painter, const QRectF &target) {
        widget.render(&painter, target.topLeft().toPoint(), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    };
}

} // namespace

std::optional<Format> formatForFile(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    for (const FormatInfo &info : formats)
        if (suffix == QLatin1String(info.suffix))
            return info.format;
    return std::nullopt;
}

QSize pixelSize(const QSizeF &size, int dpi)
{
    return QSize(qMax(1, qRound(size.width() * dpi / screenDpi)), qMax(1, qRound(size.height() * dpi / screenDpi)));
}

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
        writeSvg(out, size, paint);
        break;
    case Format::Pdf:
        writePdf(out, size, paint);
        break;
    }
    out.close();
    if (const core::Error failure = core::saveWholeFile(file, bytes); failure.isSet()) {
        message = failure.toString();
        return false;
    }
    return true;
}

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
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        if (const FormatInfo *info = infoForFilter(filter))
            dialog.setDefaultSuffix(QLatin1String(info->suffix));
    });
    if (prompts::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;

    Request request;
    request.file = dialog.selectedFiles().first();
    filefolders::remember(request.file);
    if (const std::optional<Format> format = formatForFile(request.file)) {
        request.options.format = *format;
    } else {
        // A suffix of another kind: the chosen filter decides, and names the file.
        const FormatInfo *info = infoForFilter(dialog.selectedNameFilter());
        if (!info)
            info = &formats[0];
        request.options.format = info->format;
        request.file += QLatin1Char('.') + QLatin1String(info->suffix);
        // The dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(request.file)
            && prompts::message(parent, QMessageBox::Question, caption,
                                tr("%1 exists already.\nReplace it?").arg(QDir::toNativeSeparators(request.file)),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return std::nullopt;
    }
    if (request.options.format == Format::Png) {
        const std::optional<int> dpi = askDpi(parent);
        if (!dpi)
            return std::nullopt;
        request.options.dpi = *dpi;
    }
    return request;
}

bool exportInteractively(QWidget *parent, const QSizeF &size, const PaintFunction &paint)
{
    const std::optional<Request> request = askFigureFile(parent, tr("Export figure"));
    if (!request)
        return false;
    QString error;
    if (exportPainting(request->file, size, paint, request->options, &error))
        return true;
    prompts::message(parent, QMessageBox::Warning, tr("Export failed"), error);
    return false;
}

bool exportSceneInteractively(QWidget *parent, QGraphicsScene &scene, const QRectF &source)
{
    const QRectF area = sceneArea(scene, source);
    return exportInteractively(parent, area.size(), scenePainting(scene, area));
}

bool exportWidgetInteractively(QWidget *parent, QWidget &widget)
{
    return exportInteractively(parent, widget.size(), widgetPainting(widget));
}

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

} // namespace figureexport

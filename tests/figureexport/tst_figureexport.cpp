/*
 * Checks figure export from both ends: the writers, which turn a paint function, a scene or a
 * widget into PNG, SVG or PDF, and the prompts that choose the file, format and resolution. The
 * writer tests save into a fresh temporary folder and read the file back, looking at pixels for
 * PNG and at the raw bytes for SVG and PDF. The prompt tests queue their answers in
 * ScriptedPrompts before calling the export code, because the dialogs are answered while that call
 * is still running. Afterwards they compare the dialogs seen with the resulting request.
 */
#include "views/export/figureexport.h"

#include "support/scriptedprompts.h"

#include <QFile>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// Format is a column type in the data tables below; addColumn and QFETCH carry values through the
// meta-type system, so the enum has to be declared to it.
Q_DECLARE_METATYPE(figureexport::Format)

using figureexport::Format;
using figureexport::Options;

namespace {

// A 200 x 100 figure: a frame and one label.
void paintLabelled(QPainter &painter, const QRectF &target)
{
    // Inset by one unit on each side so that the stroke stays inside the target. The PNG test
    // relies on it when it looks for the left edge at x = 1.
    painter.drawRect(target.adjusted(1, 1, -1, -1));
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // Centred, so the area near the upper left corner stays blank for the background check. The
    // SVG test searches for this exact text.
    painter.drawText(target, Qt::AlignCenter, QStringLiteral("Left insula"));
}

// A file that cannot be opened gives an empty array, so the content checks of the callers fail
// instead of reading stale or undefined data.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each slot once per row added by the slot of the same name ending in _data, or just
// once where there is none.
class TestFigureExport : public QObject
{
    Q_OBJECT

private slots:
    void pngHasThePixelsAndMetadataOfItsDpi_data();
    void pngHasThePixelsAndMetadataOfItsDpi();
    void vectorFormatsKeepTextAsText();
    void scenesAndWidgetsExportTheirLabels();
    void failuresNameTheCauseAndKeepEarlierFiles_data();
    void failuresNameTheCauseAndKeepEarlierFiles();
    void promptsChooseFormatAndResolution_data();
    void promptsChooseFormatAndResolution();
    void failedInteractiveExportShowsAMessage();
    void appendedSuffixAsksBeforeReplacing_data();
    void appendedSuffixAsksBeforeReplacing();
};

void TestFigureExport::pngHasThePixelsAndMetadataOfItsDpi_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("screen 96 dpi") << 96 << QSize(200, 100);
    // Sizes are in pixels at 96 dpi: 200 * 300 / 96 = 625, and 100 * 300 / 96 = 312.5, which must
    // round up to 313.
    QTest::newRow("default 300 dpi") << 300 << QSize(625, 313);
    QTest::newRow("600 dpi") << 600 << QSize(1250, 625);
}

void TestFigureExport::pngHasThePixelsAndMetadataOfItsDpi()
{
    QFETCH(int, dpi);
    QFETCH(QSize, pixels);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("figure.png"));
    QString error;
    QVERIFY2(figureexport::exportPainting(file, QSizeF(200, 100), paintLabelled, Options{Format::Png, dpi, QString()}, &error),
             qPrintable(error));
    QImage image;
    QVERIFY(image.load(file, "PNG"));
    QCOMPARE(image.size(), pixels);
    // PNG stores whole pixels per metre, so the value read back is slightly off: 300 dpi is
    // 11811.02 per metre, stored as 11811, which gives 299.9995 and needs the rounding.
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), dpi);
    QCOMPARE(qRound(image.dotsPerMeterY() * 0.0254), dpi);
    // The frame is scaled with the figure: its left edge is dark halfway down.
    QVERIFY(qGray(image.pixel(qRound(1.0 * dpi / 96), pixels.height() / 2)) < 128);
    // A point between frame and label, (78, 78) at 300 dpi, must be pure white. A background left
    // as transparent black would give 0 here.
    QCOMPARE(qGray(image.pixel(pixels.width() / 8, pixels.height() / 4)), 255);
}

void TestFigureExport::vectorFormatsKeepTextAsText()
{
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("figure.svg"));
    const QString pdf = dir.filePath(QStringLiteral("figure.pdf"));
    QString error;
    // The 300 dpi passed here must not scale a vector figure: the viewBox checked below stays at
    // 200 x 100.
    QVERIFY2(figureexport::exportPainting(svg, QSizeF(200, 100), paintLabelled, Options{Format::Svg, 300, QString()}, &error),
             qPrintable(error));
    QVERIFY2(figureexport::exportPainting(pdf, QSizeF(200, 100), paintLabelled, Options{Format::Pdf, 300, QString()}, &error),
             qPrintable(error));

    const QByteArray svgText = readAll(svg);
    QVERIFY(svgText.contains("<text"));
    QVERIFY(svgText.contains(">Left insula</text>"));
    QVERIFY(svgText.contains("viewBox=\"0 0 200 100\""));

    // A PDF with an embedded font draws its text as text, not as paths; its
    // page is the figure's size in points (200 x 100 px at 96 dpi).
    const QByteArray pdfText = readAll(pdf);
    QVERIFY(pdfText.startsWith("%PDF-"));
    QVERIFY(pdfText.contains("/Font"));
    // Points are 1/72 inch, so 200 px become 200 * 72 / 96 = 150 and 100 px become 75. Latin-1
    // maps each byte to one character, which lets the expression run over the binary parts of the
    // PDF.
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(pdfText.constData(), pdfText.size()));
    QVERIFY(box.hasMatch());
    QCOMPARE(qRound(box.captured(1).toDouble()), 150);
    QCOMPARE(qRound(box.captured(2).toDouble()), 75);
}

void TestFigureExport::scenesAndWidgetsExportTheirLabels()
{
    QTemporaryDir dir;
    QGraphicsScene scene;
    scene.addRect(0, 0, 300, 120);
    scene.addSimpleText(QStringLiteral("Right amygdala"))->setPos(20, 40);
    const QString sceneFile = dir.filePath(QStringLiteral("scene.svg"));
    QString error;
    QVERIFY2(figureexport::exportScene(sceneFile, scene, Options{Format::Svg, 300, QString()}, &error), qPrintable(error));
    QVERIFY(readAll(sceneFile).contains(">Right amygdala</text>"));

    // The widget is never shown, so the export has to work on one that exists only in memory.
    // Layout and label become its children and go away with it.
    QWidget widget;
    auto *layout = new QVBoxLayout(&widget);
    layout->addWidget(new QLabel(QStringLiteral("Posterior cingulate")));
    widget.resize(240, 80);
    const QString widgetSvg = dir.filePath(QStringLiteral("widget.svg"));
    const QString widgetPng = dir.filePath(QStringLiteral("widget.png"));
    QVERIFY2(figureexport::exportWidget(widgetSvg, widget, Options{Format::Svg, 300, QString()}, &error), qPrintable(error));
    QVERIFY(readAll(widgetSvg).contains(">Posterior cingulate</text>"));
    QVERIFY2(figureexport::exportWidget(widgetPng, widget, Options{Format::Png, 192, QString()}, &error), qPrintable(error));
    // 192 dpi is twice 96, so 240 x 80 doubles to 480 x 160.
    QCOMPARE(QImageReader(widgetPng).size(), QSize(480, 160));
}

void TestFigureExport::failuresNameTheCauseAndKeepEarlierFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSizeF>("size");
    // A part of the error text that must appear in it, not the whole message.
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << "missing/figure.svg" << Format::Svg << 300 << QSizeF(200, 100)
                                    << "missing/figure.svg";
    QTest::newRow("dpi too low") << "kept.png" << Format::Png << 10 << QSizeF(200, 100) << "10 dpi";
    QTest::newRow("dpi too high") << "kept.png" << Format::Png << 5000 << QSizeF(200, 100) << "5000 dpi";
    QTest::newRow("empty figure") << "kept.pdf" << Format::Pdf << 300 << QSizeF(0, 0) << "empty";
}

void TestFigureExport::failuresNameTheCauseAndKeepEarlierFiles()
{
    QFETCH(QString, name);
    QFETCH(Format, format);
    QFETCH(int, dpi);
    QFETCH(QSizeF, size);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    {
        // Puts an older figure where the export will write. In the missing folder row the open
        // fails, since QFile creates no folders, and no file exists. The inner scope closes the
        // file, so its bytes are on disk before the export starts.
        QFile earlier(file);
        if (earlier.open(QIODevice::WriteOnly))
            earlier.write("earlier figure");
    }
    QString error;
    QVERIFY(!figureexport::exportPainting(file, size, paintLabelled, Options{format, dpi, QString()}, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    if (QFile::exists(file))
        QCOMPARE(readAll(file), QByteArray("earlier figure"));
}

void TestFigureExport::promptsChooseFormatAndResolution_data()
{
    // An empty name stands for cancelling the file dialog.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    // -1 means that no resolution prompt may appear, as for SVG and PDF.
    QTest::addColumn<int>("dpiAnswer"); // 0: the resolution prompt is cancelled
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("dpi");
    QTest::newRow("svg by suffix") << "f.svg" << "PNG image (*.png)" << -1 << true << "f.svg" << Format::Svg << 300;
    // A known suffix wins over the selected filter whatever its case, and the name keeps the case
    // it was typed in.
    QTest::newRow("pdf by suffix") << "f.PDF" << "PNG image (*.png)" << -1 << true << "f.PDF" << Format::Pdf << 300;
    QTest::newRow("png at 600 dpi") << "f.png" << "PNG image (*.png)" << 600 << true << "f.png" << Format::Png << 600;
    QTest::newRow("png at the default") << "f.png" << "SVG drawing (*.svg)" << 300 << true << "f.png" << Format::Png
                                        << 300;
    // "v2" is no figure suffix, so the filter decides, and its suffix is appended rather than put
    // in place of the typed one.
    QTest::newRow("other suffix takes the filter")
        << "f.v2" << "PDF document (*.pdf)" << -1 << true << "f.v2.pdf" << Format::Pdf << 300;
    // Without a request the test returns early, so the last three columns of this row and the next
    // are only fillers.
    QTest::newRow("resolution cancelled") << "f.png" << "PNG image (*.png)" << 0 << false << "" << Format::Png << 0;
    QTest::newRow("file cancelled") << "" << "PNG image (*.png)" << -1 << false << "" << Format::Png << 0;
}

void TestFigureExport::promptsChooseFormatAndResolution()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(int, dpiAnswer);
    QFETCH(bool, chosen);
    QFETCH(QString, file);
    QFETCH(Format, format);
    QFETCH(int, dpi);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    int offeredDpi = 0;
    bool fitsTitle = true;
    // Runs inside askFigureFile below, so the locals it captures by reference are still alive.
    prompts.handle([&](QDialog &d) {
        auto *fd = qobject_cast<QFileDialog *>(&d);
        if (!fd || typed.isEmpty())
            return int(QDialog::Rejected);
        fd->selectNameFilter(filter);
        fd->selectFile(dir.filePath(typed));
        return int(QDialog::Accepted);
    });
    if (dpiAnswer >= 0) {
        prompts.handle([&](QDialog &d) {
            auto *spin = d.findChild<QSpinBox *>(QStringLiteral("figureDpi"));
            if (!spin || dpiAnswer == 0)
                return int(QDialog::Rejected);
            // Read before any change, so it records what the prompt offers by itself.
            offeredDpi = spin->value();
            // Wide enough for its whole title beside a title bar's buttons
            // (a narrow one read "Image... lution").
            d.ensurePolished();
            fitsTitle = d.sizeHint().expandedTo(d.minimumSize()).width()
                        >= d.fontMetrics().horizontalAdvance(d.windowTitle()) + 100;
            // The 300 row accepts the prompt untouched, which shows that the offered value itself
            // reaches the request.
            if (dpiAnswer != 300)
                spin->setValue(dpiAnswer);
            return int(QDialog::Accepted);
        });
    }
    const std::optional<figureexport::Request> request = figureexport::askFigureFile(nullptr, QStringLiteral("Export"));
    QCOMPARE(prompts.pending(), 0);
    // Checked out here because QVERIFY returns without a value on failure, which a handler
    // returning int cannot do.
    QVERIFY(fitsTitle);
    QCOMPARE(request.has_value(), chosen);
    if (!chosen)
        return;
    // The first dialog seen is the file dialog, and its recorded text is the filter list, which Qt
    // separates with ";;".
    QCOMPARE(prompts.seen().first().text, QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"));
    QCOMPARE(QFileInfo(request->file).fileName(), file);
    QCOMPARE(request->options.format, format);
    if (format == Format::Png) {
        QCOMPARE(offeredDpi, 300);
        QCOMPARE(request->options.dpi, dpi);
    }
}

void TestFigureExport::failedInteractiveExportShowsAMessage()
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    // The folder "gone" does not exist, so both prompts succeed and only the writing fails.
    prompts.selectFile(dir.filePath(QStringLiteral("gone/figure.png")));
    prompts.chooseDpi(150);
    prompts.press(QMessageBox::Ok);
    QVERIFY(!figureexport::exportInteractively(nullptr, QSizeF(200, 100), paintLabelled));
    // In order: the file dialog, the resolution prompt, and the message about the failure.
    QCOMPARE(prompts.seen().size(), 3);
    QCOMPARE(prompts.seen().at(2).className, QStringLiteral("QMessageBox"));
    QVERIFY2(prompts.seen().at(2).text.contains(QStringLiteral("gone/figure.png")), qPrintable(prompts.seen().at(2).text));
}

void TestFigureExport::appendedSuffixAsksBeforeReplacing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("replace") << int(QMessageBox::Yes) << true;
    QTest::newRow("keep") << int(QMessageBox::No) << false;
}

// A name typed with a suffix of another kind is saved under the name with the
// format's suffix added: the file dialog never saw that name, so it never asked.
void TestFigureExport::appendedSuffixAsksBeforeReplacing()
{
    QFETCH(int, answer);
    QFETCH(bool, chosen);
    QTemporaryDir dir;
    // Carries the name that the export arrives at, "fig.txt" plus ".svg", not the name that will
    // be typed.
    QFile existing(dir.filePath(QStringLiteral("fig.txt.svg")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    ScriptedPrompts prompts;
    prompts.handle([&](QDialog &d) {
        auto *fd = qobject_cast<QFileDialog *>(&d);
        if (!fd)
            return int(QDialog::Rejected);
        fd->selectNameFilter(QStringLiteral("SVG drawing (*.svg)"));
        fd->selectFile(dir.filePath(QStringLiteral("fig.txt")));
        return int(QDialog::Accepted);
    });
    prompts.press(QMessageBox::StandardButton(answer));
    const std::optional<figureexport::Request> request = figureexport::askFigureFile(nullptr, QStringLiteral("Export"));
    QCOMPARE(prompts.pending(), 0);
    // Index 1 is the question that follows the file dialog.
    QCOMPARE(prompts.seen().at(1).className, QStringLiteral("QMessageBox"));
    QVERIFY2(prompts.seen().at(1).text.contains(QStringLiteral("fig.txt.svg")), qPrintable(prompts.seen().at(1).text));
    // Answering No has to give no request at all, so the caller is left without a name to write
    // to.
    QCOMPARE(request.has_value(), chosen);
    if (chosen)
        QCOMPARE(QFileInfo(request->file).fileName(), QStringLiteral("fig.txt.svg"));
}

// Creates the QApplication that widgets, dialogs and fonts need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFigureExport)
#include "tst_figureexport.moc"

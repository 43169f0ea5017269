// The figure layer (core/figure): what the writers produce and the rules the
// builders state for curves, labels, edges and groups.

#include "core/figure/cairowriter.h"
#include "core/figure/chartfigure.h"
#include "core/figure/circularfigure.h"
#include "core/figure/heatmapfigure.h"
#include "core/figure/svgwriter.h"

#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>

using namespace figure;

namespace {

// Big-endian 32-bit integer at offset k of a PNG.
quint32 be32(const QByteArray &png, int k)
{
    // Each byte is made unsigned before it is widened: where char is signed, a byte of 0x80 or
    // more would otherwise fill the upper bits with ones. The bytes 00 00 02 58 give 600.
    return (quint32(quint8(png[k])) << 24) | (quint32(quint8(png[k + 1])) << 16) | (quint32(quint8(png[k + 2])) << 8)
           | quint32(quint8(png[k + 3]));
}

// Makes n labels and, unless networks is null, n network names in contiguous runs. The integer
// division sets the borders: with 116 nodes and 8 groups, node 14 gives 112 / 116 = 0 and node 15
// gives 120 / 116 = 1. Names are appended, so the caller must pass an empty list.
QStringList ring(int n, QStringList *networks, int groups)
{
    QStringList labels;
    for (int k = 0; k < n; ++k) {
        labels.append(QStringLiteral("region %1").arg(k));
        if (networks)
            networks->append(QStringLiteral("net %1").arg(k * groups / n));
    }
    return labels;
}

// The curves of a figure whose hover text names an edge, by their title.
QMap<QString, Path> edgeCurves(const Figure &figure)
{
    // The key is the part of the title before the first colon, such as "region 3 – region 4".
    // Paths without ": " in their title are passed over, and of two equal keys the later curve
    // stays.
    QMap<QString, Path> curves;
    for (const Item &item : figure.items)
        if (const Path *path = std::get_if<Path>(&item); path && path->title.contains(QStringLiteral(": ")))
            curves.insert(path->title.section(QLatin1Char(':'), 0, 0), *path);
    return curves;
}

double distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

// The writer tests parse the bytes they get back, and the builder tests look through the items of
// the figure in memory, so no stored images are compared.
class TestFigure : public QObject
{
    Q_OBJECT

private slots:
    void svgIsStandaloneXml()
    {
        Figure figure;
        figure.width = 200;
        figure.height = 100;
        figure.title = QStringLiteral("a <title> & \"quotes\"");
        Text text;
        text.at = {10, 20};
        // Holds the characters XML must escape and the control character 1, which XML 1.0 does not
        // allow even when escaped. The writer is expected to put a space in its place.
        text.text = QStringLiteral("L<R & \"x\"\x01");
        text.rotation = 30;
        figure.add(text);
        Raster raster;
        raster.x = 0, raster.y = 0, raster.width = 30, raster.height = 20;
        raster.columns = 3, raster.rows = 2;
        // One palette index per cell, so columns x rows = 6 of them, each below the palette's 3
        // colours.
        raster.cells = {0, 1, 2, 2, 1, 0};
        // The half-transparent third colour is what makes a tRNS chunk necessary in the PNG.
        raster.palette = {Colour::rgb(0xff0000), Colour::rgb(0x00ff00), Colour::rgb(0x0000ff, 128)};
        figure.add(raster);
        Path path;
        // Uses every kind of step once, so that each has to be written in a form the parser
        // accepts.
        path.moveTo({0, 0}).quadTo({5, 5}, {10, 0}).cubicTo({1, 2}, {3, 4}, {5, 6}).close();
        path.paint.stroke = Colour::rgb(0x123456);
        path.title = QStringLiteral("an edge");
        figure.add(path);
        const QByteArray svg = toSvg(figure);

        QXmlStreamReader xml(svg);
        QStringList elements, texts;
        QString href;
        // atEnd() also turns true after a parse error, so the loop ends on broken XML and
        // hasError() below reports it.
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                elements.append(xml.name().toString());
                if (xml.name() == QLatin1String("image"))
                    href = xml.attributes().value(QStringLiteral("href")).toString();
                // readElementText() moves on to the closing tag and reports an error if it meets a
                // child element, so labels have to be plain text.
                if (xml.name() == QLatin1String("text"))
                    texts.append(xml.readElementText());
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(elements.first(), QStringLiteral("svg"));
        QVERIFY(elements.contains(QStringLiteral("path")));
        QCOMPARE(texts, QStringList{QStringLiteral("L<R & \"x\" ")});
        // The raster is a PNG inside the file, one pixel per cell, palette and transparency kept.
        QVERIFY(href.startsWith(QStringLiteral("data:image/png;base64,")));
        // Skips the 22 characters of the prefix checked above; what remains is pure base64.
        const QByteArray png = QByteArray::fromBase64(href.mid(22).toLatin1());
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        // A PNG starts with 8 signature bytes, then the length and type of the IHDR chunk at 4
        // bytes each. The width is therefore at offset 16, the height at 20 and the colour type at
        // 25.
        QCOMPARE(be32(png, 16), 3u);
        QCOMPARE(be32(png, 20), 2u);
        QCOMPARE(int(png[25]), 3); // colour type: palette
        QVERIFY(png.contains("PLTE") && png.contains("tRNS"));
        // Nothing refers outside the file.
        QVERIFY(!svg.contains("xlink:href=\"http") && !QString::fromUtf8(svg).contains(QRegularExpression(QStringLiteral("href=\"(?!data:)"))));
    }

    void pdfAndPngRender()
    {
        Figure figure;
        figure.width = 192;
        figure.height = 96;
        figure.add(Rect{0, 0, 96, 96, Paint{Colour::rgb(0x000000), Colour::none(), 1}, QString()});
        Text label;
        label.at = {100, 50};
        label.text = QStringLiteral("label");
        figure.add(label);
        const Rendered pdf = toPdf(figure);
        QVERIFY2(pdf.ok(), qPrintable(pdf.error));
        QVERIFY(pdf.bytes.startsWith("%PDF-"));
        // The page is the figure's size in points: 192 px at 96 per inch are 144 pt.
        QVERIFY(pdf.bytes.contains("/MediaBox [ 0 0 144 72 ]"));
        // The font's name must appear in the PDF, which shows that the label was set as text in
        // that font.
        QVERIFY(pdf.bytes.contains("DejaVu"));

        // Figure units are 1/96 inch, so 192 x 96 at 300 dpi become 600 x 300 pixels.
        const Rendered png = toPng(figure, 300);
        QVERIFY2(png.ok(), qPrintable(png.error));
        QCOMPARE(be32(png.bytes, 16), 600u);
        QCOMPARE(be32(png.bytes, 20), 300u);
        // indexOf finds the chunk's type; its data start 4 bytes later with the horizontal pixels
        // per metre. 300 dpi are 300 / 0.0254 = 11811.02, rounded to 11811.
        const int phys = png.bytes.indexOf("pHYs");
        QVERIFY(phys > 0);
        QCOMPARE(be32(png.bytes, phys + 4), quint32(std::lround(300 / 0.0254)));

        // Out of range and empty figures are refused with a reason.
        const Rendered tooFine = toPng(figure, MaximumDpi + 1);
        QVERIFY(!tooFine.ok() && tooFine.error.contains(QStringLiteral("dpi")));
        QVERIFY(!toPng(figure, MinimumDpi - 1).ok());
        QVERIFY(!toPdf(Figure{}).ok());
        // At 300 dpi this width alone means 125000 pixels. The dpi is within range, so the refusal
        // has to come from the pixel count.
        Figure huge = figure;
        huge.width = 40000;
        QVERIFY(toPng(huge, 300).error.contains(QStringLiteral("too many")));
    }

    void keptEdges_data()
    {
        QTest::addColumn<int>("strongest");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QString>("kept");
        // Zero for strongest and NaN for threshold mean no limit. The edges come sorted by
        // absolute weight, so -0.9 leads, and the lower node is named first.
        QTest::newRow("all") << 0 << double(NAN) << "0-2 1-2 0-1 2-3";
        QTest::newRow("strongest 2") << 2 << double(NAN) << "0-2 1-2";
        // The threshold is inclusive: edge 0-1 has a weight of exactly 0.5 and stays.
        QTest::newRow("threshold") << 0 << 0.5 << "0-2 1-2 0-1";
        // Both limits apply together: three edges pass the threshold, and the strongest one of
        // them is kept.
        QTest::newRow("both") << 1 << 0.5 << "0-2";
    }

    void keptEdges()
    {
        QFETCH(int, strongest);
        QFETCH(double, threshold);
        QFETCH(QString, kept);
        // Four labels make nodes 0 to 3 valid, which is why the edge to node 4 counts as out of
        // range.
        CircularContent content;
        content.labels = QStringList{"a", "b", "c", "d"};
        // Swapped ends, a duplicate, NaN, 0, a self-loop and a node out of range are never drawn.
        content.edges = {{1, 0, 0.5}, {0, 2, -0.9}, {2, 1, 0.7}, {1, 2, 0.7}, {2, 3, 0.2},
                      {0, 3, NAN}, {1, 3, 0.0}, {2, 2, 1.0}, {3, 4, 1.0}};
        content.strongest = strongest;
        content.threshold = threshold;
        QStringList got;
        // The namespace is needed because the test slot of the same name hides the function here.
        for (const Edge &e : figure::keptEdges(content))
            got.append(QStringLiteral("%1-%2").arg(e.i).arg(e.j));
        QCOMPARE(got.join(QLatin1Char(' ')), kept);
    }

    void curvesNeverLoopBetweenNeighbours()
    {
        QStringList networks;
        CircularContent content;
        // Network borders fall every 14 or 15 nodes: 3 and 4 are both in net 0, 14 and 15 are on
        // either side of the first border, and 1 and 60 are in nets 0 and 4.
        content.labels = ring(116, &networks, 8);
        content.networks = networks;
        // Neighbours within a network, nodes across the circle, and neighbours across a network boundary.
        content.edges = {{3, 4, 0.9}, {0, 58, 0.8}, {14, 15, 0.7}, {1, 60, 0.6}};
        const CircularFigure drawn = circularFigure(content);
        const QMap<QString, Path> curves = edgeCurves(drawn.figure);
        QCOMPARE(curves.size(), 4);
        // Returns the start point and a copy of the curve. The copy matters, since value() yields
        // a temporary that ends with the lambda. The names must be given in the order the title
        // uses, because a key that is not found yields a path without segments.
        const auto chord = [&](int i, int j) {
            const Path &p = curves.value(QStringLiteral("region %1 – region %2").arg(i).arg(j));
            return std::pair{p.segments.front().p[0], p};
        };
        // Within a network: a quadratic whose control point stays near the chord's middle
        // (the curve bows by half that distance: a shallow arc, no loop into the circle).
        {
            const auto [start, path] = chord(3, 4);
            QCOMPARE(path.segments.at(1).step, Path::Step::Quad);
            const Point end = path.segments.at(1).p[1];
            const Point middle{(start.x + end.x) / 2, (start.y + end.y) / 2};
            // In a quadratic step p[0] is the control point and p[1] the end. The curve's own bow
            // is half the control point's distance, so it stays under a quarter of the chord.
            QVERIFY(distance(path.segments.at(1).p[0], middle) < 0.5 * distance(start, end));
        }
        // Between neighbouring networks: the bundle pulls little, so the curve stays short.
        {
            const auto [start, path] = chord(14, 15);
            QCOMPARE(path.segments.at(1).step, Path::Step::Cubic);
            const Point end = path.segments.at(1).p[2];
            // In a cubic step p[0] and p[1] are control points and p[2] is the end. Going from one
            // end to the other by way of either control point must be less than twice the direct
            // distance, which rules out a pull towards the centre.
            for (const Point &control : {path.segments.at(1).p[0], path.segments.at(1).p[1]})
                QVERIFY(distance(control, start) + distance(control, end) < 2 * distance(start, end));
        }
        // Across the circle between networks: drawn in towards the networks' hubs.
        {
            const auto [start, path] = chord(1, 60);
            QCOMPARE(path.segments.at(1).step, Path::Step::Cubic);
            const Point hub = path.segments.at(1).p[0];
            // The first control point has to lie well away from the rim, at more than 0.4 of the
            // radius from the start.
            QVERIFY(distance(start, hub) > 0.4 * content.radius);
        }
        // The legend names every network.
        QCOMPARE(drawn.groups.names.size(), 8);
    }

    void labelsAtAtlasSizes()
    {
        // At 116 nodes every label fits; at 400 labels are thinned with the stated spacing,
        // the nodes with drawn edges first.
        for (const int n : {116, 400}) {
            CircularContent content;
            content.labels = ring(n, nullptr, 1);
            content.edges = {{0, 1, 0.9}, {1, 2, 0.8}, {5, n / 2, 0.7}};
            const CircularFigure drawn = circularFigure(content);
            QVector<double> shown;
            int texts = 0;
            for (const Item &item : drawn.figure.items)
                if (const Text *text = std::get_if<Text>(&item); text && text->text.startsWith(QStringLiteral("region"))) {
                    ++texts;
                    QVERIFY(text->size >= 7.0);
                }
            // labelShown and angles are indexed by node, not by position around the circle.
            for (int k = 0; k < n; ++k)
                if (drawn.labelShown[size_t(k)])
                    shown.append(drawn.angles[size_t(k)]);
            // The flags must agree with what was drawn: one text item for each label marked as
            // shown.
            QCOMPARE(texts, int(shown.size()));
            if (n == 116) {
                QCOMPARE(int(shown.size()), n);
                continue;
            }
            // With 400 nodes at least 134 labels must remain, so thinning may not be cruder than
            // the spacing demands, yet some must go.
            QVERIFY(shown.size() > n / 3 && shown.size() < n);
            // The node with the strongest edges first; its neighbour 0 gives way, the others far apart stay.
            for (const int node : {1, 5, n / 2})
                QVERIFY2(drawn.labelShown[size_t(node)], qPrintable(QString::number(node)));
            QVERIFY(!drawn.labelShown[0]);
            // An arc length divided by the radius is an angle in radians; the required arc is 7 /
            // 0.8 = 8.75 units.
            const double apart = (7.0 / 0.8) / content.radius;
            for (int a = 0; a < shown.size(); ++a)
                for (int b = a + 1; b < shown.size(); ++b) {
                    // The gap is measured the shorter way round. Angles of 0.1 and 6.2 differ by
                    // 6.1, but across the zero point they are just 0.18 apart.
                    const double d = std::fmod(std::abs(shown[a] - shown[b]), 2 * M_PI);
                    QVERIFY(std::min(d, 2 * M_PI - d) >= apart - 1e-9);
                }
        }
        // Long labels are cut, the full name kept for hovering.
        CircularContent content;
        // The name has 29 characters; the drawn text is its first 19 and an ellipsis, 20 in all.
        // The item's title keeps the full name and is used below to find it.
        content.labels = QStringList{"Frontal_Superior_Orbital_Left", "b", "c"};
        const CircularFigure drawn = circularFigure(content);
        bool cut = false;
        for (const Item &item : drawn.figure.items)
            if (const Text *text = std::get_if<Text>(&item); text && text->title == content.labels.first())
                cut = text->text == QStringLiteral("Frontal_Superior_Or…");
        QVERIFY(cut);
        QVERIFY(circularNodesCsv(content, drawn).contains("Frontal_Superior_Orbital_Left"));
    }

    void groupsOrderNodes()
    {
        const NodeGroups groups = groupNodes(6, {"DMN", "Vis", "DMN", "", "Vis", "DMN"});
        QCOMPARE(groups.names, QStringList({"DMN", "Vis", "(none)"}));
        // The networks come in the order of their first node, and the nodes within each keep their
        // own order: 0, 2, 5 for DMN, then 1, 4 for Vis, then 3, which has no network.
        QCOMPARE(groups.order, std::vector<int>({0, 2, 5, 1, 4, 3}));
        // Each entry is where a group begins in order, so a group's size is the distance to the
        // next start: 5 - 3 = 2 for Vis.
        QCOMPARE(groups.firstSlot, std::vector<int>({0, 3, 5}));
        QCOMPARE(groups.sizeOf(1), 2);
        // No or mismatched networks: one unnamed group in node order.
        for (const QStringList &networks : {QStringList(), QStringList{"a"}}) {
            const NodeGroups none = groupNodes(3, networks);
            QVERIFY(!none.grouped());
            QCOMPARE(none.order, std::vector<int>({0, 1, 2}));
        }
    }

    void matrixInNetworkOrder()
    {
        HeatmapContent content;
        content.rows = content.columns = 3;
        content.values = {1, 2, 3, 2, 4, 5, 3, 5, 6};
        content.rowLabels = content.columnLabels = QStringList{"a", "b", "c"};
        // Rows a and c share network x, so b moves to the end. As the matrix is square, the
        // columns must follow the same order without groups of their own.
        content.rowGroups = QStringList{"x", "y", "x"};
        content.square = true;
        content.scale = ColourScale::forValues(content.values, QStringLiteral("r"));
        const HeatmapFigure drawn = heatmapFigure(content);
        // Row c is read from the original third row 3, 5, 6 with its last two columns exchanged,
        // giving 3, 6, 5.
        QCOMPARE(QString::fromUtf8(heatmapCsv(content, drawn)), QStringLiteral(",a,c,b\na,1,3,2\nc,3,6,5\nb,2,5,4\n"));
        // Rows too small for labels name their networks instead.
        content.rows = content.columns = 40;
        content.values.assign(1600, 0.5);
        // Cleared first because ring() appends; the three old names would otherwise stay in front
        // and the count would no longer match the 40 rows.
        content.rowGroups.clear();
        content.rowLabels = content.columnLabels = ring(40, &content.rowGroups, 4);
        content.cellWidth = content.cellHeight = 3;
        QStringList texts;
        // The figure returned by the call lives until the loop ends, because items is reached as a
        // direct member of it.
        for (const Item &item : heatmapFigure(content).figure.items)
            if (const Text *text = std::get_if<Text>(&item))
                texts.append(text->text);
        QVERIFY(!texts.contains(QStringLiteral("region 0")));
        QVERIFY(texts.contains(QStringLiteral("net 0")) && texts.contains(QStringLiteral("net 3")));
    }

    void scalesAndTicks()
    {
        // One negative value is enough for a diverging scale. Its limits are symmetric about 0 and
        // set by the largest magnitude, 0.5, so 0 falls on the neutral middle colour; the NaN does
        // not affect them.
        const ColourScale signedScale = ColourScale::forValues({-0.2, 0.5, NAN}, QStringLiteral("t"));
        QCOMPARE(signedScale.kind, ColourScale::Kind::Diverging);
        QCOMPARE(signedScale.low, -0.5);
        QCOMPARE(signedScale.at(0.0), Colour::rgb(0xf7f7f7));
        QCOMPARE(signedScale.index(NAN), ColourScale::NanIndex);
        const ColourScale positive = ColourScale::forValues({0.2, 0.5}, QStringLiteral("r"));
        QCOMPARE(positive.kind, ColourScale::Kind::Sequential);
        QCOMPARE(positive.index(0.2), std::uint8_t(0));
        // 0.9 lies above the upper limit of 0.5 and is held at the last colour.
        QCOMPARE(positive.index(0.9), std::uint8_t(ColourScale::Steps - 1));
        // The ticks reach outwards to enclose the range. The vectors are compared exactly, so
        // adding up rounding errors would fail: 3 * 0.2 gives 0.6000000000000001, not 0.6.
        QCOMPARE(niceTicks(0.03, 0.97), std::vector<double>({0, 0.2, 0.4, 0.6, 0.8, 1.0}));
        QCOMPARE(niceTicks(-3, 7, 5), std::vector<double>({-4, -2, 0, 2, 4, 6, 8}));
        // Three significant digits, without an exponent even for small numbers and without padding
        // zeros, as the next value shows.
        QCOMPARE(formatNumber(0.000123456), QStringLiteral("0.000123"));
        QCOMPARE(formatNumber(-2.5), QStringLiteral("-2.5"));
    }
};

// Creates a QCoreApplication but no GUI application, so laying out labels and rendering must work
// without a display.
QTEST_GUILESS_MAIN(TestFigure)
#include "tst_figure.moc"

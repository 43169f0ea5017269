/*
 * Draws a matrix as a coloured raster with traces, bands, group strips, labels and legends around
 * it, and writes the same matrix as CSV. heatmapFigure first settles the row and column orders,
 * then measures the labels to find the grid's left edge, and lets y run down the page while parts
 * are added. The raster, labels and strips work in positions within those orders, while the
 * content is indexed by the original row and column. heatmapCsv takes the row order from the
 * finished figure, so it needs the content that figure was built from.
 */
#include "core/figure/heatmapfigure.h"

#include "core/figure/csvtext.h"
#include "core/figure/legend.h"

#include <QHash>

#include <algorithm>

namespace figure {
namespace {

constexpr double MinLabelCell = 6, MaxLabelFont = 10, ThinnedFont = 7;
constexpr double Strip = 6;
constexpr int LongestLabel = 24;
constexpr double TraceHeight = 60, BandHeight = 8;

// How one axis is labelled. shown is indexed by position along the axis, not by row or column
// number. A font of 0 means no labels at all, which heatmapFigure tests before it reserves room or
// puts group names there.
struct Axis
{
    std::vector<bool> shown;
    double font = 0;
    double extent = 0; // the longest label's width
};

Axis labelAxis(const QStringList &labels, const std::vector<int> &order, double cell, bool grouped)
{
    Axis axis;
    const int n = int(order.size());
    axis.shown.assign(size_t(n), false);
    // Without one label per entry the axis stays blank, which also keeps the later label lookups
    // within the list.
    if (labels.size() != n || n == 0)
        return axis;
    int every = 0;
    if (cell >= MinLabelCell) {
        every = 1;
        axis.font = std::min(MaxLabelFont, cell * 0.9);
    } else if (!grouped) {
        // Small cells on an ungrouped axis: at 2 pixels, ceil(7 / 2) = 4 labels every fourth
        // entry, 8 pixels apart. A grouped axis leaves the step at 0 and gets no labels.
        every = int(std::ceil(ThinnedFont / cell));
        axis.font = ThinnedFont;
    }
    for (int p = 0; every > 0 && p < n; p += every) {
        axis.shown[size_t(p)] = true;
        axis.extent = std::max(axis.extent, textWidth(abbreviated(labels.at(order[size_t(p)]), LongestLabel), axis.font));
    }
    return axis;
}

// Starts from 0, so values that are all negative or not finite give 0; the caller guards against
// that before dividing.
double scaleMaximum(const std::vector<double> &values)
{
    double most = 0;
    for (const double v : values)
        if (std::isfinite(v))
            most = std::max(most, v);
    return most;
}

} // namespace

HeatmapFigure heatmapFigure(const HeatmapContent &content)
{
    HeatmapFigure out;
    const int rows = std::max(0, content.rows), columns = std::max(0, content.columns);
    out.groups = groupNodes(rows, content.rowGroups);
    const NodeGroups &groups = out.groups;
    // True for a single group too, which still gets a strip; only the label rule asks for more
    // than one.
    const bool grouped = groups.grouped();
    std::vector<int> columnOrder;
    // Both axes of a square matrix share one order, which keeps the diagonal on the diagonal and
    // the groups as blocks along it.
    if (content.square && columns == rows) {
        columnOrder = groups.order;
    } else {
        for (int c = 0; c < columns; ++c)
            columnOrder.push_back(c);
    }
    const double cw = content.cellWidth, ch = content.cellHeight;
    const Axis rowAxis = labelAxis(content.rowLabels, groups.order, ch, grouped && groups.count() > 1);
    const Axis columnAxis = labelAxis(content.columnLabels, columnOrder, cw, content.square && grouped && groups.count() > 1);
    double groupNameWidth = 0;
    // When row labels are absent, group names take their place, so their width is measured at the
    // 9 pixels they are drawn with.
    if (grouped && rowAxis.font == 0) {
        for (const QString &name : groups.names)
            groupNameWidth = std::max(groupNameWidth, textWidth(name, 9));
    }

    Figure &fig = out.figure;
    fig.title = content.title;
    // Room from the page edge: margin, vertical axis title, labels, gap, strip. Groups with 50
    // pixel labels and no y label give 12 + 50 + 4 + 8 = 74.
    const double left = 12 + (content.yLabel.isEmpty() ? 0 : 16) + std::max(rowAxis.extent, groupNameWidth) + 4
                        + (grouped ? Strip + 2 : 0);
    const double gridWidth = cw * columns, gridHeight = ch * rows;
    const double width = std::max(left + gridWidth + 24, 320.0);
    double y = 8;
    y += addTitle(fig, content.title, width / 2, y);

    // Traces above, on the columns' scale.
    for (const Trace &trace : content.traces) {
        const double top = y + 14;
        // A threshold above the largest value raises the top of the scale, so its dashed line
        // stays inside the frame.
        double most = scaleMaximum(trace.values);
        if (std::isfinite(trace.threshold))
            most = std::max(most, trace.threshold);
        if (!(most > 0))
            most = 1;
        Text name;
        name.at = {left, top - 4};
        name.text = QStringLiteral("%1 (0 to %2)").arg(trace.name, formatNumber(most));
        name.size = 10;
        fig.add(name);
        fig.add(Rect{left, top, gridWidth, TraceHeight, Paint{Colour::none(), Colour::rgb(0xcccccc), 0.5}, QString()});
        Path line;
        // False after a value that is not finite, so the line breaks there and starts anew instead
        // of bridging the gap.
        bool open = false;
        for (int c = 0; c < columns && c < int(trace.values.size()); ++c) {
            const double v = trace.values[size_t(c)];
            if (!std::isfinite(v)) {
                open = false;
                continue;
            }
            // The half column centres the point within its column's width; negative values are
            // held at the bottom line.
            const Point p{left + cw * (c + 0.5), top + TraceHeight * (1 - std::clamp(v / most, 0.0, 1.0))};
            open ? line.lineTo(p) : line.moveTo(p);
            open = true;
        }
        line.paint.stroke = Colour::rgb(0x1f4e79);
        line.paint.strokeWidth = 1;
        fig.add(line);
        if (std::isfinite(trace.threshold)) {
            const double ty = top + TraceHeight * (1 - trace.threshold / most);
            for (double x = left; x < left + gridWidth; x += 8) {
                Path dash;
                dash.moveTo({x, ty}).lineTo({std::min(x + 4, left + gridWidth), ty});
                dash.paint.stroke = Colour::rgb(0xc0392b);
                fig.add(dash);
            }
        }
        y = top + TraceHeight + 2;
        if (!trace.marked.empty()) {
            for (int c = 0; c < columns && c < int(trace.marked.size()); ++c) {
                // At least one pixel wide, so that marks stay visible over narrower columns.
                if (trace.marked[size_t(c)])
                    fig.add(Rect{left + cw * c, y, std::max(cw, 1.0), 5, Paint{Colour::rgb(0xc0392b), Colour::none(), 1},
                                 trace.markName});
            }
            y += 7;
        }
    }

    // The band of column categories (conditions).
    if (content.columnBands.size() == columns && columns > 0) {
        QStringList categories;
        QHash<QString, int> index;
        Raster band;
        band.x = left;
        band.y = y + 2;
        band.width = gridWidth;
        band.height = BandHeight;
        band.columns = columns;
        band.rows = 1;
        // Categories are numbered as they first appear along the axis: A, A, B, A gives 0, 0, 1,
        // 0. The legend below walks the same order, so its colours match the band's.
        for (const int c : columnOrder) {
            const QString &name = content.columnBands.at(c);
            auto it = index.constFind(name);
            if (it == index.constEnd()) {
                it = index.insert(name, int(categories.size()));
                categories.append(name);
            }
            // Cells are single bytes, so categories from the 256th on share index 255.
            band.cells.push_back(std::uint8_t(std::min(*it, 255)));
        }
        for (int k = 0; k < std::min(int(categories.size()), 256); ++k)
            band.palette.push_back(groupColour(k + 3));
        fig.add(band);
        y += BandHeight + 6;
    }

    // Column labels on top (rotated), for a matrix and short axes.
    const bool topStrip = content.square && grouped;
    // The labels are turned upwards, so the longest one's width is the height to reserve. This and
    // the strip's room must be added before top is fixed.
    if (columnAxis.font > 0)
        y += columnAxis.extent + 4;
    if (topStrip)
        y += Strip + 4;
    const double top = y;

    // The cells.
    Raster cells;
    cells.x = left;
    cells.y = top;
    cells.width = gridWidth;
    cells.height = gridHeight;
    cells.columns = columns;
    cells.rows = rows;
    cells.palette = content.scale.palette();
    cells.cells.reserve(size_t(rows) * size_t(columns));
    // A value count that does not match the matrix shows every cell as NaN instead of reading
    // outside the values or at the wrong stride.
    const bool complete = content.values.size() == size_t(rows) * size_t(columns);
    for (const int r : groups.order)
        for (const int c : columnOrder)
            cells.cells.push_back(complete ? content.scale.index(content.values[size_t(r) * size_t(columns) + size_t(c)])
                                           : ColourScale::NanIndex);
    if (rows > 0 && columns > 0)
        fig.add(cells);
    fig.add(Rect{left, top, gridWidth, gridHeight, Paint{Colour::none(), Colour::rgb(0x555555), 0.6}, QString()});

    // Network blocks: strips, boundaries and names.
    if (grouped) {
        for (int g = 0; g < groups.count(); ++g) {
            // Doubles, because size / 2 below must keep its half for groups of odd size.
            const double start = groups.firstSlot[size_t(g)], size = groups.sizeOf(g);
            fig.add(Rect{left - Strip - 2, top + start * ch, Strip, size * ch, Paint{groupColour(g), Colour::none(), 1},
                         groups.names.at(g)});
            if (content.square)
                fig.add(Rect{left + start * cw, top - Strip - 2, size * cw, Strip,
                             Paint{groupColour(g), Colour::none(), 1}, groups.names.at(g)});
            if (g > 0) {
                Path line;
                line.moveTo({left, top + start * ch}).lineTo({left + gridWidth, top + start * ch});
                if (content.square)
                    line.moveTo({left + start * cw, top}).lineTo({left + start * cw, top + gridHeight});
                line.paint.stroke = Colour::rgb(0x222222);
                line.paint.strokeWidth = 0.8;
                fig.add(line);
            }
            // A name needs a block at least as high as its font; lower ones are still named by the
            // strip's title.
            if (rowAxis.font == 0 && size * ch >= 9) {
                Text name;
                name.at = {left - Strip - 5, top + (start + size / 2) * ch};
                name.text = groups.names.at(g);
                name.size = 9;
                name.anchor = Anchor::End;
                name.baseline = Baseline::Middle;
                fig.add(name);
            }
        }
    }
    for (size_t p = 0; p < groups.order.size(); ++p) {
        // Only shown positions have a checked label list, so this test must precede the lookup.
        if (!rowAxis.shown[p])
            continue;
        const QString &label = content.rowLabels.at(groups.order[p]);
        Text text;
        text.at = {left - (grouped ? Strip + 4 : 3), top + (double(p) + 0.5) * ch};
        text.text = abbreviated(label, LongestLabel);
        text.size = rowAxis.font;
        text.anchor = Anchor::End;
        text.baseline = Baseline::Middle;
        if (text.text != label)
            text.title = label;
        fig.add(text);
    }
    for (size_t p = 0; p < columnOrder.size(); ++p) {
        if (columnAxis.font == 0 || !columnAxis.shown[p])
            continue;
        const QString &label = content.columnLabels.at(columnOrder[p]);
        Text text;
        text.at = {left + (double(p) + 0.5) * cw, top - (topStrip ? Strip + 4 : 3)};
        text.text = abbreviated(label, LongestLabel);
        text.size = columnAxis.font;
        // Turned by -90 with the default Start anchor, the text runs upwards from just above the
        // grid.
        text.rotation = -90;
        text.baseline = Baseline::Middle;
        if (text.text != label)
            text.title = label;
        fig.add(text);
    }

    y = top + gridHeight + 6;
    if (!content.xLabel.isEmpty()) {
        Text x;
        x.at = {left + gridWidth / 2, y + 10};
        x.text = content.xLabel;
        x.size = LegendFont;
        x.anchor = Anchor::Middle;
        fig.add(x);
        y += 18;
    }
    if (!content.yLabel.isEmpty()) {
        Text label;
        label.at = {14, top + gridHeight / 2};
        label.text = content.yLabel;
        label.size = LegendFont;
        label.anchor = Anchor::Middle;
        label.rotation = -90;
        fig.add(label);
    }

    // Legends: colour bar, condition bands, groups, notes.
    const double margin = 12;
    const double barWidth = std::min(240.0, width - 2 * margin);
    y += addColourBar(fig, content.scale, margin, y + 4, barWidth) + 8;
    if (content.columnBands.size() == columns && columns > 0) {
        QStringList categories;
        for (const int c : columnOrder)
            if (!categories.contains(content.columnBands.at(c)))
                categories.append(content.columnBands.at(c));
        // The band's colours start three groups in, apart from the networks'.
        double cx = margin;
        for (int k = 0; k < categories.size(); ++k) {
            // A 10 pixel swatch, 4 of gap, the text and 14 to the next entry.
            const double entry = 14 + textWidth(categories.at(k), LegendFont) + 14;
            // The first entry of a line is placed even when it is too wide, which avoids an empty
            // line.
            if (cx > margin && cx + entry > width - margin) {
                cx = margin;
                y += 16;
            }
            fig.add(Rect{cx, y, 10, 10, Paint{groupColour(k + 3), Colour::none(), 1}, QString()});
            Text name;
            name.at = {cx + 14, y + 5};
            name.baseline = Baseline::Middle;
            name.text = categories.at(k);
            name.size = LegendFont;
            fig.add(name);
            cx += entry;
        }
        y += 18;
    }
    if (grouped && content.groupLegend)
        y += addGroupLegend(fig, groups.names, margin, y, width - 2 * margin) + 4;
    for (const QString &note : content.notes) {
        Text line;
        line.at = {margin, y + 12};
        line.text = note;
        line.size = LegendFont;
        fig.add(line);
        y += 16;
    }
    fig.width = width;
    fig.height = y + 8;
    return out;
}

// Rows and columns come in the drawn order. A missing label is replaced by the entry's index, and
// values that do not fill the matrix are written as nan throughout.
QByteArray heatmapCsv(const HeatmapContent &content, const HeatmapFigure &figure)
{
    std::vector<int> columnOrder;
    if (content.square && content.columns == content.rows) {
        columnOrder = figure.groups.order;
    } else {
        for (int c = 0; c < content.columns; ++c)
            columnOrder.push_back(c);
    }
    QStringList header{QString()};
    for (const int c : columnOrder)
        header.append(content.columnLabels.value(c, QString::number(c)));
    QByteArray out = csvRow(header);
    const bool complete = content.values.size() == size_t(content.rows) * size_t(content.columns);
    for (const int r : figure.groups.order) {
        QStringList cells{content.rowLabels.value(r, QString::number(r))};
        for (const int c : columnOrder)
            cells.append(complete ? csvNumber(content.values[size_t(r) * size_t(content.columns) + size_t(c)]) : QStringLiteral("nan"));
        out += csvRow(cells);
    }
    return out;
}

} // namespace figure

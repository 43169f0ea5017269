/*
 * Lays out bar, line and point series as a Figure and writes the same data as CSV. chartFigure
 * finds the finite range of the data, widens it to whole ticks with niceTicks and takes the left
 * margin from the tick labels; only then can px and py map values to positions. Grid, labels,
 * series, legend and notes are added in that order, and `below` moves down past each block under
 * the plot until it gives the height. A non-empty category list switches both chartFigure and
 * chartCsv to category indices on the x axis.
 */
#include "core/figure/chartfigure.h"

#include "core/figure/colours.h"
#include "core/figure/csvtext.h"
#include "core/figure/legend.h"
#include "core/figure/nodegroups.h"

#include <algorithm>

namespace figure {
namespace {

constexpr double TickFont = 10;
constexpr int LongestCategory = 18;

} // namespace

// The step is the smallest of 1, 2, 5 or 10 times a power of ten that reaches range / count. For 0
// to 0.93 and a count of 5, the raw step is 0.186, the power 0.1 and the step 0.2, which gives 0,
// 0.2 and so on up to 1. Limits in the wrong order are swapped, and a limit that is not finite
// gives the ticks 0 and 1.
std::vector<double> niceTicks(double low, double high, int count)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return {0, 1};
    if (low > high)
        std::swap(low, high);
    // A single value is padded to a range, or the logarithm below would be taken of zero: 5
    // becomes 4.5 to 5.5, and 0 becomes -1 to 1.
    if (low == high) {
        const double pad = low == 0 ? 1 : std::abs(low) * 0.1;
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / std::max(1, count);
    const int exponent = int(std::floor(std::log10(raw)));
    const double power = std::pow(10.0, exponent);
    double multiple = 1;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        multiple = m;
        if (raw <= m * power)
            break;
    }
    const double step = multiple * power;
    // Each tick as a whole number of units of the power of ten, divided when
    // that power is below 1, so that 0.6 prints as 0.6 and not 0.6000000000000001.
    const double units = exponent < 0 ? std::pow(10.0, -exponent) : 1.0;
    const auto tick = [&](long long k) {
        const double whole = double(k) * multiple;
        return exponent < 0 ? whole / units : whole * power;
    };
    std::vector<double> ticks;
    // The small allowance absorbs rounding: a quotient of 2.9999999999999996 counts as 3 and does
    // not add a whole step below the range.
    const long long first = std::llround(std::floor(low / step + 1e-9)), last = std::llround(std::ceil(high / step - 1e-9));
    // The cap bounds the result for a large count; ticks cut off by it end below high.
    for (long long k = first; k <= last && ticks.size() < 100; ++k)
        ticks.push_back(tick(k) == 0 ? 0.0 : tick(k));
    return ticks;
}

Figure chartFigure(const ChartContent &content)
{
    Figure fig;
    fig.title = content.title;
    const bool categorical = !content.categories.isEmpty();

    // The limits start inverted so that the first finite point sets both ends. Without one, low
    // stays above high, which the checks below turn into 0 to 1.
    double xLow = INFINITY, xHigh = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
    bool bars = false;
    for (const Series &s : content.series) {
        bars = bars || s.kind == Series::Kind::Bars;
        for (size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
            if (!std::isfinite(s.x[k]) || !std::isfinite(s.y[k]))
                continue;
            xLow = std::min(xLow, s.x[k]);
            xHigh = std::max(xHigh, s.x[k]);
            yLow = std::min(yLow, s.y[k]);
            yHigh = std::max(yHigh, s.y[k]);
        }
    }
    if (std::isfinite(content.referenceY)) {
        yLow = std::min(yLow, content.referenceY);
        yHigh = std::max(yHigh, content.referenceY);
    }
    // Bars grow from zero, so zero must lie on the axis even when the values are far from it.
    if (bars || content.zeroLine) {
        yLow = std::min(yLow, 0.0);
        yHigh = std::max(yHigh, 0.0);
    }
    if (!(yLow <= yHigh))
        yLow = 0, yHigh = 1;
    const std::vector<double> yTicks = niceTicks(yLow, yHigh, 5);
    // The axis runs from the first tick to the last: values from 3 to 47 give a step of 10 and an
    // axis from 0 to 50.
    yLow = yTicks.front();
    yHigh = yTicks.back();
    std::vector<double> xTicks;
    if (categorical) {
        // Category k is centred on x = k with half a slot on each side. With 4 categories on a
        // width of 480 a slot is 120, and the first centre lies 60 from the left edge.
        xLow = -0.5;
        xHigh = content.categories.size() - 0.5;
    } else {
        if (!(xLow <= xHigh))
            xLow = 0, xHigh = 1;
        xTicks = niceTicks(xLow, xHigh, 6);
        xLow = xTicks.front();
        xHigh = xTicks.back();
    }

    double yTickWidth = 0;
    for (const double t : yTicks)
        yTickWidth = std::max(yTickWidth, textWidth(formatNumber(t, 4), TickFont));
    // Category labels turn upright when they would not fit side by side.
    const double slot = categorical ? content.plotWidth / content.categories.size() : 0;
    double categoryWidth = 0;
    for (const QString &c : content.categories)
        categoryWidth = std::max(categoryWidth, textWidth(abbreviated(c, LongestCategory), TickFont));
    const bool upright = categorical && categoryWidth + 4 > slot;
    // Upright labels need 1.2 font sizes each, here 12. With 100 categories on a width of 480 a
    // slot is 4.8, so 12 / 4.8 = 2.5 is rounded up and every third category gets a label.
    const int every = upright ? std::max(1, int(std::ceil(TickFont * 1.2 / std::max(slot, 1e-9)))) : 1;

    // Room for the y label, the widest tick text and a gap: with a label and ticks 20 wide this is
    // 14 + 16 + 20 + 6 = 56.
    const double left = 14 + (content.yLabel.isEmpty() ? 0 : 16) + yTickWidth + 6;
    const double width = left + content.plotWidth + 20;
    double y = 8;
    y += addTitle(fig, content.title, width / 2, y);
    const double top = y + 6;
    const double bottom = top + content.plotHeight;
    const auto px = [&](double x) { return left + (x - xLow) / (xHigh - xLow) * content.plotWidth; };
    // Figure positions grow downwards, so larger values are subtracted from the bottom edge.
    const auto py = [&](double v) { return bottom - (v - yLow) / (yHigh - yLow) * content.plotHeight; };

    // Grid and axes.
    for (const double t : yTicks) {
        Path grid;
        grid.moveTo({left, py(t)}).lineTo({left + content.plotWidth, py(t)});
        // The zero line is the grid line of the tick at 0, which exists because zeroLine also put
        // 0 into the range.
        grid.paint.stroke = t == 0 && content.zeroLine ? Colour::rgb(0x888888) : Colour::rgb(0xeeeeee);
        fig.add(grid);
        Text tick;
        tick.at = {left - 5, py(t)};
        tick.text = formatNumber(t, 4);
        tick.size = TickFont;
        tick.anchor = Anchor::End;
        tick.baseline = Baseline::Middle;
        fig.add(tick);
    }
    fig.add(Rect{left, top, content.plotWidth, content.plotHeight, Paint{Colour::none(), Colour::rgb(0x888888), 0.8}, QString()});
    double below = bottom + 4;
    if (categorical) {
        double tallest = 0;
        for (int k = 0; k < content.categories.size(); k += every) {
            Text label;
            label.text = abbreviated(content.categories.at(k), LongestCategory);
            // A shortened label keeps the full name as its title.
            if (label.text != content.categories.at(k))
                label.title = content.categories.at(k);
            label.size = TickFont;
            if (upright) {
                label.at = {px(k), bottom + 5};
                label.rotation = 90;
                label.baseline = Baseline::Middle;
                tallest = std::max(tallest, textWidth(label.text, TickFont));
            } else {
                label.at = {px(k), bottom + 14};
                label.anchor = Anchor::Middle;
                tallest = 14;
            }
            fig.add(label);
        }
        below += tallest + 4;
    } else {
        for (const double t : xTicks) {
            Text tick;
            tick.at = {px(t), bottom + 14};
            tick.text = formatNumber(t, 4);
            tick.size = TickFont;
            tick.anchor = Anchor::Middle;
            fig.add(tick);
        }
        below += 16;
    }
    if (std::isfinite(content.referenceY)) {
        // The dashes are separate strokes, 4 long and 8 apart, the last one cut at the right edge
        // of the plot.
        for (double x = left; x < left + content.plotWidth; x += 8) {
            Path dash;
            dash.moveTo({x, py(content.referenceY)}).lineTo({std::min(x + 4, left + content.plotWidth), py(content.referenceY)});
            dash.paint.stroke = Colour::rgb(0xc0392b);
            fig.add(dash);
        }
    }

    // The series: bars side by side within a category, lines and points over them.
    int barSeries = 0;
    for (const Series &s : content.series)
        barSeries += s.kind == Series::Kind::Bars;
    // Number axes have no slots, so a bar group there takes a fiftieth of the plot width.
    const double categoryWidth2 = categorical ? content.plotWidth / content.categories.size() : content.plotWidth / 50;
    const double barWidth = categoryWidth2 * 0.8 / std::max(1, barSeries);
    int barIndex = 0;
    for (const Series &s : content.series) {
        const Colour colour = groupColour(s.colour);
        if (s.kind == Series::Kind::Bars) {
            for (size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
                if (!std::isfinite(s.y[k]) || !std::isfinite(s.x[k]))
                    continue;
                // The group fills 80 % of the slot and is centred on x. For two bar series and a
                // slot of 120 each bar is 48 wide, and they start 48 left of the centre and at the
                // centre.
                const double x0 = px(s.x[k]) - categoryWidth2 * 0.4 + barIndex * barWidth;
                // y0 is the upper edge for either sign: a value of -3 gives a bar from py(0) down
                // to py(-3). The minimum height below keeps a value of 0 visible.
                const double y0 = py(std::max(0.0, s.y[k])), y1 = py(std::min(0.0, s.y[k]));
                fig.add(Rect{x0, y0, std::max(barWidth - 0.5, 0.5), std::max(y1 - y0, 0.5), Paint{colour, Colour::none(), 1},
                             QStringLiteral("%1: %2").arg(categorical ? content.categories.value(int(s.x[k])) : formatNumber(s.x[k]),
                                                          formatNumber(s.y[k], 4))});
            }
            ++barIndex;
            continue;
        }
        if (s.kind == Series::Kind::Line) {
            Path line;
            bool open = false;
            for (size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
                // A value that is not finite breaks the line; the next finite one starts a new
                // piece with moveTo.
                if (!std::isfinite(s.y[k]) || !std::isfinite(s.x[k])) {
                    open = false;
                    continue;
                }
                const Point p{px(s.x[k]), py(s.y[k])};
                open ? line.lineTo(p) : line.moveTo(p);
                open = true;
            }
            line.paint.stroke = colour;
            line.paint.strokeWidth = 1.5;
            fig.add(line);
        }
        // Line series come here too and get a dot per finite value. One between two gaps has no
        // line piece to show it, so the dot is its only mark.
        const double dot = s.kind == Series::Kind::Points ? 2.5 : 2.2;
        for (size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
            if (!std::isfinite(s.y[k]) || !std::isfinite(s.x[k]))
                continue;
            Colour fill = colour;
            // Partly transparent, so overlapping points show through each other.
            if (s.kind == Series::Kind::Points)
                fill.a = 180;
            fig.add(Circle{{px(s.x[k]), py(s.y[k])}, dot, Paint{fill, Colour::none(), 1},
                           QStringLiteral("%1%2: %3")
                               .arg(s.name.isEmpty() ? QString() : s.name + QStringLiteral(", "),
                                    categorical ? content.categories.value(int(s.x[k])) : formatNumber(s.x[k], 4),
                                    formatNumber(s.y[k], 4))});
        }
    }

    if (!content.xLabel.isEmpty()) {
        Text label;
        label.at = {left + content.plotWidth / 2, below + 10};
        label.text = content.xLabel;
        label.size = LegendFont;
        label.anchor = Anchor::Middle;
        fig.add(label);
        below += 18;
    }
    if (!content.yLabel.isEmpty()) {
        Text label;
        label.at = {14, top + content.plotHeight / 2};
        label.text = content.yLabel;
        label.size = LegendFont;
        label.anchor = Anchor::Middle;
        label.rotation = -90;
        fig.add(label);
    }
    QStringList names;
    bool named = false;
    for (const Series &s : content.series) {
        names.append(s.name);
        named = named || !s.name.isEmpty();
    }
    if (named && content.series.size() > 1) {
        // Swatches in the series' own colours.
        double cx = left;
        for (size_t k = 0; k < content.series.size(); ++k) {
            const double entry = 14 + textWidth(names.at(int(k)), LegendFont) + 14;
            // An entry wraps only when the row already holds one, so a name wider than the figure
            // still gets placed at the left edge.
            if (cx > left && cx + entry > width - 10) {
                cx = left;
                below += 16;
            }
            fig.add(Rect{cx, below + 4, 10, 10, Paint{groupColour(content.series[k].colour), Colour::none(), 1}, QString()});
            Text name;
            name.at = {cx + 14, below + 9};
            name.baseline = Baseline::Middle;
            name.text = names.at(int(k));
            name.size = LegendFont;
            fig.add(name);
            cx += entry;
        }
        below += 20;
    }
    for (const QString &note : content.notes) {
        Text line;
        line.at = {12, below + 12};
        line.text = note;
        line.size = LegendFont;
        fig.add(line);
        below += 16;
    }
    // The width was settled before drawing, so notes and the legend add to the height only, which
    // is known here at last.
    fig.width = width;
    fig.height = below + 8;
    return fig;
}

// With categories each series is a column, and an unnamed one takes the y label as its header.
// Number axes use one row per point instead, since the series need not share their x values.
QByteArray chartCsv(const ChartContent &content)
{
    if (!content.categories.isEmpty()) {
        QStringList header{content.xLabel.isEmpty() ? QStringLiteral("x") : content.xLabel};
        for (const Series &s : content.series)
            header.append(s.name.isEmpty() ? content.yLabel : s.name);
        QByteArray out = csvRow(header);
        for (int k = 0; k < content.categories.size(); ++k) {
            QStringList cells{content.categories.at(k)};
            for (const Series &s : content.series) {
                QString value;
                // The cell stays empty when a series has no point at this category: x values of 0
                // and 2 leave row 1 blank. Of several points at the same category the last one is
                // written.
                for (size_t p = 0; p < s.x.size() && p < s.y.size(); ++p)
                    if (s.x[p] == k)
                        value = csvNumber(s.y[p]);
                cells.append(value);
            }
            out += csvRow(cells);
        }
        return out;
    }
    QByteArray out = csvRow({QStringLiteral("series"), content.xLabel.isEmpty() ? QStringLiteral("x") : content.xLabel,
                             content.yLabel.isEmpty() ? QStringLiteral("y") : content.yLabel});
    for (const Series &s : content.series)
        for (size_t p = 0; p < s.x.size() && p < s.y.size(); ++p)
            out += csvRow({s.name, csvNumber(s.x[p]), csvNumber(s.y[p])});
    return out;
}

} // namespace figure

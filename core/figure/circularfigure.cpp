/*
 * Lays out nodes on a circle with the edges between them, and writes the same layout as two CSV
 * tables. circularFigure gives nodes their angles, filters the edges through keptEdges, sizes the
 * labels, and then adds shapes in painting order: circle, bands, edges, nodes with labels, legend.
 * Label widths must be known before the page is sized, and the page before a point is placed. The
 * CSV functions read the stored order, angles and edges but look names up in the content by node
 * number, so they need the content the figure was built from.
 */
#include "core/figure/circularfigure.h"

#include "core/figure/csvtext.h"
#include "core/figure/legend.h"

#include <algorithm>

namespace figure {
namespace {

constexpr double MaxLabelFont = 11, MinLabelFont = 7, FontShare = 0.8;
constexpr int LongestLabel = 20;
constexpr double BandInner = 5, BandOuter = 11, LabelGap = 5;
constexpr double HubRadius = 0.45, FullBundle = 0.9;
const Colour NodeRim = Colour::rgb(0x333333);

struct Geometry
{
    Point centre;
    double radius = 0;

    Point at(double angle, double r) const { return {centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)}; }
};

// The shorter way round, from 0 to pi: 350 and 10 degrees differ by 340, which becomes 20.
double angularDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 2 * M_PI);
    return std::min(d, 2 * M_PI - d);
}

Point lerp(Point a, Point b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// An annular sector from angle a0 to a1 (clockwise), as a closed polygon.
Path band(const Geometry &g, double a0, double a1, double inner, double outer)
{
    // Steps span at most 2 degrees, so a 45 degree sector gets 23, and at least two are made
    // however narrow the sector is.
    const int steps = std::max(2, int(std::ceil((a1 - a0) / (M_PI / 90))));
    Path path;
    for (int k = 0; k <= steps; ++k) {
        const Point p = g.at(a0 + (a1 - a0) * k / steps, outer);
        k == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    for (int k = steps; k >= 0; --k)
        path.lineTo(g.at(a0 + (a1 - a0) * k / steps, inner));
    path.close();
    return path;
}

} // namespace

std::vector<Edge> keptEdges(const CircularContent &content)
{
    const int n = int(content.labels.size());
    std::vector<Edge> kept;
    for (Edge e : content.edges) {
        // After the swap (5, 2) and (2, 5) are the same pair, and i is the smaller index, so the
        // next test needs only i against 0 and j against n.
        if (e.i > e.j)
            std::swap(e.i, e.j);
        // NaN must go before the sort, since it would break the comparator's ordering.
        if (e.i < 0 || e.j >= n || e.i == e.j || !std::isfinite(e.value) || e.value == 0)
            continue;
        if (std::isfinite(content.threshold) && std::abs(e.value) < content.threshold)
            continue;
        kept.push_back(e);
    }
    std::sort(kept.begin(), kept.end(), [](const Edge &a, const Edge &b) {
        if (std::abs(a.value) != std::abs(b.value))
            return std::abs(a.value) > std::abs(b.value);
        return a.i != b.i ? a.i < b.i : a.j < b.j;
    });
    kept.erase(std::unique(kept.begin(), kept.end(), [](const Edge &a, const Edge &b) { return a.i == b.i && a.j == b.j; }),
               kept.end());
    // The cut relies on the sort above: what resize drops is the weak end. Zero or a negative
    // count means no limit.
    if (content.strongest > 0 && int(kept.size()) > content.strongest)
        kept.resize(size_t(content.strongest));
    return kept;
}

CircularFigure circularFigure(const CircularContent &content)
{
    CircularFigure out;
    const int n = int(content.labels.size());
    out.groups = groupNodes(n, content.networks);
    const NodeGroups &groups = out.groups;
    // A lone network has nothing to be set apart from, so it is drawn without gaps, bands or
    // network colours. The CSV functions test groups.grouped() alone and still name it.
    const bool grouped = groups.grouped() && groups.count() > 1;
    // One empty slot between networks shows where each ends.
    const int slots = std::max(1, n + (grouped ? groups.count() : 0));
    // slots is at least 1, so an empty content does not divide by zero. Six nodes in two networks
    // of three give 8 slots of 45 degrees.
    const double step = 2 * M_PI / slots;
    out.angles.assign(size_t(n), 0.0);
    std::vector<int> slotOf(size_t(n), 0);
    // position counts nodes over all groups, and adding g skips the gaps left so far: in two
    // networks of three the slots are 0 to 2 and 4 to 6. Slot 0 sits at 12 o'clock.
    for (int g = 0, position = 0; g < groups.count(); ++g) {
        for (int k = 0; k < groups.sizeOf(g); ++k, ++position) {
            const int node = groups.order[size_t(groups.firstSlot[size_t(g)] + k)];
            slotOf[size_t(node)] = position + (grouped ? g : 0);
            out.angles[size_t(node)] = -M_PI / 2 + step * slotOf[size_t(node)];
        }
    }
    const double radius = content.radius;
    const double arc = step * radius;

    // The edges, and which nodes they touch.
    std::vector<Edge> kept = keptEdges(content);
    // The summed |value| of a node's kept edges. Kept values are non-zero, so above 0 means that
    // at least one edge touches the node; label priority, node rims and label colours rely on
    // this.
    std::vector<double> strength(size_t(n), 0.0);
    for (const Edge &e : kept) {
        strength[size_t(e.i)] += std::abs(e.value);
        strength[size_t(e.j)] += std::abs(e.value);
    }
    if (content.hasScale) {
        out.scale = content.scale;
    } else {
        std::vector<double> values;
        for (const Edge &e : kept)
            values.push_back(e.value);
        // Only kept edges count, so a dropped one does not stretch the range. A single edge of 0.5
        // gives 0.25 to 0.75, which the next step widens to 0 to 0.75.
        out.scale = ColourScale::forValues(values, content.valueName);
        // Positive weights start from 0, so that the weakest kept edge still shows.
        if (out.scale.kind == ColourScale::Kind::Sequential && out.scale.low > 0)
            out.scale.low = 0;
    }

    // Labels: the size the arc allows, thinned below the smallest.
    const double fontSize = std::clamp(FontShare * arc, MinLabelFont, MaxLabelFont);
    out.labelShown.assign(size_t(n), true);
    if (FontShare * arc < MinLabelFont) {
        std::vector<int> candidates(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            candidates[size_t(k)] = k;
        std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
            if ((strength[size_t(a)] > 0) != (strength[size_t(b)] > 0))
                return strength[size_t(a)] > 0;
            if (strength[size_t(a)] != strength[size_t(b)])
                return strength[size_t(a)] > strength[size_t(b)];
            return slotOf[size_t(a)] < slotOf[size_t(b)];
        });
        const double apart = (MinLabelFont / FontShare) / radius;
        std::vector<double> taken;
        out.labelShown.assign(size_t(n), false);
        // Greedy: a label once set is not taken back, so a node gives way only to those before it
        // in the order.
        for (const int node : candidates) {
            const double angle = out.angles[size_t(node)];
            // Measuring the shorter way round also compares labels on both sides of 12 o'clock.
            // The small tolerance admits labels exactly `apart` from each other despite rounding.
            const bool free = std::none_of(taken.begin(), taken.end(), [&](double other) {
                return angularDistance(angle, other) < apart - 1e-9;
            });
            if (free) {
                taken.push_back(angle);
                out.labelShown[size_t(node)] = true;
            }
        }
    }
    QStringList shownText;
    double longest = 0;
    for (int k = 0; k < n; ++k) {
        shownText.append(abbreviated(content.labels.at(k), LongestLabel));
        if (out.labelShown[size_t(k)])
            longest = std::max(longest, textWidth(shownText.last(), fontSize));
    }

    // The page: title, the circle with its labels, the legend under it.
    const double ring = radius + (grouped ? BandOuter : 0) + LabelGap;
    // Half the side of a square that fits a label of the longest width in any direction, plus a 12
    // pixel margin. Radius 300 with networks and a 100 pixel label gives 316 + 100 + 12 = 428.
    const double half = ring + longest + 12;
    const double width = std::max(2 * half, 480.0);
    Figure &fig = out.figure;
    fig.title = content.title;
    double y = 8;
    y += addTitle(fig, content.title, width / 2, y);
    const Geometry geometry{{width / 2, y + half}, radius};
    fig.add(Circle{geometry.centre, radius, Paint{Colour::none(), Colour::rgb(0xe0e0e0), 1}, QString()});

    // Network bands outside the nodes.
    if (grouped) {
        for (int g = 0; g < groups.count(); ++g) {
            const int first = groups.order[size_t(groups.firstSlot[size_t(g)])];
            const int last = groups.order[size_t(groups.firstSlot[size_t(g)] + groups.sizeOf(g) - 1)];
            // Reaching 0.45 of a slot past the end nodes gives even a single node a visible band
            // and leaves 1.1 slots between neighbouring bands.
            const double a0 = out.angles[size_t(first)] - step * 0.45, a1 = out.angles[size_t(last)] + step * 0.45;
            Path sector = band(geometry, a0, a1, radius + BandInner, radius + BandOuter);
            sector.paint.fill = groupColour(g);
            sector.title = groups.names.at(g);
            fig.add(sector);
        }
    }

    // Hubs: each network's middle direction, inside the circle.
    std::vector<Point> hubs(size_t(groups.count()));
    // Without groups the hubs stay unset, and the edge loop reads them only when grouped.
    // Averaging the end angles needs no wrap-around, since they rise from -pi/2 through less than
    // one full turn.
    for (int g = 0; g < groups.count() && grouped; ++g) {
        const int first = groups.order[size_t(groups.firstSlot[size_t(g)])];
        const int last = groups.order[size_t(groups.firstSlot[size_t(g)] + groups.sizeOf(g) - 1)];
        hubs[size_t(g)] = geometry.at((out.angles[size_t(first)] + out.angles[size_t(last)]) / 2, HubRadius * radius);
    }

    // Edges, weakest first so that the strongest lie on top.
    double largest = 0;
    for (const Edge &e : kept)
        largest = std::max(largest, std::abs(e.value));
    out.drawn.assign(kept.rbegin(), kept.rend());
    for (const Edge &e : out.drawn) {
        const double ai = out.angles[size_t(e.i)], aj = out.angles[size_t(e.j)];
        const Point a = geometry.at(ai, radius), b = geometry.at(aj, radius);
        const double distance = angularDistance(ai, aj);
        Path curve;
        curve.moveTo(a);
        const int gi = groups.groupOf[size_t(e.i)], gj = groups.groupOf[size_t(e.j)];
        if (grouped && gi != gj) {
            const double pull = FullBundle * std::min(1.0, distance / (M_PI / 2));
            // Control points at a third and two thirds of the chord would give a straight line;
            // the pull then bends each end towards its own network's hub.
            curve.cubicTo(lerp(lerp(a, b, 1.0 / 3), hubs[size_t(gi)], pull), lerp(lerp(a, b, 2.0 / 3), hubs[size_t(gj)], pull),
                          b);
        } else {
            const Point middle = lerp(a, b, 0.5);
            curve.quadTo(lerp(middle, geometry.centre, distance / M_PI), b);
        }
        curve.paint.stroke = out.scale.at(e.value);
        curve.paint.stroke.a = 220;
        // Widths run from just over 0.6 to 3 pixels; an edge of half the largest value gets 1.8.
        curve.paint.strokeWidth = largest > 0 ? 0.6 + 2.4 * std::abs(e.value) / largest : 1.0;
        curve.title = QStringLiteral("%1 – %2: %3 = %4")
                          .arg(content.labels.at(e.i), content.labels.at(e.j), content.valueName, formatNumber(e.value, 4));
        fig.add(curve);
    }

    // Nodes and labels.
    const double nodeRadius = std::clamp(arc * 0.3, 1.5, 4.0);
    for (int k = 0; k < n; ++k) {
        const double angle = out.angles[size_t(k)];
        const Colour fill = grouped ? groupColour(groups.groupOf[size_t(k)]) : Colour::rgb(0x777777);
        const QString network = grouped ? groups.names.at(groups.groupOf[size_t(k)]) : QString();
        // A node whose label gave way names itself on hover.
        const QString name = network.isEmpty() ? content.labels.at(k) : content.labels.at(k) + QStringLiteral(" (") + network + ')';
        fig.add(Circle{geometry.at(angle, radius), nodeRadius,
                       Paint{fill, strength[size_t(k)] > 0 ? NodeRim : Colour::none(), 0.6},
                       out.labelShown[size_t(k)] ? QString() : name});
        if (!out.labelShown[size_t(k)])
            continue;
        Text label;
        label.at = geometry.at(angle, ring);
        label.text = shownText.at(k);
        label.size = fontSize;
        label.baseline = Baseline::Middle;
        label.colour = strength[size_t(k)] > 0 ? Colour::rgb(0x000000) : Colour::rgb(0x666666);
        if (label.text != content.labels.at(k))
            label.title = content.labels.at(k);
        // Right half reads outwards, left half is turned over to read left to right.
        const double degrees = angle * 180 / M_PI;
        // At 12 and 6 o'clock the cosine is zero but for rounding; the tolerance keeps both on the
        // outward-reading side.
        const bool left = std::cos(angle) < -1e-9;
        label.rotation = left ? degrees + 180 : degrees;
        // A turned label ends at the ring, so it too extends away from the circle. At 9 o'clock
        // the rotation is 360 and the text reads upright.
        label.anchor = left ? Anchor::End : Anchor::Start;
        fig.add(label);
    }

    // Legend: colour bar, networks, notes.
    y = geometry.centre.y + half + 4;
    const double margin = 24;
    if (!kept.empty()) {
        y += addColourBar(fig, out.scale, width / 2 - 120, y, 240) + 6;
    } else {
        Text none;
        none.at = {width / 2, y + 12};
        none.text = QStringLiteral("No edge to draw.");
        none.size = LegendFont;
        none.anchor = Anchor::Middle;
        fig.add(none);
        y += 22;
    }
    if (grouped)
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
    fig.height = y + 10;
    return out;
}

QByteArray circularEdgesCsv(const CircularContent &content, const CircularFigure &figure)
{
    QByteArray out = csvRow({QStringLiteral("i"), QStringLiteral("j"), QStringLiteral("node_i"), QStringLiteral("node_j"),
                             QStringLiteral("network_i"), QStringLiteral("network_j"), content.valueName});
    const auto network = [&](int node) {
        return figure.groups.grouped() ? figure.groups.names.at(figure.groups.groupOf[size_t(node)]) : QString();
    };
    // drawn runs from weak to strong, so walking it backwards puts the strongest edge in the first
    // row.
    for (auto it = figure.drawn.rbegin(); it != figure.drawn.rend(); ++it)
        out += csvRow({QString::number(it->i), QString::number(it->j), content.labels.at(it->i), content.labels.at(it->j),
                       network(it->i), network(it->j), csvNumber(it->value)});
    return out;
}

// Rows follow groups.order, and position counts nodes without the empty slots between networks.
// For the angle, adding 90 moves zero to 12 o'clock and adding 360 keeps fmod's argument positive:
// the first node's -90 becomes 360 and then 0.
QByteArray circularNodesCsv(const CircularContent &content, const CircularFigure &figure)
{
    QByteArray out = csvRow({QStringLiteral("position"), QStringLiteral("index"), QStringLiteral("label"),
                             QStringLiteral("network"), QStringLiteral("angle_degrees"), QStringLiteral("label_shown")});
    for (size_t p = 0; p < figure.groups.order.size(); ++p) {
        const int node = figure.groups.order[p];
        // Degrees clockwise from 12 o'clock, as one reads a clock face.
        const double degrees = std::fmod(figure.angles[size_t(node)] * 180 / M_PI + 90 + 360, 360);
        out += csvRow({QString::number(p), QString::number(node), content.labels.at(node),
                       figure.groups.grouped() ? figure.groups.names.at(figure.groups.groupOf[size_t(node)]) : QString(),
                       QString::number(degrees, 'f', 2), figure.labelShown[size_t(node)] ? QStringLiteral("yes")
                                                                                            : QStringLiteral("no")});
    }
    return out;
}

} // namespace figure

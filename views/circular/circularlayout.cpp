/*
 * Computes the geometry of the circular plot: node angles and positions in plot coordinates, the
 * mapping onto the view, and the place of each label. fitLayout takes the angles, picks a label
 * font and derives the circle's scale and the label step from it; labelTransform then reads that
 * Layout to place one label. The functions keep no state, so a new view size, font or set of names
 * needs a new fitLayout before labels are placed.
 */
#include "views/circular/circularlayout.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace circularplot {

namespace {

constexpr double Margin = 8.0;         // between the labels' outer ends and the view's border
constexpr int SmallestLabel = 7;       // pixels; below this a name is hard to read
constexpr double WidthSlack = 1.06;    // text items come out a little wider than the font's advance
// Long names shrink the font rather than the circle below this share of the view.
constexpr double SmallestCircle = 0.3;

} // namespace

double widthScale(int nodes)
{
    // The 20.0 keeps this out of integer division, which would give 0 from 21 nodes on; 40 nodes
    // give 0.5.
    return nodes > 20 ? 20.0 / nodes : 1.0;
}

int edgeAlpha(int nodes)
{
    return nodes > 30 ? 150 : 255;
}

int defaultStrongest(int nodes)
{
    return nodes > 30 ? 2 * nodes : 0;
}

bool thinTree(int nodes)
{
    return nodes > 60;
}

QVector<double> nodeAngles(int n)
{
    QVector<double> angles;
    angles.reserve(std::max(n, 0));
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) {
        // Adds before appending, so n = 4 gives about 90, 180, 270 and 360 degrees, in radians.
        // With n of 0 or less the loop does not run and nothing is divided by n.
        sum = sum + (360.0f / static_cast<float>(n)) * 0.017453292f;
        angles.append(static_cast<double>(sum));
    }
    return angles;
}

QVector<QPointF> nodePositions(const QVector<double> &angles)
{
    QVector<QPointF> positions;
    positions.reserve(angles.size());
    for (double angle : angles) {
        const float x = static_cast<float>(Centre + std::cos(angle) * Radius);
        const float y = static_cast<float>(Centre + std::sin(angle) * Radius);
        positions.append(QPointF(x, y));
    }
    return positions;
}

QPointF Mapping::toScene(QPointF plot) const
{
    // Scene y grows downwards, hence the minus: at scale 2, a point 10 units above the plot's
    // centre lands 20 pixels above the scene's centre.
    return QPointF(centre.x() + (plot.x() - Centre) * scale, centre.y() - (plot.y() - Centre) * scale);
}

QPointF Mapping::toPlot(QPointF scene) const
{
    return QPointF(Centre + (scene.x() - centre.x()) / scale, Centre - (scene.y() - centre.y()) / scale);
}

Layout fitLayout(QSizeF view, const QStringList &labels, const QVector<double> &angles, const QFont &baseFont,
                 double nodeSize, bool showLabels)
{
    Layout layout;
    const double halfWidth = std::max(1.0, view.width() * 0.5), halfHeight = std::max(1.0, view.height() * 0.5);
    const double half = std::min(halfWidth, halfHeight);
    layout.mapping.centre = QPointF(view.width() * 0.5, view.height() * 0.5);
    layout.labelGap = std::max(nodeSize, 0.0) * 0.5 + 5.0;
    layout.labelFont = baseFont;

    double radius = half - Margin - std::max(nodeSize, 0.0) * 0.5;
    const int n = std::min(labels.size(), angles.size());
    if (showLabels && n > 0) {
        const int largest = std::max(SmallestLabel, QFontInfo(baseFont).pixelSize());
        QFont reference = baseFont;
        reference.setPixelSize(largest);
        const QFontMetricsF metrics(reference);
        QVector<double> widths(n);
        for (int k = 0; k < n; ++k)
            widths[k] = metrics.horizontalAdvance(labels.at(k)) * WidthSlack + 2.0;
        // The largest circle for which every label, at its own angle and
        // length, ends inside the view.
        const auto radiusAt = [&](int px, double lineHeight) {
            double r = 1e9;
            for (int k = 0; k < n; ++k) {
                // A label's outer corner lies reach * c + across * s from the centre horizontally,
                // and that may be at most halfWidth - Margin; solved for reach, and likewise
                // vertically. An axis the direction hardly touches sets no limit, which also
                // avoids dividing by zero.
                const double c = std::abs(std::cos(angles.at(k))), s = std::abs(std::sin(angles.at(k)));
                const double across = lineHeight * 0.5;
                double reach = 1e9;
                if (c > 1e-9)
                    reach = std::min(reach, (halfWidth - Margin - across * s) / c);
                if (s > 1e-9)
                    reach = std::min(reach, (halfHeight - Margin - across * c) / s);
                r = std::min(r, reach - layout.labelGap - widths.at(k) * px / largest);
            }
            return r;
        };
        int chosen = SmallestLabel;
        for (int px = largest; px >= SmallestLabel; --px) {
            // A text item's line stands a pixel or two taller than the font.
            QFont candidate = baseFont;
            candidate.setPixelSize(px);
            const double lineHeight = QFontMetricsF(candidate).height() + 2.0;
            const double r = radiusAt(px, lineHeight);
            // A smaller font leaves a larger circle, so the search goes on downwards. If no size
            // passes both tests, chosen stays at SmallestLabel and labelStep thins the labels out.
            if (r < SmallestCircle * half)
                continue;
            // Neighbouring labels are closest at their inner ends.
            if (2.0 * M_PI * (r + layout.labelGap) / n >= lineHeight) {
                chosen = px;
                break;
            }
        }
        layout.labelFont.setPixelSize(chosen);
        QFont used = baseFont;
        used.setPixelSize(chosen);
        const double lineHeight = QFontMetricsF(used).height() + 2.0;
        radius = radiusAt(chosen, lineHeight);
        const double arc = 2.0 * M_PI * (std::max(radius, 1.0) + layout.labelGap) / n;
        // A line height of 11 on an arc of 4 per label gives 2.75, so every third label is set;
        // the 1e-9 keeps rounding from pushing an exact fit up a step.
        layout.labelStep = std::max(1, int(std::ceil(lineHeight / arc - 1e-9)));
    }
    layout.mapping.scale = std::max(radius, 1.0) / Radius;
    return layout;
}

QTransform labelTransform(const Layout &layout, double angle, QSizeF label)
{
    const double reach = layout.mapping.radius() + layout.labelGap;
    const QPointF anchor = layout.mapping.centre + QPointF(std::cos(angle), -std::sin(angle)) * reach;
    const double degrees = -angle * 180.0 / M_PI;
    const bool leftHalf = std::cos(angle) < -1e-9;
    QTransform t;
    t.translate(anchor.x(), anchor.y());
    t.rotate(leftHalf ? degrees + 180.0 : degrees);
    // The steps act on the label in reverse order: this shift first, putting the middle of its
    // inner end at the origin, then the rotation, then the move to the anchor. At angle pi the
    // rotation comes to 0 and the text ends at the anchor.
    t.translate(leftHalf ? -label.width() : 0.0, -label.height() * 0.5);
    return t;
}

} // namespace circularplot

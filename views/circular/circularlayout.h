#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QTransform>
#include <QVector>

// Plot coordinates: the nodes lie on a circle of radius 640 / 3 (in single
// precision) around (320, 320), y pointing up. Edge points, node positions and
// the hover index live there; the layout maps them onto the view.
namespace circularplot {

constexpr double Centre = 320.0;
constexpr double Radius = 213.3333282470703;

// Angles of n nodes summed in single precision, so that the first node lies at
// 2 pi / n and the last at 2 pi (3 o'clock), counter-clockwise.
QVector<double> nodeAngles(int n);
// The node at each angle, rounded to single precision as the plot has always placed them.
QVector<QPointF> nodePositions(const QVector<double> &angles);

// Plot coordinates to the view's scene and back: a uniform scale, so the
// circle stays round whatever the window's shape.
struct Mapping
{
    QPointF centre;
    double scale = 1.0; // scene pixels per plot unit

    QPointF toScene(QPointF plot) const;
    QPointF toPlot(QPointF scene) const;
    double radius() const { return Radius * scale; }
};

// How the circle and its labels share a view: the label font is the largest
// (up to the base font) at which neighbouring labels stand apart at their
// inner ends, and the circle is as large as leaves room for every label
// outside it, each at its own angle.
struct Layout
{
    Mapping mapping;
    QFont labelFont;
    double labelGap = 0.0; // from the circle to the labels' inner ends
    // Every labelStep-th label is set (node 0, k, 2k, ...): where even the
    // smallest font crowds its neighbours, the others are left out.
    int labelStep = 1;
};

// How the plot reads at atlas sizes, by its number of nodes n:
// - weighted edge widths are multiplied by min(1, 20 / n), so that at the
//   default multiplier of 5 a strong edge is 4 pixels at 20 nodes and under
//   one (a hairline) at 116;
// - edges coloured by value are opaque up to 30 nodes and at 150/255 beyond;
// - up to 30 nodes every edge is drawn, beyond only the strongest 2 n (232 of
//   6670 at 116 nodes, 800 of 79,800 at 400), the spanning tree whole;
// - beyond 60 nodes the tree is thin (1 pixel in a light halo);
// - labels are set at the largest size from 10 down to 7 pixels at which
//   neighbours stand apart; where even 7 pixels crowd, every k-th label is
//   set, k the smallest step that leaves them apart.
double widthScale(int nodes);
int edgeAlpha(int nodes);
int defaultStrongest(int nodes);
bool thinTree(int nodes);

// labels and angles in node order.
Layout fitLayout(QSizeF view, const QStringList &labels, const QVector<double> &angles, const QFont &baseFont,
                 double nodeSize, bool showLabels);

// The transform that puts a label of size `label` radially outside the circle
// at `angle`: reading outwards on the right half, inwards (turned over, so it
// is never upside down) on the left, centred on the node's direction.
QTransform labelTransform(const Layout &layout, double angle, QSizeF label);

} // namespace circularplot

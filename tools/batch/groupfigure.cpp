#include "tools/batch/groupfigure.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace batch {
namespace {

constexpr double Radius = 290;
constexpr double TitleHeight = 50;
constexpr double LegendLine = 20;
// A curve's control point lies between the centre and the chord's midpoint:
// near the midpoint for neighbours, so that short links stay short.
constexpr double Bend = 0.6;

const char *const PositiveColour = "#c0392b";
const char *const NegativeColour = "#2471a3";

QString escaped(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

QString number(double value)
{
    return QString::number(value, 'f', 2);
}

struct Point
{
    double x, y;
};

struct Layout
{
    double centreX, centreY;

    Point onCircle(int node, int n, double radius) const
    {
        const double angle = -M_PI / 2 + 2 * M_PI * double(node) / double(std::max(1, n));
        return {centreX + radius * std::cos(angle), centreY + radius * std::sin(angle)};
    }
};

} // namespace

QByteArray circularFigureSvg(const CircularFigure &figure)
{
    const int n = int(figure.labels.size());
    const int legendLines = (figure.f ? 2 : 3) + int(std::max<size_t>(1, figure.components.size()));
    // Labels shrink with the number of nodes so that neighbours do not overlap.
    const double fontSize = std::clamp(2 * M_PI * (Radius + 8) / std::max(1, n) * 0.8, 4.0, 12.0);
    int longest = 0;
    for (const QString &label : figure.labels)
        longest = std::max(longest, int(label.size()));
    // An average glyph is about 0.6 em wide.
    const double margin = 30 + 0.6 * fontSize * longest;
    const double width = std::max(2 * (Radius + margin), 600.0);
    const double centreX = width / 2, centreY = TitleHeight + Radius + margin;
    const double height = centreY + Radius + margin + LegendLine * legendLines + 10;
    const Layout layout{centreX, centreY};
    const auto onCircle = [&](int node, int count, double radius) { return layout.onCircle(node, count, radius); };

    std::vector<bool> inComponent(size_t(std::max(0, n)), false);
    float largest = float(figure.threshold);
    for (const auto &c : figure.components) {
        for (const auto &[i, j] : c.edges) {
            if (i < n && j < n) {
                inComponent[size_t(i)] = inComponent[size_t(j)] = true;
                if (i < figure.t.rows() && j < figure.t.cols())
                    largest = std::max(largest, std::abs(figure.t(i, j)));
            }
        }
    }

    QString svg;
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                          "font-family=\"DejaVu Sans, Arial, sans-serif\">\n")
               .arg(number(width), number(height));
    svg += QStringLiteral("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    svg += QStringLiteral("<text x=\"%1\" y=\"30\" font-size=\"17\" text-anchor=\"middle\">%2</text>\n")
               .arg(number(centreX), escaped(figure.title));
    svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"none\" stroke=\"#dddddd\"/>\n")
               .arg(number(centreX), number(centreY), number(Radius));

    // Edges first, so that the nodes lie on top of them.
    svg += QStringLiteral("<g fill=\"none\" stroke-linecap=\"round\" stroke-opacity=\"0.75\">\n");
    for (const auto &c : figure.components) {
        const char *colour = c.direction > 0 ? PositiveColour : NegativeColour;
        for (const auto &[i, j] : c.edges) {
            if (i >= n || j >= n)
                continue;
            const Point a = onCircle(i, n, Radius), b = onCircle(j, n, Radius);
            const double share = Bend * (1.0 - std::hypot(a.x - b.x, a.y - b.y) / (2 * Radius));
            const Point control{centreX + share * ((a.x + b.x) / 2 - centreX), centreY + share * ((a.y + b.y) / 2 - centreY)};
            const double strength = std::abs(double(figure.t(i, j)));
            const double width =
                largest > figure.threshold ? 1.0 + 3.0 * (strength - figure.threshold) / (largest - figure.threshold) : 2.0;
            svg += QStringLiteral("<path d=\"M %1 %2 Q %3 %4 %5 %6\" stroke=\"%7\" stroke-width=\"%8\"><title>%9 - %10: "
                                  "t = %11</title></path>\n")
                       .arg(number(a.x), number(a.y), number(control.x), number(control.y), number(b.x), number(b.y))
                       .arg(QLatin1String(colour), number(std::max(1.0, width)), escaped(figure.labels.at(i)),
                            escaped(figure.labels.at(j)), QString::number(double(figure.t(i, j)), 'g', 4));
        }
    }
    svg += QStringLiteral("</g>\n");

    svg += QStringLiteral("<g font-size=\"%1\">\n").arg(number(fontSize));
    for (int k = 0; k < n; ++k) {
        const Point p = onCircle(k, n, Radius);
        const bool active = inComponent[size_t(k)];
        svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                   .arg(number(p.x), number(p.y), number(active ? 4.5 : 2.5),
                        active ? QStringLiteral("#222222") : QStringLiteral("#999999"));
        // Labels point outwards; those on the left are turned over to read left to right.
        const double degrees = -90.0 + 360.0 * double(k) / double(n);
        const Point at = onCircle(k, n, Radius + 9);
        const bool left = std::cos(qDegreesToRadians(degrees)) < -1e-9;
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" transform=\"rotate(%3 %1 %2)\" text-anchor=\"%4\" "
                              "dominant-baseline=\"central\" fill=\"%5\">%6</text>\n")
                   .arg(number(at.x), number(at.y), number(left ? degrees + 180.0 : degrees),
                        left ? QStringLiteral("end") : QStringLiteral("start"),
                        active ? QStringLiteral("#000000") : QStringLiteral("#777777"), escaped(figure.labels.at(k)));
    }
    svg += QStringLiteral("</g>\n");

    double y = centreY + Radius + margin;
    const QString statistic = figure.f ? QStringLiteral("F") : QStringLiteral("t");
    const QString threshold = QString::number(figure.threshold, 'g', 4);
    svg += QStringLiteral("<g font-size=\"13\">\n");
    for (const auto &[colour, sign] : {std::pair{PositiveColour, 1}, std::pair{NegativeColour, -1}}) {
        if (figure.f && sign < 0)
            continue;
        svg += QStringLiteral("<line x1=\"40\" y1=\"%1\" x2=\"70\" y2=\"%1\" stroke=\"%2\" stroke-width=\"3\"/>"
                              "<text x=\"78\" y=\"%3\">%4 %5 %6%7 (wider for larger %8)</text>\n")
                   .arg(number(y), QLatin1String(colour), number(y + 4.5), statistic,
                        sign > 0 ? QStringLiteral("&gt;") : QStringLiteral("&lt;"),
                        sign > 0 ? threshold : QStringLiteral("-") + threshold,
                        figure.f ? QString() : sign > 0 ? QStringLiteral(", positive") : QStringLiteral(", negative"),
                        figure.f ? QStringLiteral("F") : QStringLiteral("|t|"));
        y += LegendLine;
    }
    y += 6;
    if (figure.components.empty()) {
        svg += QStringLiteral("<text x=\"40\" y=\"%1\">No component with family-wise error p &lt; %2.</text>\n")
                   .arg(number(y), QString::number(figure.alpha, 'g', 4));
    }
    for (size_t c = 0; c < figure.components.size(); ++c) {
        const auto &component = figure.components[c];
        svg += QStringLiteral("<text x=\"40\" y=\"%1\">Component %2%3: %4 edges, %5 nodes, intensity %6, p = %7</text>\n")
                   .arg(number(y))
                   .arg(c + 1)
                   .arg(figure.f                  ? QString()
                        : component.direction > 0 ? QStringLiteral(" (positive)")
                                                  : QStringLiteral(" (negative)"))
                   .arg(component.edges.size())
                   .arg(component.nodes.size())
                   .arg(QString::number(component.intensity, 'g', 4), QString::number(component.p, 'g', 4));
        y += LegendLine;
    }
    svg += QStringLiteral("</g>\n</svg>\n");
    return svg.toUtf8();
}

} // namespace batch

/*
 * Small builders for the report's HTML: escaping, links, tables, sections, whole pages and
 * numbers. Link texts, link targets and titles are escaped here, while table cells, section
 * bodies, navigation and footer are inserted as HTML, so their callers escape plain text first.
 * Pages are put together from the inside out, with table() and link() feeding section(), and
 * sections feeding page().
 */
#include "tools/batch/reporthtml.h"

#include <QUrl>
#include <QVector>

#include <cmath>

namespace batch::html {
namespace {

// page() puts this into each page, so a page needs no separate style file. It is read there as
// Latin-1, so keep the text ASCII.
const char *const StyleSheet = R"(
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; margin: 0; color: #1a1a1a; background: #fafafa; }
header { background: #24384f; color: #fff; padding: 14px 28px; }
header h1 { margin: 0; font-size: 22px; }
header p { margin: 4px 0 0; color: #d5dde6; font-size: 13px; }
nav { padding: 8px 28px; background: #e8edf2; font-size: 14px; }
nav a { margin-right: 14px; }
main { padding: 8px 28px 28px; max-width: 1500px; }
section { margin-top: 22px; }
h2 { font-size: 18px; border-bottom: 1px solid #c9d2dc; padding-bottom: 4px; }
h3 { font-size: 15px; margin: 16px 0 6px; }
table { border-collapse: collapse; font-size: 13px; margin: 6px 0; background: #fff; }
th, td { border: 1px solid #d3d9df; padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: #eef2f5; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
code, .hash { font-family: "DejaVu Sans Mono", monospace; font-size: 12px; word-break: break-all; }
code.key { word-break: normal; white-space: nowrap; }
.figures { display: flex; flex-wrap: wrap; gap: 14px; align-items: flex-start; }
figure { margin: 0; background: #fff; border: 1px solid #dde3e8; padding: 6px; }
figure img { max-width: 100%; height: auto; display: block; }
figcaption { font-size: 12px; color: #444; margin-top: 4px; max-width: 640px; }
.warn { color: #8a4b00; }
.bad { color: #a11d1d; font-weight: bold; }
.ok { color: #1d6a2e; }
.note { font-size: 13px; color: #444; }
details { margin: 6px 0; }
summary { cursor: pointer; font-size: 14px; }
)";

} // namespace

QString escaped(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped leaves the apostrophe alone, which would end an attribute in single quotes.
    // This has to come second, or the ampersand of &#39; would itself be escaped.
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

// Encodes a relative path piece by piece so that its slashes survive: "sub 01/a#1.csv" becomes
// "sub%2001/a%231.csv". Give it plain paths only: a path already encoded would have its percent
// signs encoded again, and a full URL would lose the colon after its scheme.
QString href(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('/'));
    for (QString &part : parts) {
        if (part != QLatin1String("..") && part != QLatin1String("."))
            part = QString::fromLatin1(QUrl::toPercentEncoding(part));
    }
    return parts.join(QLatin1Char('/'));
}

QString link(const QString &target, const QString &text)
{
    // The target is first encoded as a URL and then escaped for the attribute. Passing both texts
    // in one arg() call fills the markers in a single pass, so a "%20" in the target is not taken
    // for a marker.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(escaped(href(target)), escaped(text));
}

QString table(const QStringList &header, const QVector<QStringList> &rows, const QString &cssClass)
{
    QString out = cssClass.isEmpty() ? QStringLiteral("<table>\n") : QStringLiteral("<table class=\"%1\">\n").arg(cssClass);
    out += QStringLiteral("<tr>");
    for (const QString &cell : header)
        out += QStringLiteral("<th>%1</th>").arg(cell);
    out += QStringLiteral("</tr>\n");
    for (const QStringList &row : rows) {
        out += QStringLiteral("<tr>");
        for (const QString &cell : row) {
            // Cells that are plain numbers align right.
            bool numeric = false;
            // Only the success flag matters here. "0.42" and "1e-05" align right; an empty cell,
            // or one with a unit or markup, stays left.
            cell.toDouble(&numeric);
            out += numeric ? QStringLiteral("<td class=\"num\">%1</td>").arg(cell) : QStringLiteral("<td>%1</td>").arg(cell);
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n");
    return out;
}

QString section(const QString &id, const QString &title, const QString &body)
{
    // Only the title is escaped; the id must already be fit for an attribute and for use as a link
    // anchor.
    return QStringLiteral("<section id=\"%1\">\n<h2>%2</h2>\n%3</section>\n").arg(id, escaped(title), body);
}

QString page(const QString &title, const QString &navigation, const QString &body, const QString &footer)
{
    // One arg() call with all the texts again matters here: the body holds encoded links, and
    // chained calls would search text already inserted for further markers.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>%1</title>\n<style>%2</style>\n</head>\n<body>\n%3\n<nav>%4</nav>\n<main>\n%5</main>\n"
                          "<footer class=\"note\" style=\"padding: 10px 28px\">%6</footer>\n</body>\n</html>\n")
        .arg(escaped(title), QLatin1String(StyleSheet), QStringLiteral("<header><h1>%1</h1></header>").arg(escaped(title)),
             navigation, body, footer);
}

QString number(double value, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(value, 'g', digits);
}

} // namespace batch::html

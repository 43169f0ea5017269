/*
 * Writes the files behind a report figure and returns the HTML that shows them. add() renders the
 * SVG and any further formats asked for, sends each through write() and collects the links for the
 * caption; addTable() does the same for a lone CSV. Failures do not interrupt a page: they gather
 * in one list that the owner has to check afterwards.
 */
#include "tools/batch/reportfigures.h"

#include "tools/batch/outputs.h"
#include "tools/batch/reporthtml.h"

#include "core/figure/cairowriter.h"
#include "core/figure/svgwriter.h"

#include <QDir>

#include <cmath>

namespace batch {

FigureFolder::FigureFolder(const QString &folder, const QString &fromPage, const FigureFormats &formats)
    : folder(folder)
    , fromPage(fromPage)
    , formats(formats)
{
}

bool FigureFolder::write(const QString &name, const QByteArray &content)
{
    // The folder is made at the first file, so a page without figures leaves no empty folder
    // behind. After a failed attempt the flag stays false and the next file tries again.
    if (!made) {
        if (!QDir().mkpath(folder)) {
            problems.append(QStringLiteral("%1: cannot be created").arg(QDir::toNativeSeparators(folder)));
            return false;
        }
        made = true;
    }
    if (const core::Error failure = writeFileAtomically(QDir(folder).filePath(name), content); failure.isSet()) {
        problems.append(failure.toString());
        return false;
    }
    bytes += content.size();
    return true;
}

QString FigureFolder::addTable(const QString &name, const QByteArray &data)
{
    write(name + QStringLiteral(".csv"), data);
    // The path is returned even when the write failed; the failure shows only in errors(). It is
    // not percent-encoded, because html::link does that.
    return fromPage + QLatin1Char('/') + name + QStringLiteral(".csv");
}

QString FigureFolder::add(const QString &name, const figure::Figure &figure, const QByteArray &data,
                          const QString &caption, const QVector<SourceLink> &sources)
{
    const QString svg = name + QStringLiteral(".svg");
    write(svg, figure::toSvg(figure));
    QStringList links;
    if (!data.isEmpty())
        links.append(html::link(addTable(name, data), QStringLiteral("data (CSV)")));
    for (const auto &[wanted, suffix] : {std::pair{formats.pdf, "pdf"}, std::pair{formats.png, "png"}}) {
        if (!wanted)
            continue;
        const figure::Rendered rendered =
            QLatin1String(suffix) == QLatin1String("pdf") ? figure::toPdf(figure) : figure::toPng(figure, formats.dpi);
        const QString file = name + QLatin1Char('.') + QLatin1String(suffix);
        // A format that fails to render or to be written loses its link, while the figure and its
        // other formats stay.
        if (!rendered.ok()) {
            problems.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QDir(folder).filePath(file)),
                                                         rendered.error));
            continue;
        }
        if (write(file, rendered.bytes))
            links.append(html::link(fromPage + QLatin1Char('/') + file, QString::fromLatin1(suffix).toUpper()));
    }
    links.append(html::link(fromPage + QLatin1Char('/') + svg, QStringLiteral("SVG")));
    for (const SourceLink &source : sources)
        links.append(html::link(source.path, source.text));
    // The caption goes in as HTML, so plain text must be escaped by the caller; it is escaped here
    // only when it stands in for a missing title in the alt text. Sizes are rounded up to whole
    // pixels, 480.2 to 481, so the image box is never smaller than the drawing.
    return QStringLiteral("<figure><img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"%4\">"
                          "<figcaption>%5<br>%6</figcaption></figure>\n")
        .arg(html::escaped(html::href(fromPage + QLatin1Char('/') + svg)), QString::number(std::ceil(figure.width)),
             QString::number(std::ceil(figure.height)), html::escaped(figure.title.isEmpty() ? caption : figure.title),
             caption, links.join(QStringLiteral(" · ")));
}

} // namespace batch

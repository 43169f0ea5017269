#pragma once

#include "core/figure/figure.h"
#include "tools/batch/reportoptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Puts the report's figures beside its pages: each figure as SVG (and, when
// asked, PDF and PNG) with its data CSV, and the HTML that shows it.
namespace batch {

// A link under a figure: the text and its path relative to the page.
struct SourceLink
{
    QString text;
    QString path;
};

class FigureFolder
{
public:
    // `folder`: where the files go (inside the report's staging folder);
    // `fromPage`: that folder as the page links it ("subjects/sub-01").
    FigureFolder(const QString &folder, const QString &fromPage, const FigureFormats &formats);

    // Writes NAME.svg (NAME.pdf, NAME.png) and, when `data` is not empty,
    // NAME.csv, and returns the <figure> element that shows it with its
    // caption and links: to the data CSV, to the other formats and to the
    // output files it was drawn from. Failures go to errors().
    QString add(const QString &name, const figure::Figure &figure, const QByteArray &data, const QString &caption,
                const QVector<SourceLink> &sources);

    // Writes a data file only (NAME.csv), returning its path from the page.
    QString addTable(const QString &name, const QByteArray &data);

    const QStringList &errors() const { return problems; }
    qint64 bytesWritten() const { return bytes; }

private:
    bool write(const QString &name, const QByteArray &bytes);

    QString folder, fromPage;
    FigureFormats formats;
    QStringList problems;
    qint64 bytes = 0;
    bool made = false;
};

} // namespace batch

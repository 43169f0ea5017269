#pragma once

#include <QString>
#include <QStringList>

// The study report's HTML: plain pages with one inline style sheet, no
// script, no font or image from anywhere else, readable in any browser.
namespace batch::html {

QString escaped(const QString &text);

// A relative link, its path made safe for an attribute (each segment
// percent-encoded where needed).
QString link(const QString &href, const QString &text);
QString href(const QString &path);

// A table: the header cells, then rows of cells already in HTML.
QString table(const QStringList &header, const QVector<QStringList> &rows, const QString &cssClass = QString());

QString section(const QString &id, const QString &title, const QString &body);

// A whole page: title, the navigation line (HTML) and the body.
QString page(const QString &title, const QString &navigation, const QString &body, const QString &footer);

// A number as the report prints it: up to 6 significant digits.
QString number(double value, int digits = 6);

} // namespace batch::html

#pragma once

// What the results dialog's tabs build their forms from, the way a form
// compiler would: named widgets, spacers, the yellow info labels, and the
// texts in the dialog's translation context, which every tab keeps.

#include <QCoreApplication>
#include <QLabel>
#include <QSpacerItem>
#include <QString>
#include <QWidget>

namespace formparts {

constexpr const char *InfoStyle = "background-color: #feffbb;\ncolor: rgb(0, 0, 0);\npadding: 5px;";
// The Graph Analysis and Filter tabs list the same declarations in another order.
constexpr const char *InfoStyleReordered = "color: rgb(0, 0, 0);\nbackground-color: #feffbb;\npadding: 5px;";

inline QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("ConnectivityObjectUI", text, nullptr, n);
}

inline QSpacerItem *horizontalSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

inline QSpacerItem *verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

template <typename W>
W *named(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

inline QLabel *infoLabel(QWidget *parent, const char *name, const char *style)
{
    auto *label = named<QLabel>(parent, name);
    label->setWordWrap(true);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

inline QLabel *boldLabel(QWidget *parent, const char *name)
{
    auto *label = named<QLabel>(parent, name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace formparts

#include "dialog/scrollpage.h"

#include <QStyle>

ScrollPage::ScrollPage(QWidget *contents, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("scroll_") + contents->objectName());
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(contents);
    // Tab goes to the page's controls (which it scrolls into view), not to
    // the page itself, where the focus could not be seen.
    setFocusPolicy(Qt::NoFocus);
}

QSize ScrollPage::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return widget() ? widget()->minimumSizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
}

QSize ScrollPage::minimumSizeHint() const
{
    // Room for a few controls and the scroll bars.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QSize(160 + bar, 120 + bar);
}

#pragma once

#include <QHeaderView>

// The browser's row header: each label right-aligned and centred on its row,
// drawn unclipped in the header's own font, so that an underscore below the
// baseline ("7Networks_LH_Vis_1") shows in a row as small as 15 pixels,
// which the style's own header label cuts off.
class RowHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    RowHeaderView();

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

#pragma once

#include <QHeaderView>

// A header whose section labels are drawn turned by 90 degrees, reading from
// top to bottom, so that narrow columns can carry long node names.
class VerticalHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit VerticalHeaderView(Qt::Orientation orientation);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

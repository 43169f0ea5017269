#pragma once

#include <QScrollArea>

// A tab page that scrolls when the window is smaller than its contents, so
// that the dialog fits a small screen. It asks for its contents' minimum
// size, so that where the screen has room nothing scrolls.
class ScrollPage : public QScrollArea
{
    Q_OBJECT

public:
    explicit ScrollPage(QWidget *contents, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

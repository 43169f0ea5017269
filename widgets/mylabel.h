#pragma once

#include <QLabel>

// A label that reports the pointer entering and leaving it and presses on it,
// unless it has been made inert.
class MyLabel : public QLabel
{
    Q_OBJECT

public:
    explicit MyLabel(QWidget *parent = nullptr);

    void setInteractive(bool interactive);
    bool isInteractive() const { return interactive; }
    bool isHovered() const { return hovered; }

signals:
    void clicked();
    void hoverLabel(bool state);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool hovered = false;
    bool interactive = true;
};

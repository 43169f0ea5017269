#pragma once

#include <QTableWidget>

// The browser's table; it tells when the pointer leaves it, so that the status
// bar can forget the value it showed.
class ViewMatrixTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit ViewMatrixTable(QWidget *parent = nullptr);

signals:
    void mouseLeave();

protected:
    void leaveEvent(QEvent *event) override;
};

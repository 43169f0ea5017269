#pragma once

#include <QSlider>
#include <QStringList>

// A horizontal slider that writes a text label for each tick, running
// downwards from the top edge, centred on the handle's place for the tick.
class MySlider : public QSlider
{
    Q_OBJECT

public:
    explicit MySlider(QWidget *parent = nullptr);

    // Also sets the maximum to the number of labels, so that with a minimum of 1
    // the positions 1 ... k name the k labels.
    void setLabels(const QStringList &labels);
    QStringList labels() const { return tickLabels; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList tickLabels;
};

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
    // The labels as painted: each cut with "…" where it would run into the
    // handle and the groove.
    QStringList shownLabels() const;

    // Tall enough that the longest label ends above the handle (the style
    // centres the groove), up to a height beyond which labels are cut.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int labelRoom() const;

    QStringList tickLabels;
};

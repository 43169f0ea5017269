#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QLabel;
class QSpinBox;

// The modal "Dynamic connectivity" dialog behind the Connectivity tab's
// "configure" button: sliding windows of a length and a step in volumes,
// rectangular or tapered with Hamming weights. Tells how many windows the
// current subject's run gives and disables OK when it gives none.
class DynamicWindowDialog : public QDialog
{
    Q_OBJECT

public:
    // volumes: the current subject's run length, 0 when not known.
    DynamicWindowDialog(int window, int step, bool hamming, int volumes, QWidget *parent = nullptr);

    int window() const;
    int step() const;
    bool hamming() const;

private:
    void updateCount();

    QSpinBox *windowBox = nullptr;
    QSpinBox *stepBox = nullptr;
    QComboBox *taperBox = nullptr;
    QLabel *countLabel = nullptr;
    QPushButton *okButton = nullptr;
    int runVolumes = 0;
};

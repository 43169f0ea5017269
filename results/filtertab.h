#pragma once

#include <QWidget>

class ConnectivityObject;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QSpinBox;

// The results dialog's filter tab: the connections kept within a value
// range, or the strongest percentage of each matrix. The filter belongs to
// the result; the controls show it and set it.
class FilterTab : public QWidget
{
    Q_OBJECT

public:
    explicit FilterTab(ConnectivityObject *result, QWidget *parent = nullptr);

    // The controls as the result's filter is, without setting it again.
    void loadFilterControls();
    // The result's filter as the controls are.
    void applyControls();
    // How many connections the filter keeps, under the controls.
    void updateSummary();

    QLabel *label = nullptr;
    QGroupBox *groupBox = nullptr;
    QLabel *label_2 = nullptr;
    QDoubleSpinBox *sBox_FilterRange_LowBound = nullptr;
    QLabel *label_3 = nullptr;
    QDoubleSpinBox *sBox_FilterRange_UpperBound = nullptr;
    QLabel *label_4 = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QSpinBox *sBox_FilterPerc_Perc = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *lbl_FilterSummary = nullptr;

private:
    void setupUi();
    void retranslateUi();

    ConnectivityObject *resultObject = nullptr;
};

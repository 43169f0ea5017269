#pragma once

#include <QWidget>

class ConnectivityObject;
class QGroupBox;
class QLabel;

// The results dialog's Metadata tab: how the result was made (the files it
// read, the protocol and where it came from, the measure, the matrix values,
// the tree, the segments and the seeds, as the computation recorded them) and
// the filter and nodes the views use now.
class MetadataTab : public QWidget
{
    Q_OBJECT

public:
    explicit MetadataTab(ConnectivityObject *result, QWidget *parent = nullptr);

    // The filter and nodes line, as the result's selection is now.
    void showSelection();

    QGroupBox *groupBox_6 = nullptr;
    QLabel *label_13 = nullptr;
    QLabel *lbl_VTC_filename = nullptr;
    QLabel *label_17 = nullptr;
    QLabel *lbl_VOI_filename = nullptr;
    QLabel *label_23 = nullptr;
    QLabel *lbl_PRT_filename = nullptr;
    QGroupBox *groupBox_Analysis = nullptr;
    QLabel *lbl_Measure = nullptr;
    QLabel *lbl_Values = nullptr;
    QLabel *lbl_Tree = nullptr;
    QLabel *lbl_Segments = nullptr;
    QLabel *lbl_Seeds = nullptr;
    QLabel *lbl_Filter = nullptr;

private:
    void setupUi();
    void retranslateUi();
    void showOrigin();

    ConnectivityObject *resultObject = nullptr;
};

#pragma once

#include <QWidget>

class ConnectivityObject;
class QGroupBox;
class QLabel;

// The results dialog's Metadata tab: the subject's VTC and VOI files.
class MetadataTab : public QWidget
{
    Q_OBJECT

public:
    explicit MetadataTab(ConnectivityObject *result, QWidget *parent = nullptr);

    QGroupBox *groupBox_6 = nullptr;
    QLabel *label_13 = nullptr;
    QLabel *lbl_VTC_filename = nullptr;
    QLabel *label_17 = nullptr;
    QLabel *lbl_VOI_filename = nullptr;
    QLabel *label_23 = nullptr;
    QLabel *lbl_PRT_filename = nullptr;

private:
    void setupUi();
    void retranslateUi();
};

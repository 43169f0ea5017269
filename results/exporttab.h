#pragma once

#include <Eigen/Dense>

#include <QStringList>
#include <QVector>
#include <QWidget>

class ConnectivityObject;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The results dialog's Data tab: the CSV exports of the subject's region
// time series, the result's connectivity matrices (as the filter leaves
// them, on request) and its spanning trees, in one of two forms: the plain
// files other tools read (bare matrices, one file of raw voxels per region),
// or labelled tables (a header row and column of the node names; one table
// of region means for the run). Every file is named after the path chosen;
// existing ones are replaced only after asking; the tab then says where the
// files went.
class ExportTab : public QWidget
{
    Q_OBJECT

public:
    explicit ExportTab(ConnectivityObject *result, QWidget *parent = nullptr);

    void exportTimeSeries();
    void exportConnectivityMatrix();
    void exportSpanningTrees();
    // "Use filtered matrix" is offered while a filter is on.
    void offerFilteredMatrices(bool offered);

    QGroupBox *groupBox_3 = nullptr;
    QLabel *label_19 = nullptr;
    QPushButton *btn_exportFMRITS = nullptr;
    QLabel *label_18 = nullptr;
    QPushButton *btn_exportConnectivityMatrix = nullptr;
    QLabel *label_21 = nullptr;
    QLabel *label_22 = nullptr;
    QPushButton *btn_exportMSTMatrix = nullptr;
    QCheckBox *ckBox_ExportFilteredMatrix = nullptr;
    QLabel *label_ExportForm = nullptr;
    QComboBox *cbox_ExportForm = nullptr;
    QLabel *lbl_ExportStatus = nullptr;

    // The forms of cbox_ExportForm, in its order.
    enum class Form { Plain, Labelled };
    Form form() const;

private:
    void setupUi();
    void retranslateUi();

    // Runs the export file dialog; false when cancelled.
    bool chooseExportBase(QString &base);
    // Asks before replacing any of the files that exist; true when none does
    // or the user agrees.
    bool confirmReplace(const QStringList &files);
    // Matrix i into file i (labelled with the result's node names in the
    // labelled form), after confirmReplace; failures end in one box, success
    // in the status line.
    void writeExports(const QVector<Eigen::MatrixXf> &matrices, const QStringList &files);
    // Contents i into file i, the same way.
    void writeFiles(const QVector<QByteArray> &contents, const QStringList &files);
    void reportWritten(const QStringList &files);
    // The files of a matrix export: one per interval, or base.csv.
    QStringList matrixFiles(const QString &base, int count) const;
    // One "Error" box naming the files of an export that could not be written,
    // one line "file: why" each.
    void reportFailedExports(const QStringList &failed);

    ConnectivityObject *resultObject = nullptr;
};

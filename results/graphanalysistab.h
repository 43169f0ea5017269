#pragma once

#include <Eigen/Dense>

#include <QList>
#include <QPair>
#include <QPointer>
#include <QVector>
#include <QWidget>

class ConnectivityObject;
class GraphFeaturesModel;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QTableView;
namespace core {
class ResultSelection;
}
namespace featurecatalogue {
struct Entry;
}

// The results dialog's Graph Analysis tab: the catalogue of graph features
// with a compute and an inspect button per feature, computed on the
// result's matrices as the filter and the nodes tab leave them, and the
// density sweep. Plots open as windows of plotParent. The rule: the features
// always run on the nodes the Nodes tab includes (a node left out has no
// value), on the filtered matrices only with "Use filtered matrix"; an open
// plot follows both and says so under its chart.
class GraphAnalysisTab : public QWidget
{
    Q_OBJECT

public:
    GraphAnalysisTab(ConnectivityObject *result, QWidget *plotParent, QWidget *parent = nullptr);

    // Fills the table with the catalogue and its buttons, and the sweep's
    // feature box.
    void prepare();
    // The buttons prepare() made, each with its "row" and "measure" properties.
    QVector<QPushButton *> computeButtons() const;
    QVector<QPushButton *> inspectButtons() const;

    // The feature of a compute button; big matrices ask first.
    void computeFeatureOf(const QPushButton *button);
    // Plots the computed feature of an inspect button.
    void inspectFeatureOf(const QPushButton *button);
    void plotDensitySweep();
    // Every feature computed so far, again, after the filter, the nodes or
    // the choice of matrix changed.
    void recomputeFeatures();

    GraphFeaturesModel *featuresModel() const;
    // "On 5 of 6 nodes (those the Nodes tab includes), full matrices ...": what a plot shows.
    QString plotRule() const;
    QString plotWindowTitle(const QString &what) const;

    QLabel *label_10 = nullptr;
    QCheckBox *ckBox_UseFilteredMatrix = nullptr;
    QTableView *tblView_GraphFeatures = nullptr;
    QLabel *label_Density = nullptr;
    QComboBox *cbox_DensityFeature = nullptr;
    QLabel *label_DensityFrom = nullptr;
    QDoubleSpinBox *sBox_DensityFrom = nullptr;
    QLabel *label_DensityTo = nullptr;
    QDoubleSpinBox *sBox_DensityTo = nullptr;
    QLabel *label_DensityStep = nullptr;
    QDoubleSpinBox *sBox_DensityStep = nullptr;
    QPushButton *pb_DensitySweep = nullptr;

private:
    void setupUi();
    void retranslateUi();

    QVector<QPushButton *> buttonsIn(int column) const;
    // Graph features per interval or window (one value each), not of one matrix.
    bool featuresPerSegment() const;
    // Computes one feature of the catalogue into the table (row) on the
    // matrices the features read; with ask, big matrices ask first. False
    // when nothing was computed.
    bool computeFeature(const QString &key, int row, bool ask);
    // For a costly feature on more nodes than featurecatalogue::warningSize, asks
    // whether to go on; true when it may be computed.
    bool confirmCostly(const featurecatalogue::Entry &entry, int size);
    // The plot window of a computed feature, shown.
    QMainWindow *plotFeature(const QString &key, const QString &title);
    // The open plots drawn again from the features as they are now, each in its place.
    void followOpenPlots();
    // The filtered matrices while "Use filtered matrix" is checked, else the full ones.
    const QVector<Eigen::MatrixXf> &featureMatrices(const core::ResultSelection &selection) const;

    ConnectivityObject *resultObject = nullptr;
    QWidget *plotParent = nullptr;
    // The feature plots opened, by key and title.
    struct OpenPlot
    {
        QString key;
        QString title;
        QPointer<QMainWindow> window;
    };
    QList<OpenPlot> openPlots;
};

#pragma once

#include "core/estimators/emptysegments.h"
#include "core/intervaltable.h"
#include "core/pipeline.h"
#include "core/resultselection.h"

#include <Eigen/Dense>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class Subject;

// How a result was made, as it was at the computation: the subject's profile
// and files may change afterwards, the record stays.
struct ResultOrigin
{
    bool known = false;
    core::AnalysisChoice choice;
    QString protocolFile;            // empty when no protocol was used
    bool protocolAutoloaded = false; // linked by the VTC rather than chosen
    // The segments whose matrix the measure left empty (NaN), and why.
    QVector<estimators::EmptySegment> emptySegments;
};

// One computed result for one subject: its connectivity matrices, the optional
// spanning trees, and the subject they came from. Accessors return copies.
class ConnectivityObject : public QObject
{
    Q_OBJECT

public:
    explicit ConnectivityObject(const QString &name, QObject *parent = nullptr);
    ~ConnectivityObject() override;

    QString name() const;

    // The result shares ownership of its subject, so the link stays valid even
    // after the subject leaves the subjects table.
    void setSubject(std::shared_ptr<Subject> subject);
    Subject *subject() const;
    std::shared_ptr<Subject> subjectHandle() const;

    void setMatrices(const QVector<Eigen::MatrixXf> &matrices);
    // The segments the matrices belong to, one per matrix, when the
    // computation made its own (sliding windows); else the protocol's.
    void setSegments(const core::IntervalTable &segments) { computedSegments = segments; }
    const core::IntervalTable &segments() const { return computedSegments; }
    QVector<Eigen::MatrixXf> matrices() const;

    // The choice and the empty segments of its origin (below); setting the
    // choice makes the origin known.
    void setChoice(const core::AnalysisChoice &choice)
    {
        resultOrigin.choice = choice;
        resultOrigin.known = true;
    }
    const core::AnalysisChoice &choice() const { return resultOrigin.choice; }
    void setEmptySegments(const QVector<estimators::EmptySegment> &empty) { resultOrigin.emptySegments = empty; }
    const QVector<estimators::EmptySegment> &emptySegments() const { return resultOrigin.emptySegments; }

    // The nodes' labels as the computation named them (a voxel-to-voxel
    // result's voxels); empty: the subject's seed labels.
    void setNodeLabels(const QStringList &labels) { labels_ = labels; }
    const QStringList &nodeLabels() const { return labels_; }

    // The connection filter and the included nodes, with the filtered
    // matrices; they belong to the result, so they outlive its windows.
    const core::ResultSelection &selection() const { return resultSelection; }
    void setFilter(const core::ConnectionFilter &filter);
    void setIncludedNodes(const QVector<bool> &included);

    void setOrigin(const ResultOrigin &origin) { resultOrigin = origin; }
    const ResultOrigin &origin() const { return resultOrigin; }

    void buildMst();
    // Trees built elsewhere (by the pipeline), one pair per matrix.
    void setMstMatrices(const QVector<Eigen::MatrixXf> &weights, const QVector<Eigen::MatrixXi> &edges);
    bool hasMst() const;
    QVector<Eigen::MatrixXf> mstMatrices() const;
    QVector<Eigen::MatrixXi> mstIntMatrices() const;

    // First volume to condition name of the segments (a window's: the
    // condition covering most of it), in time order.
    QMap<int, QString> conditionNames() const;

    // Opens the results dialog through the registered factory (nothing
    // happens while none is registered).
    void showUI();
    // The results dialog, made through the factory when none is open, not
    // shown yet (null while no factory is registered): for a caller that
    // places the window before it shows it.
    QObject *prepareUI();
    // The open results dialog, or null.
    QObject *ui() const;

public slots:
    void connectivityObjectUIDestroyed(QObject *qobject);

signals:
    // The filter or the included nodes changed; views and features follow.
    void selectionChanged();

private:
    QString resultName;
    std::shared_ptr<Subject> subjectRecord;
    core::ResultSelection resultSelection; // holds the matrices
    QStringList labels_;
    QVector<Eigen::MatrixXf> treeMatrices;
    QVector<Eigen::MatrixXi> treeIntMatrices;
    bool treesBuilt = false;
    QObject *resultsDialog = nullptr; // a window of the GUI side, which the factory made
    core::IntervalTable computedSegments;
    ResultOrigin resultOrigin;
};

// The results dialog is a window, and windows belong to the GUI side: it
// registers this factory (results/ has one), so the engine opens a result's
// dialog without linking widgets.
class ResultsDialogFactory
{
public:
    virtual ~ResultsDialogFactory() = default;
    // A new dialog for the result, without parent window, deleted when
    // closed: the object that is shown, watched and deleted.
    virtual QObject *create(ConnectivityObject *result) const = 0;
};

// The factory showUI uses; the caller keeps it alive. Null unregisters.
void setResultsDialogFactory(const ResultsDialogFactory *factory);

// The window that shows one result. The views a results dialog opens reach
// their result through their parent, cast to this interface.
class ResultWindow
{
public:
    virtual ~ResultWindow() = default;
    virtual ConnectivityObject *connectivityObject() const = 0;
    // The views the window has open, by name ("matrix_browser",
    // "circular_plot"), and opening them again, for a saved workspace. A
    // window that tells none reopens none.
    virtual QStringList openViews() const { return {}; }
    virtual void showViews(const QStringList &views) { Q_UNUSED(views) }
};

#define ResultWindow_iid "org.weftmap.ResultWindow"
Q_DECLARE_INTERFACE(ResultWindow, ResultWindow_iid)

// The result of the window that is `object` (a view's parent), or null.
ConnectivityObject *resultOfWindow(const QObject *object);

// The result's protocol intervals in time order; empty without a result or subject.
core::IntervalTable intervalsOf(const ConnectivityObject *result);

// Names of the result's seed regions in seed order (all regions when no seed was
// chosen); they label the rows and columns of every connectivity matrix.
QStringList seedLabels(const ConnectivityObject *result);

// "sub-01, partial correlation": the subject and the measure, as titles name a result.
QString resultCaption(const ConnectivityObject *result);

// True when the result's subject was computed once per protocol interval.
bool usesProtocol(const ConnectivityObject *result);

#pragma once

#include "engine/measures.h"

#include <Eigen/Dense>
#include <QString>
#include <QVector>

#include <memory>

class ConnectivityObject;
class QObject;
class Subject;
class Weftmap_Plugin;
struct Protocol;

// The computation of one subject's connectivity matrices, free of widgets so
// that the main dialog and a batch tool run the same code.
namespace connectivity {

// A block of volumes of the run, counted from 1, both ends inclusive.
struct Segment
{
    int first = 1;
    int last = 0;
    QString condition;
};

// Everything the worker needs, copied from the subject beforehand: the pool
// thread never reads the live record.
struct ComputationInput
{
    QVector<int> seeds;        // region indices, in seed order (all regions when none were chosen)
    Eigen::MatrixXf series;    // seeds x volumes
    QVector<Segment> segments; // the whole run, or one per protocol interval in time order
};

enum MatrixValues { AbsoluteValues = 0, PositiveValues = 1, NegativeValues = 2 };

// The measure behind a subject's measure code (1 correlation, 2 partial
// correlation); an empty function for any other code.
MeasureFunction measureForCode(int code);

// The seed list a computation uses: the chosen seeds, or every region in file order.
QVector<int> effectiveSeeds(const Subject &subject);

// False, with a message naming the first offending seed, when a seed is not one
// of the subject's regions or its time courses do not cover the run.
bool checkSeeds(const Subject &subject, const QVector<int> &seeds, QString *error);

// The protocol's intervals in ascending order of first volume, each checked
// against a run of `volumes` volumes. False, with a message naming the first
// offending interval and the number of volumes, when the protocol has no
// intervals, an index entry has no interval starting at its volume, or an
// interval reaches outside volumes 1 to `volumes`.
bool protocolSegments(const Protocol &protocol, int volumes, QVector<Segment> *segments,
                      QString *error);

// Checks the subject and builds the worker's input: the seed time series and
// its segments (per interval when the subject's useProtocol is set). False with
// a message when the computation must be refused; `input` is then unchanged.
bool prepareComputation(const Subject &subject, ComputationInput *input, QString *error);

// The worker: one matrix per segment, in segment order. The segments must lie
// within the columns of `series` (prepareComputation sees to that).
QVector<Eigen::MatrixXf> estimateConnectivity(const QVector<Segment> &segments,
                                              MeasureFunction measure, Eigen::MatrixXf series);

// Keeps the absolute, positive or negative values, in place, on every entry.
void applyValueTreatment(Eigen::MatrixXf &matrix, int matrixValues);

// Writes intermediate matrices as CSV files into one folder; does nothing when
// the folder is empty. Dumps are a debug aid: a file that cannot be written
// stops nothing, it is only counted and mentioned once by reportLostFiles().
class DumpWriter
{
public:
    explicit DumpWriter(const QString &folder = QString(), const Weftmap_Plugin *plugin = nullptr);

    bool enabled() const;
    void writeSeries(const Eigen::MatrixXf &series) const;
    // Matrix i goes to "correlation_mtx_<i><suffix>.csv".
    void writeMatrices(const QVector<Eigen::MatrixXf> &matrices, const QString &suffix) const;

    // Files that could not be written since the last report.
    int lostFiles() const;
    // When files were lost: one "Plugin>" line in the host's log (a warning
    // naming the dump folder when no host is at hand); then starts counting anew.
    void reportLostFiles() const;

private:
    void write(const Eigen::MatrixXf &matrix, const QString &fileName) const;

    QString dumpFolder;
    const Weftmap_Plugin *hostPlugin = nullptr;
    // A tally beside the writer's value, kept by the const writing calls.
    mutable int lost = 0;
};

// The process's dump writer: the dump folder while dumping is on, else
// disabled; lost files are reported through plugin's host when given.
DumpWriter settingsDumpWriter(const Weftmap_Plugin *plugin = nullptr);

// The treatments of a fresh result list, in place, with the dumps between them:
// the measure's output, the value treatment, then the library's treatment.
void treatMatrices(QVector<Eigen::MatrixXf> &matrices, int matrixValues, const DumpWriter &dumps);

// Wraps treated matrices into a result named after the subject, builds its
// spanning trees when the subject asks for them and dumps those too.
ConnectivityObject *createResult(const std::shared_ptr<Subject> &subject,
                                 const QVector<Eigen::MatrixXf> &matrices, QObject *parent,
                                 const DumpWriter &dumps);

} // namespace connectivity

#include "engine/connectivitycomputation.h"

#include "data/protocol.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"
#include "engine/graphlibrary.h"
#include "plugin/hostlog.h"
#include "plugin/settings.h"
#include "plugin/weftmap_plugin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <cmath>

namespace connectivity {
namespace {

// The texts belong to the main dialog, which shows them.
QString tr(const char *text)
{
    return QCoreApplication::translate("Weftmap", text);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

MeasureFunction measureForCode(int code)
{
    switch (code) {
    case 1:
        return &computeCorrelation;
    case 2:
        return &computePartialCorrelation;
    default:
        return MeasureFunction();
    }
}

QVector<int> effectiveSeeds(const Subject &subject)
{
    QVector<int> seeds = subject.seeds();
    if (seeds.isEmpty()) {
        const int regions = subject.timeSeries().size();
        seeds.reserve(regions);
        for (int r = 0; r < regions; ++r)
            seeds.append(r);
    }
    return seeds;
}

bool checkSeeds(const Subject &subject, const QVector<int> &seeds, QString *error)
{
    const QVector<Eigen::MatrixXf> &series = subject.timeSeries();
    const int regions = series.size();
    if (regions == 0 || seeds.isEmpty()) {
        *error = tr("The subject has no region time courses. Aborting.");
        return false;
    }
    // The seed labels come from the region names, so names and time courses
    // must agree or the matrices would be labelled wrongly.
    const int names = subject.voiNames().size();
    if (names != regions) {
        *error = tr("The subject has %1 region names but %2 region time courses. Aborting.")
                     .arg(names)
                     .arg(regions);
        return false;
    }
    const Eigen::Index volumes = series.first().cols();
    for (const int seed : seeds) {
        if (seed < 0 || seed >= regions) {
            *error = tr("Seed region %1 does not exist: the subject has %2 regions (0 to %3). "
                        "Aborting.")
                         .arg(seed)
                         .arg(regions)
                         .arg(regions - 1);
            return false;
        }
        if (series.at(seed).cols() != volumes) {
            *error = tr("Seed region %1 has %2 volumes, but the run has %3 volumes. Aborting.")
                         .arg(seed)
                         .arg(series.at(seed).cols())
                         .arg(volumes);
            return false;
        }
    }
    return true;
}

bool protocolSegments(const Protocol &protocol, int volumes, QVector<Segment> *segments,
                      QString *error)
{
    if (protocol.startToCondition.isEmpty()) {
        *error = tr("The protocol has no intervals; the run has %1 volumes. Aborting.").arg(volumes);
        return false;
    }
    QVector<Segment> found;
    for (auto entry = protocol.startToCondition.cbegin(); entry != protocol.startToCondition.cend();
         ++entry) {
        const int start = entry.key();
        const auto condition = protocol.conditions.constFind(entry.value());
        const QPair<int, int> *interval = nullptr;
        if (condition != protocol.conditions.cend()) {
            for (const QPair<int, int> &candidate : condition->intervals) {
                if (candidate.first == start) {
                    interval = &candidate;
                    break;
                }
            }
        }
        if (!interval) {
            const QString name = condition != protocol.conditions.cend()
                                     ? quoted(condition->name)
                                     : QString::number(entry.value());
            *error = tr("No interval of condition %1 starts at volume %2; the run has %3 volumes. "
                        "Aborting.")
                         .arg(name)
                         .arg(start)
                         .arg(volumes);
            return false;
        }
        if (interval->first < 1 || interval->second > volumes || interval->second < interval->first) {
            *error = tr("Protocol interval %1-%2 of condition %3 lies outside volumes 1 to %4 of the "
                        "run. Aborting.")
                         .arg(interval->first)
                         .arg(interval->second)
                         .arg(quoted(condition->name))
                         .arg(volumes);
            return false;
        }
        found.append(Segment{interval->first, interval->second, condition->name});
    }
    *segments = found;
    return true;
}

bool prepareComputation(const Subject &subject, ComputationInput *input, QString *error)
{
    const QVector<int> seeds = effectiveSeeds(subject);
    if (!checkSeeds(subject, seeds, error))
        return false;

    Eigen::MatrixXf series = subject.seedTimeSeries(seeds);
    const Eigen::Index volumes = series.cols();
    if (series.rows() != seeds.size() || volumes < 1) {
        *error = tr("The run has no volumes. Aborting.");
        return false;
    }

    QVector<Segment> segments;
    if (subject.useProtocol()) {
        if (!protocolSegments(subject.protocol(), int(volumes), &segments, error))
            return false;
    } else {
        segments.append(Segment{1, int(volumes), QString()});
    }

    input->seeds = seeds;
    input->series = std::move(series);
    input->segments = segments;
    return true;
}

QVector<Eigen::MatrixXf> estimateConnectivity(const QVector<Segment> &segments,
                                              MeasureFunction measure, Eigen::MatrixXf series)
{
    QVector<Eigen::MatrixXf> results;
    if (!measure)
        return results;
    results.reserve(segments.size());
    for (const Segment &segment : segments) {
        if (segment.first < 1 || segment.last > series.cols() || segment.last < segment.first)
            return {};
        if (segment.first == 1 && segment.last == series.cols()) {
            results.append(measure(series));
        } else {
            const Eigen::MatrixXf block =
                series.middleCols(segment.first - 1, segment.last - segment.first + 1);
            results.append(measure(block));
        }
    }
    return results;
}

void applyValueTreatment(Eigen::MatrixXf &matrix, int matrixValues)
{
    switch (matrixValues) {
    case AbsoluteValues:
        matrix = matrix.cwiseAbs();
        break;
    case PositiveValues:
        // NaN fails the comparison and becomes 0 as well.
        matrix = matrix.unaryExpr([](float v) { return v >= 0.0f ? v : 0.0f; });
        break;
    case NegativeValues:
        matrix = matrix.unaryExpr([](float v) { return v < 0.0f ? -v : 0.0f; });
        break;
    default:
        break;
    }
}

DumpWriter::DumpWriter(const QString &folder, const Weftmap_Plugin *plugin)
    : dumpFolder(folder)
    , hostPlugin(plugin)
{
}

bool DumpWriter::enabled() const
{
    return !dumpFolder.isEmpty();
}

void DumpWriter::writeSeries(const Eigen::MatrixXf &series) const
{
    write(series, QStringLiteral("connectivity_ts.csv"));
}

void DumpWriter::writeMatrices(const QVector<Eigen::MatrixXf> &matrices, const QString &suffix) const
{
    for (int i = 0; i < matrices.size(); ++i)
        write(matrices.at(i), QStringLiteral("correlation_mtx_%1%2.csv").arg(i).arg(suffix));
}

int DumpWriter::lostFiles() const
{
    return lost;
}

void DumpWriter::reportLostFiles() const
{
    if (lost == 0)
        return;
    const QByteArray count = QByteArray::number(lost);
    lost = 0;
    const hostapi::HostFunctions *hx = hostPlugin ? &hostPlugin->host() : nullptr;
    if (hx && hx->hxLogText) {
        hostlog::logFormatted(*hx, "Plugin> Could not write %s dump file(s) into %s.",
                              {count.constData(), dumpFolder.toUtf8().constData()});
        return;
    }
    qWarning().noquote() << QStringLiteral("Weftmap: could not write %1 dump file(s) into the dump folder \"%2\".")
                                .arg(QString::fromLatin1(count), dumpFolder);
}

void DumpWriter::write(const Eigen::MatrixXf &matrix, const QString &fileName) const
{
    if (!enabled())
        return;
    const QString path = dumpFolder + QLatin1Char('/') + fileName;
    if (!tessela::to_csv(matrix, QFile::encodeName(path).toStdString()))
        ++lost;
}

DumpWriter settingsDumpWriter(const Weftmap_Plugin *plugin)
{
    const Settings &s = settings();
    return DumpWriter(s.dumpAll ? s.dumpDir : QString(), plugin);
}

void treatMatrices(QVector<Eigen::MatrixXf> &matrices, int matrixValues, const DumpWriter &dumps)
{
    dumps.writeMatrices(matrices, QString());
    for (Eigen::MatrixXf &m : matrices)
        applyValueTreatment(m, matrixValues);
    dumps.writeMatrices(matrices, QStringLiteral("_treatment_pass_1"));
    for (Eigen::MatrixXf &m : matrices)
        tessela::treatment(m);
    dumps.writeMatrices(matrices, QStringLiteral("_treatment_pass_2"));
}

ConnectivityObject *createResult(const std::shared_ptr<Subject> &subject,
                                 const QVector<Eigen::MatrixXf> &matrices, QObject *parent,
                                 const DumpWriter &dumps)
{
    auto *result = new ConnectivityObject(subject->name(), parent);
    result->setSubject(subject);
    result->setMatrices(matrices);
    if (subject->computeMst()) {
        result->buildMst();
        dumps.writeMatrices(result->mstMatrices(), QStringLiteral("_mst"));
    }
    return result;
}

} // namespace connectivity

#include "core/nifti/regiontimecourses.h"

#include "core/files/inputfile.h"
#include "core/files/memorybudget.h"

#include <nifti2_io.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace core::nifti {
namespace {

// Enough buffers that inflating never waits for summing, which is faster;
// fewer where the memory does not grant them.
constexpr int VolumeSlots = 3;

template <typename T, bool Floating>
void sumSpans(const char *raw, const AtlasRegions &atlas, double *sums, qint64 *counts)
{
    const T *values = reinterpret_cast<const T *>(raw);
    for (const AtlasRegions::Span &span : atlas.spans) {
        const T *v = values + span.start;
        double sum = 0;
        qint64 n = 0;
        if constexpr (Floating) {
            for (qint32 i = 0; i < span.length; ++i) {
                const double x = double(v[i]);
                const bool number = x == x;
                sum += number ? x : 0.0;
                n += number;
            }
        } else {
            for (qint32 i = 0; i < span.length; ++i)
                sum += double(v[i]);
            n = span.length;
        }
        sums[span.region] += sum;
        counts[span.region] += n;
    }
}

using Summer = void (*)(const char *, const AtlasRegions &, double *, qint64 *);

Summer summerFor(int datatype)
{
    switch (datatype) {
    case DT_UINT8: return sumSpans<quint8, false>;
    case DT_INT8: return sumSpans<qint8, false>;
    case DT_INT16: return sumSpans<qint16, false>;
    case DT_UINT16: return sumSpans<quint16, false>;
    case DT_INT32: return sumSpans<qint32, false>;
    case DT_UINT32: return sumSpans<quint32, false>;
    case DT_FLOAT32: return sumSpans<float, true>;
    case DT_FLOAT64: return sumSpans<double, true>;
    default: return nullptr;
    }
}

// Volumes handed from the inflating thread to the summing one.
class VolumeQueue
{
public:
    // One by one: filling from a prototype held one volume more meanwhile.
    VolumeQueue(qint64 volumeBytes, int slots) : m_slots(size_t(slots))
    {
        for (std::vector<char> &slot : m_slots)
            slot.resize(size_t(volumeBytes));
    }

    // Producer: the buffer for volume v, once it is free; null when stopped.
    char *slotToFill(qint64 v)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return v - m_consumed < qint64(m_slots.size()) || m_stopped; });
        return m_stopped ? nullptr : m_slots[size_t(v) % m_slots.size()].data();
    }
    void filled(core::Error error)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (error.isSet()) {
                m_error = error;
                m_stopped = true;
            } else {
                ++m_produced;
            }
        }
        m_changed.notify_all();
    }

    // Consumer: volume v once it is read; null when reading failed.
    const char *slotToUse(qint64 v)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_produced > v || m_stopped; });
        return m_produced > v ? m_slots[size_t(v) % m_slots.size()].data() : nullptr;
    }
    void used()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_consumed;
        }
        m_changed.notify_all();
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
    }
    core::Error error()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error;
    }

private:
    std::vector<std::vector<char>> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_produced = 0;
    qint64 m_consumed = 0;
    bool m_stopped = false;
    core::Error m_error;
};

} // namespace

core::Result<RegionTimeCourses> regionTimeCourses(NiftiReader &run, const AtlasRegions &atlas)
{
    const NiftiHeader &header = run.header();
    if (core::Error error = checkIsRun(run.path(), header); error.isSet())
        return error;
    const Summer summer = summerFor(header.datatype);
    const qint64 volumes = header.volumes;
    const int regions = atlas.regions.size();
    // As many volumes in flight as the memory grants: with one, inflating
    // waits for summing, slower, but a run is read that three would not fit.
    const qint64 volumeBytes = header.volumeBytes();
    const qint64 meansBytes = volumes * regions * qint64(sizeof(double));
    const qint64 budget = files::memoryBudget().bytes;
    int slots = VolumeSlots;
    while (slots > 1 && budget >= 0 && slots * volumeBytes + meansBytes > budget)
        --slots;
    const QString inFlight = slots == 1 ? QStringLiteral("a volume of %1").arg(inputs::describeBytes(volumeBytes))
                                        : QStringLiteral("%1 volumes of %2").arg(slots).arg(inputs::describeBytes(volumeBytes));
    if (core::Error error = inputs::checkMemory(run.path(), slots * volumeBytes + meansBytes,
                                                QStringLiteral("%1 at a time and the region means").arg(inFlight));
        error.isSet())
        return error;

    RegionTimeCourses result;
    result.run = header;
    result.values = Eigen::MatrixXd::Zero(volumes, regions);
    result.voxelCounts = atlas.voxelCounts;
    result.warnings = atlas.warnings;
    for (const RegionLabel &label : atlas.regions) {
        result.names.append(label.name);
        result.indices.append(label.index);
    }

    VolumeQueue queue(volumeBytes, slots);
    std::thread reader([&] {
        for (qint64 v = run.nextVolume(); v < volumes; ++v) {
            char *slot = queue.slotToFill(v);
            if (!slot)
                return;
            queue.filled(run.readVolume(slot));
        }
        if (core::Error error = run.finish(); error.isSet())
            queue.filled(error);
    });

    std::vector<double> sums(static_cast<size_t>(regions));
    std::vector<qint64> counts(static_cast<size_t>(regions));
    QVector<qint64> volumesWithoutValues(regions, 0);
    QVector<qint64> firstWithoutValues(regions, -1);
    qint64 summed = 0;
    for (qint64 v = 0; v < volumes; ++v) {
        const char *raw = queue.slotToUse(v);
        if (!raw)
            break;
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        summer(raw, atlas, sums.data(), counts.data());
        queue.used();
        for (int r = 0; r < regions; ++r) {
            const qint64 voxels = atlas.voxelCounts.at(r);
            if (voxels == 0)
                continue;
            result.nanValues += voxels - counts[size_t(r)];
            if (counts[size_t(r)] == 0) {
                if (firstWithoutValues[r] < 0)
                    firstWithoutValues[r] = v;
                ++volumesWithoutValues[r];
                continue;
            }
            const double mean = sums[size_t(r)] / double(counts[size_t(r)]);
            result.values(v, r) = header.scaled() ? mean * header.slope + header.intercept : mean;
        }
        ++summed;
    }
    reader.join();
    if (core::Error error = queue.error(); error.isSet())
        return error;
    Q_ASSERT(summed == volumes);

    for (int r = 0; r < regions; ++r) {
        if (atlas.voxelCounts.at(r) == 0) {
            result.emptyRegions.append(r);
        } else if (volumesWithoutValues.at(r) == volumes) {
            result.emptyRegions.append(r);
            result.warnings.append(core::Error::inFile(run.path(), QStringLiteral("every voxel of region \"%1\" (label %2) is NaN in every volume; it is taken as empty")
                                                                       .arg(result.names.at(r))
                                                                       .arg(result.indices.at(r))));
        } else if (volumesWithoutValues.at(r) > 0) {
            return core::Error::inFile(run.path(), QStringLiteral("every voxel of region \"%1\" (label %2) is NaN in volume %3 (and %4 volume(s) in all), so it has no mean there")
                                                       .arg(result.names.at(r))
                                                       .arg(result.indices.at(r))
                                                       .arg(firstWithoutValues.at(r) + 1)
                                                       .arg(volumesWithoutValues.at(r)));
        }
    }
    if (result.nanValues > 0)
        result.warnings.append(core::Error::inFile(run.path(), QStringLiteral("%1 NaN voxel values inside the regions were left out of the means")
                                                                   .arg(result.nanValues)));
    return result;
}

core::Result<RegionTimeCourses> readRegionTimeCourses(const QString &boldPath, const QString &atlasPath,
                                                      const QString &labelsPath, Inflater inflater)
{
    core::Result<std::unique_ptr<NiftiReader>> run = NiftiReader::open(boldPath, inflater);
    if (!run)
        return run.error();
    if (core::Error error = checkIsRun(boldPath, run.value()->header()); error.isSet())
        return error;
    core::Result<QVector<RegionLabel>> labels = readLabels(labelsPath);
    if (!labels)
        return labels.error();
    core::Result<AtlasRegions> atlas = readAtlasRegions(atlasPath, labelsPath, labels.value(),
                                                        run.value()->header().grid, boldPath, inflater);
    if (!atlas)
        return atlas.error();
    return regionTimeCourses(*run.value(), atlas.value());
}

} // namespace core::nifti

// Taking region time courses out of a VTC, next to a plain copy of the same
// number of bytes in the same run. Data set: a 3 mm VTC of 60 x 70 x 60 voxels
// and 300 volumes, 100 regions of 2940 one-millimetre voxels each.

#include "core/vtcextraction.h"
#include "data/subject.h"

#ifdef WEFTMAP_BENCH_WITH_HOST
#include "corvana/host.h"
#include "corvana/writers.h"
#include "plugin/module/weftmap_plugin.h"
#include <QTemporaryDir>
#endif

#include <benchmark/benchmark.h>

#include <QVector>

#include <sys/resource.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int Volumes = 300;
constexpr int Resolution = 3;
constexpr int SizeX = 60, SizeY = 70, SizeZ = 60;
// With a resolution of 3 the box ends at 218, 233 and 218, inside the 256-voxel cube of the VMR
// that the host benchmark writes.
constexpr int FirstX = 38, FirstY = 23, FirstZ = 38;
constexpr int Regions = 100;
constexpr int BlobX = 14, BlobY = 14, BlobZ = 15; // 2940 voxels

vtcextraction::VtcBox benchBox()
{
    vtcextraction::VtcBox box;
    box.volumes = Volumes;
    box.firstX = FirstX;
    box.firstY = FirstY;
    box.firstZ = FirstZ;
    box.resolution = Resolution;
    box.sizeX = SizeX;
    box.sizeY = SizeY;
    box.sizeZ = SizeZ;
    return box;
}

// Native-space coordinates of compact blobs placed at random inside the box.
const std::vector<std::vector<std::int32_t>> &regions()
{
    // Built on first use from a fixed seed and then shared, so the benchmarks all extract the same
    // blobs.
    static const std::vector<std::vector<std::int32_t>> sets = [] {
        std::mt19937 rng(7);
        // The upper limits are inclusive and leave room for the blob: x0 is at most 38 + 180 - 14
        // - 2 = 202, so its last voxel is at 215, below the box end of 218. A larger limit could
        // put voxels outside the VTC, and the byte count would no longer fit the work done.
        std::uniform_int_distribution<int> px(FirstX, FirstX + SizeX * Resolution - BlobX - 2);
        std::uniform_int_distribution<int> py(FirstY, FirstY + SizeY * Resolution - BlobY - 2);
        std::uniform_int_distribution<int> pz(FirstZ, FirstZ + SizeZ * Resolution - BlobZ - 2);
        std::vector<std::vector<std::int32_t>> out(Regions);
        for (auto &coords : out) {
            const int x0 = px(rng), y0 = py(rng), z0 = pz(rng);
            for (int z = 0; z < BlobZ; ++z)
                for (int y = 0; y < BlobY; ++y)
                    for (int x = 0; x < BlobX; ++x) {
                        // Flat x, y, z triples, 8820 numbers for 2940 voxels; the code that
                        // divides the size by three or steps by three relies on this order.
                        coords.push_back(x0 + x);
                        coords.push_back(y0 + y);
                        coords.push_back(z0 + z);
                    }
        }
        return out;
    }();
    return sets;
}

// Bytes of the extracted floats, 100 x 2940 x 300 x 4 = 352,800,000, whatever type the VTC values
// have, so the rates for float, short and plain copy compare directly. The 64-bit first factor
// keeps the product from overflowing int if the constants grow.
std::int64_t outputBytes()
{
    return std::int64_t(Regions) * BlobX * BlobY * BlobZ * Volumes * std::int64_t(sizeof(float));
}

template<typename Value>
const std::vector<Value> &vtcValues()
{
    // One buffer per value type, made on first use and kept until the process ends: 75,600,000
    // values, about 302 MB as float and 151 MB as short. Both types start from the same seed, and
    // whole numbers up to 4000 fit either, so they hold the same data.
    static const std::vector<Value> values = [] {
        std::vector<Value> v(size_t(SizeX) * SizeY * SizeZ * Volumes);
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> d(0, 4000);
        for (auto &x : v)
            x = Value(d(rng));
        return v;
    }();
    return values;
}

// ru_maxrss is in kB on Linux and is the peak since the process started. It is not reset between
// benchmarks, so one that runs later cannot show less than those before it.
void reportPeakMemory(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

template<typename Value>
void BM_ExtractRegions(benchmark::State &state)
{
    const auto box = benchBox();
    const std::vector<Value> &values = vtcValues<Value>();
    const auto &sets = regions();
    for (auto _ : state) {
        // Created anew in every iteration, so the time includes allocating the matrices and
        // releasing them.
        QVector<Eigen::MatrixXf> series;
        series.reserve(Regions);
        for (const auto &coords : sets) {
            int leftOut = 0;
            series.append(vtcextraction::extractRegion(box, values.data(), coords.data(),
                                                       int(coords.size() / 3), false, leftOut));
        }
        benchmark::DoNotOptimize(series.data());
    }
    state.SetBytesProcessed(state.iterations() * outputBytes());
    reportPeakMemory(state);
}

// The same extraction into matrices that are already in memory: the work of
// the extraction itself, to set beside the warm copy below.
template<typename Value>
void BM_ExtractRegionsWarm(benchmark::State &state)
{
    const auto box = benchBox();
    const std::vector<Value> &values = vtcValues<Value>();
    const auto &sets = regions();
    // Kept outside the loop, so that the matrices one iteration has filled are there for the next
    // one to write into.
    std::vector<Eigen::MatrixXf> series(sets.size());
    for (auto _ : state) {
        for (size_t r = 0; r < sets.size(); ++r) {
            int leftOut = 0;
            vtcextraction::extractRegionInto(box, values.data(), sets[r].data(), int(sets[r].size() / 3),
                                             false, leftOut, series[r]);
        }
        benchmark::DoNotOptimize(series.data());
    }
    state.SetBytesProcessed(state.iterations() * outputBytes());
    reportPeakMemory(state);
}

// The baseline: the same number of bytes copied with memcpy into fresh buffers
// of the same shape, as the extraction allocates one matrix per region.
void BM_PlainCopy(benchmark::State &state)
{
    const std::int64_t perRegion = outputBytes() / Regions;
    std::vector<char> source(size_t(perRegion), 1);
    for (auto _ : state) {
        QVector<Eigen::MatrixXf> series;
        series.reserve(Regions);
        for (int r = 0; r < Regions; ++r) {
            // Eigen leaves the 2940 x 300 floats uninitialised, so memcpy is the first to write
            // the 3,528,000 bytes and the cost of fresh memory is in the time. Moving the matrix
            // into the list avoids a second copy.
            Eigen::MatrixXf m(BlobX * BlobY * BlobZ, Volumes);
            std::memcpy(m.data(), source.data(), size_t(perRegion));
            series.append(std::move(m));
        }
        benchmark::DoNotOptimize(series.data());
    }
    state.SetBytesProcessed(state.iterations() * outputBytes());
    reportPeakMemory(state);
}

// The same copy into one buffer that is already in memory.
void BM_PlainCopyWarmBuffer(benchmark::State &state)
{
    // Filling both buffers here brings their pages into memory, so the loop measures the copy
    // alone.
    std::vector<char> source(size_t(outputBytes()), 1), target(size_t(outputBytes()), 0);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), target.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * outputBytes());
    reportPeakMemory(state);
}

BENCHMARK_TEMPLATE(BM_ExtractRegions, float)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExtractRegions, short)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExtractRegionsWarm, float)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExtractRegionsWarm, short)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyWarmBuffer)->Unit(benchmark::kMillisecond);

#ifdef WEFTMAP_BENCH_WITH_HOST
// The whole loadData through the substitute host, which reads the VTC file on
// every link: the file reading is part of each iteration.
void BM_LoadDataThroughHost(benchmark::State &state)
{
    const bool integers = state.range(0) == 1;
    QTemporaryDir dir;
    corvana::Host &host = corvana::Host::instance();
    Weftmap_Plugin plugin;
    // The host is one shared object, so it is reset here and again at the end; documentId(0) below
    // counts on the VMR being the first document.
    host.reset();
    const QString vmr = dir.filePath(QStringLiteral("anat.vmr"));
    const QString vtcPath = dir.filePath(QStringLiteral("func.vtc"));
    const QString voiPath = dir.filePath(QStringLiteral("regions.voi"));
    corvana::VtcData vtc;
    vtc.dataType = integers ? corvana::VtcDataType::Int16 : corvana::VtcDataType::Float32;
    vtc.volumes = Volumes;
    vtc.resolution = Resolution;
    vtc.xFirst = FirstX, vtc.xEnd = FirstX + SizeX * Resolution;
    vtc.yFirst = FirstY, vtc.yEnd = FirstY + SizeY * Resolution;
    vtc.zFirst = FirstZ, vtc.zEnd = FirstZ + SizeZ * Resolution;
    const std::vector<float> &values = vtcValues<float>();
    vtc.values = values;
    corvana::VoiSet set;
    set.space = corvana::VoiSpace::Native;
    for (const auto &coords : regions()) {
        corvana::VoiRegion region;
        region.name = QStringLiteral("R%1").arg(set.regions.size());
        for (size_t i = 0; i < coords.size(); i += 3)
            region.voxels.push_back({{coords[i], coords[i + 1], coords[i + 2]}});
        set.regions.append(region);
    }
    // The order matters: && runs from left to right, so the VMR is on disk before the host opens
    // it, and the document is open before the plug-in binds.
    if (!corvana::writeVmr(vmr, 256, 256, 256) || !corvana::writeVtc(vtcPath, vtc)
        || !corvana::writeVoi(voiPath, set) || !host.openDocument(vmr) || !plugin.bindHost()) {
        state.SkipWithError("could not set up the host data set");
        return;
    }
    // clear() alone keeps the capacity; shrink_to_fit() asks for the roughly 302 MB back, which
    // the loop does not need because the data is now in the file.
    vtc.values.clear();
    vtc.values.shrink_to_fit();
    Subject subject(&plugin);
    subject.setName(QStringLiteral("bench"));
    subject.setVtcPath(vtcPath);
    subject.setVoiPath(voiPath);
    subject.setVmrDocument(host.documentId(0));
    for (auto _ : state) {
        if (!subject.loadData()) {
            state.SkipWithError("loadData failed");
            // Leaves the loop but not the function, so that the host is still reset below.
            break;
        }
        benchmark::DoNotOptimize(subject.timeSeries().constData());
    }
    state.SetBytesProcessed(state.iterations() * outputBytes());
    reportPeakMemory(state);
    host.reset();
}
BENCHMARK(BM_LoadDataThroughHost)->Arg(0)->Arg(1)->ArgName("int16")->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace

BENCHMARK_MAIN();

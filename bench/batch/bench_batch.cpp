// The whole demo study through weftmap-batch's core, in process: three
// subjects, per interval (18 intervals) for two of them, all seven features
// and the group table. Each subject is loaded from its files and computed on
// one of `jobs` threads. The "x10" study lists the three demo subjects ten
// times under different names, to show how loading and computing scale.

#include "tools/batch/outputs.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/studyrun.h"
#include "tools/batch/subjectjob.h"

#include "corvana/writers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

namespace {

// VmHWM of /proc/self/status: the largest resident size since the last reset.
double peakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report a size of 0, so a loop that asks atEnd() would stop before the
    // first line; readAll() reads until no more data comes.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line looks like "VmHWM:   204800 kB": mid(6) drops the label, trimmed() the padding,
        // and the first word is the number in kB, which gives 200 here.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Owns the temporary folder of the demo study. QTemporaryDir deletes the folder when it is
// destroyed, so the object has to outlive every run that reads the study files or writes output
// beside them.
struct Demo
{
    QTemporaryDir dir;
    QString study;
    QString bigStudy;
    bool ok = false;
};

QJsonObject entry(const QString &name, const QString &folder, bool explicitPrt, bool perInterval)
{
    QJsonObject subject{{"name", name},
                        {"vmr", folder + "/anat.vmr"},
                        {"vtc", folder + "/func.vtc"},
                        {"voi", folder + "/regions.voi"},
                        {"use_protocol", perInterval}};
    if (explicitPrt)
        subject.insert("prt", folder + "/task.prt");
    return subject;
}

// Lists the three subjects `copies` times over the same folders: ten copies make 30 subjects,
// sub-01-0 to sub-03-9, without more data on disk. A single copy keeps the plain names.
bool writeStudy(const QString &path, int copies)
{
    QJsonArray subjects;
    for (int c = 0; c < copies; ++c) {
        const QString suffix = copies > 1 ? QStringLiteral("-%1").arg(c) : QString();
        subjects.append(entry("sub-01" + suffix, "sub-01", false, true));
        subjects.append(entry("sub-02" + suffix, "sub-02", true, true));
        subjects.append(entry("sub-03" + suffix, "sub-03", false, false));
    }
    const QJsonObject study{
        {"subjects", subjects},
        {"seeds", QJsonArray{"L-M1", "R-M1", "L-V1", "R-V1", "PCC", "mPFC", "L-IPS", "R-IPS"}},
        {"features", QJsonArray{"degree", "strength", "clustering_coeff", "local_efficiency", "global_efficiency",
                                "eigenvector_centrality", "nodal_ge"}},
        {"group", QJsonObject{{"distance", "spectral_euclidean"}}}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(study).toJson()) > 0;
}

// Creates the dataset on the first call and hands out the same object afterwards, so the
// benchmarks share one copy, and its folder lasts until the process ends.
Demo &demo()
{
    static Demo made;
    // The initialiser of a static local runs once, so a failed write is not tried again: ok stays
    // false and the benchmarks that need the dataset skip themselves. It must stand below `made`,
    // which it fills in.
    static const bool written = [] {
        made.study = made.dir.filePath("study.json");
        made.bigStudy = made.dir.filePath("study-x10.json");
        made.ok = made.dir.isValid() && corvana::writeDemoDataset(made.dir.path())
                  && writeStudy(made.study, 1) && writeStudy(made.bigStudy, 10);
        return made.ok;
    }();
    (void)written;
    return made;
}

void runOnce(benchmark::State &state, const QString &study, int jobs)
{
    // The small-subject benchmark comes through here too, so it also needs the demo dataset.
    // Calling demo() ahead of the reset and the loop keeps the writing of the dataset out of the
    // time and the peak.
    Demo &d = demo();
    if (!d.ok) {
        state.SkipWithError("demo dataset failed");
        return;
    }
    batch::RunOptions options;
    options.study = study;
    // Output goes beside the study file, as in "study.json.out", so it is deleted with the
    // temporary folder, and different study files get different output folders.
    options.outDir = study + QStringLiteral(".out");
    options.jobs = jobs;
    // Failures are counted and reported after the loop, since SkipWithError does not leave a
    // range-based loop by itself.
    int failures = 0;
    // The peak of this run alone: the process's high-water mark is reset
    // first (Linux: "5" to clear_refs), so that earlier benchmarks do not set it.
    if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly))
        clear.write("5");
    for (auto _ : state) {
        const int status = batch::runStudy(options, [](const QString &) {});
        if (status != batch::Success)
            ++failures;
    }
    if (failures > 0)
        state.SkipWithError("the study failed");
    // The highest value over all iterations since the reset. The reset lowers the mark to the
    // current resident size, not to zero, so memory still held from before is included.
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}

void BM_DemoStudy(benchmark::State &state)
{
    runOnce(state, demo().study, int(state.range(0)));
}

void BM_DemoStudyX10(benchmark::State &state)
{
    runOnce(state, demo().bigStudy, int(state.range(0)));
}

// The reading side of the x10 study alone, as the tool reads, one subject
// after the other: its files, then the SHA-256 of its inputs. Subtracted from
// the whole run on one job it gives the computing side.
void BM_ReadingX10(benchmark::State &state)
{
    Demo &d = demo();
    batch::Study study;
    QStringList errors;
    if (!d.ok || !batch::readStudy(d.bigStudy, &study, &errors)) {
        state.SkipWithError("demo dataset or study failed");
        return;
    }
    double loadSeconds = 0, hashSeconds = 0;
    for (auto _ : state) {
        for (const batch::StudySubject &plan : qAsConst(study.subjects)) {
            QElapsedTimer timer;
            timer.start();
            // One subject's data is held at a time: `loaded` is released at the end of each pass,
            // after both times were taken, so the release counts in neither load_s nor hash_s.
            batch::LoadedSubject loaded;
            if (!batch::loadSubject(plan, &loaded, &errors)) {
                state.SkipWithError("a subject failed");
                return;
            }
            loadSeconds += timer.nsecsElapsed() * 1e-9;
            timer.restart();
            for (const QString &path : {plan.vmr, plan.vtc, plan.voi, plan.prt}) {
                if (!path.isEmpty())
                    benchmark::DoNotOptimize(batch::describeFile(path, path));
            }
            hashSeconds += timer.nsecsElapsed() * 1e-9;
        }
    }
    // kAvgIterations divides the sum by the number of iterations: 8 s of loading over 2 iterations
    // is shown as 4 s, the time for one pass over the 30 subjects.
    state.counters["load_s"] = benchmark::Counter(loadSeconds, benchmark::Counter::kAvgIterations);
    state.counters["hash_s"] = benchmark::Counter(hashSeconds, benchmark::Counter::kAvgIterations);
}

// A study of many small subjects (20 regions of 27 voxels, 200 volumes), to
// show that a long study runs in constant memory: peak_rss_MB after 1,000
// subjects equals that after 100. Ten distinct subjects are listed again
// under new names.
QString smallStudy(int count)
{
    static QTemporaryDir dir;
    // Set only after all ten subjects are on disk; if a write fails, the function returns earlier
    // and the next call writes them again.
    static bool written = false;
    if (!written) {
        for (int s = 0; s < 10; ++s) {
            const QString folder = dir.filePath(QStringLiteral("small-%1/").arg(s));
            corvana::VtcData vtc;
            vtc.dataType = corvana::VtcDataType::Int16;
            vtc.volumes = 200;
            vtc.resolution = 3;
            vtc.xFirst = 90, vtc.xEnd = 150, vtc.yFirst = 90, vtc.yEnd = 150, vtc.zFirst = 90, vtc.zEnd = 105;
            vtc.intValues.resize(size_t(vtc.valueCount()));
            // The remainder keeps each value within 0 to 1999, which fits qint16, and a step in s
            // shifts the pattern by 729 (104729 % 2000), so the ten subjects differ. For s = 1 and
            // i = 1 the value is 112648 % 2000 = 648.
            for (size_t i = 0; i < vtc.intValues.size(); ++i)
                vtc.intValues[i] = qint16((i * 7919 + size_t(s) * 104729) % 2000);
            QVector<corvana::VoiRegion> regions;
            for (int r = 0; r < 20; ++r) {
                corvana::VoiRegion region;
                region.name = QStringLiteral("R%1").arg(r);
                // v counts through a 3 x 3 x 3 cube, x fastest: v = 14 gives the offsets 2, 1, 1.
                // The cubes step by 2 in x, so neighbours share one plane: R0 covers x 35 to 33,
                // R1 33 to 31.
                for (int v = 0; v < 27; ++v)
                    region.voxels.push_back({{128 - (93 + r * 2 + v % 3), 128 - (93 + v / 3 % 3), 128 - (95 + v / 9)}});
                regions.append(region);
            }
            if (!corvana::writeVmr(folder + "anat.vmr", 256, 256, 256) || !corvana::writeVtc(folder + "func.vtc", vtc)
                || !corvana::writeVoi(folder + "regions.voi", regions))
                return QString();
        }
        written = true;
    }
    QJsonArray subjects;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("small-%1").arg(i % 10);
        subjects.append(QJsonObject{{"name", QStringLiteral("s%1").arg(i)},
                                    {"vmr", folder + "/anat.vmr"},
                                    {"vtc", folder + "/func.vtc"},
                                    {"voi", folder + "/regions.voi"}});
    }
    // The count is part of the file name, so that runs with 100 and 1000 subjects have their own
    // study files and, through runOnce, their own output folders.
    const QString path = dir.filePath(QStringLiteral("small-%1.json").arg(count));
    QFile file(path);
    const QJsonObject study{{"subjects", subjects},
                            {"features", QJsonArray{"degree", "strength", "global_efficiency"}},
                            {"group", QJsonObject{{"distance", "spectral_euclidean"}}}};
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(study).toJson()) <= 0)
        return QString();
    return path;
}

void BM_SmallSubjects(benchmark::State &state)
{
    const QString study = smallStudy(int(state.range(0)));
    if (study.isEmpty()) {
        state.SkipWithError("the small study could not be written");
        return;
    }
    runOnce(state, study, std::max(1, QThread::idealThreadCount()));
}

// Group statistics of 20 + 20 subjects at 116 regions (one voxel each, 150
// volumes of noise; R0-R9 share a signal in the first group), 5000
// permutations and seven features: `group` alone, after the subjects were
// computed once.
QString groupStudy()
{
    static QTemporaryDir dir;
    constexpr int Regions = 116, Volumes = 150, Width = 12;
    QJsonArray subjects, first, second;
    // One generator with a fixed seed runs through all subjects, so the data is the same in every
    // run, but adding or skipping a draw changes everything after it.
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int s = 0; s < 40; ++s) {
        const QString name = QStringLiteral("sub-%1").arg(s + 1, 2, 10, QLatin1Char('0'));
        const QString folder = dir.filePath(name + QLatin1Char('/'));
        corvana::VtcData vtc;
        vtc.dataType = corvana::VtcDataType::Float32;
        vtc.volumes = Volumes;
        // The number of rows is rounded up: (116 + 11) / 12 = 10 rows of 12, of which the last
        // four places belong to no region.
        vtc.xFirst = 100, vtc.xEnd = 100 + Width, vtc.yFirst = 50, vtc.yEnd = 50 + (Regions + Width - 1) / Width;
        vtc.zFirst = 20, vtc.zEnd = 21;
        vtc.values.resize(size_t(vtc.valueCount()));
        std::vector<float> shared(Volumes);
        for (float &v : shared)
            v = noise(rng);
        for (size_t i = 0; i < vtc.values.size(); ++i) {
            // The time points of a voxel lie next to each other, so the quotient is the voxel and
            // the remainder the volume: i = 301 is voxel 2, volume 1. In the first group the
            // shared signal gives two regions of R0-R9 an expected correlation of 0.64 / 1.64,
            // about 0.39; for other pairs it is 0.
            const int k = int(i) / Volumes, t = int(i) % Volumes;
            vtc.values[i] = 100.0f + noise(rng) + (s < 20 && k < 10 ? 0.8f * shared[size_t(t)] : 0.0f);
        }
        QVector<corvana::VoiRegion> regions;
        for (int k = 0; k < Regions; ++k) {
            corvana::VoiRegion region;
            region.name = QStringLiteral("R%1").arg(k);
            region.voxels.push_back({{100 + k % Width, 50 + k / Width, 20}});
            regions.append(region);
        }
        if (!QDir().mkpath(folder) || !corvana::writeVmr(folder + "anat.vmr", 256, 256, 256)
            || !corvana::writeVtc(folder + "func.vtc", vtc) || !corvana::writeVoi(folder + "regions.voi", regions))
            return QString();
        subjects.append(QJsonObject{{"name", name}, {"vmr", name + "/anat.vmr"}, {"vtc", name + "/func.vtc"},
                                    {"voi", name + "/regions.voi"}});
        (s < 20 ? first : second).append(name);
    }
    const QJsonObject study{{"subjects", subjects},
                            {"mst", false},
                            {"features", QJsonArray{"degree", "strength", "clustering_coeff", "local_efficiency",
                                                    "global_efficiency", "eigenvector_centrality", "nodal_ge"}},
                            {"groups", QJsonObject{{"first", first}, {"second", second}}},
                            {"group_statistics", QJsonObject{{"permutations", 5000}, {"contrast", QJsonArray{"first", "second"}}}}};
    const QString path = dir.filePath(QStringLiteral("groups.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(study).toJson()) <= 0)
        return QString();
    return path;
}

void BM_GroupStatistics(benchmark::State &state)
{
    static const QString study = groupStudy();
    batch::RunOptions options;
    options.study = study;
    options.outDir = study + QStringLiteral(".out");
    // The subjects are computed here, ahead of the timed loop, into the same outDir that the group
    // step below is given.
    if (study.isEmpty() || batch::runStudy(options, [](const QString &) {}) != batch::Success) {
        state.SkipWithError("the group study failed");
        return;
    }
    for (auto _ : state) {
        // batch::groupStudy is the tool's group step; the function above, which writes the study
        // file, has the same name and is reached without the prefix.
        if (batch::groupStudy(options, [](const QString &) {}) != batch::Success)
            state.SkipWithError("group failed");
    }
}

// Reading a study file of many subjects split into two groups by "groups"
// lists, as `list` and every job of a Slurm array does: time per subject
// stays flat as the study grows (it grew with the study while names were
// searched for in lists: 200,000 subjects took 118 s for `list`).
void BM_ReadLargeStudy(benchmark::State &state)
{
    static QTemporaryDir dir;
    const int count = int(state.range(0));
    QJsonArray subjects, first, second;
    // Only the study file is written, none of the images it names: the benchmark counts on
    // readStudy accepting a study whose files do not exist.
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("sub-%1").arg(i, 6, 10, QLatin1Char('0'));
        subjects.append(QJsonObject{{"name", name},
                                    {"vmr", "anat.vmr"},
                                    {"vtc", name + "/func.vtc"},
                                    {"voi", "regions.voi"}});
        (i % 2 == 0 ? first : second).append(name);
    }
    const QString path = dir.filePath(QStringLiteral("large-%1.json").arg(count));
    QFile file(path);
    const QJsonObject study{{"subjects", subjects}, {"groups", QJsonObject{{"first", first}, {"second", second}}}};
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(study).toJson()) <= 0) {
        state.SkipWithError("the study could not be written");
        return;
    }
    // Closed by hand, because `file` stays in scope during the loop and its buffer has to be
    // written out before readStudy opens the same path.
    file.close();
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        batch::Study read;
        QStringList errors;
        if (!batch::readStudy(path, &read, &errors) || read.subjects.size() != count)
            state.SkipWithError("the study was refused");
        seconds += timer.nsecsElapsed() * 1e-9;
    }
    // Seconds to microseconds, then per subject and per iteration: 0.5 s for 200,000 subjects in
    // one iteration is 2.5 us.
    state.counters["us_per_subject"] = seconds * 1e6 / double(count) / double(state.iterations());
}

// Set at program start before the BENCHMARK lines below read it, as initialisers within one source
// file run in order; defined in another source file, it could still be 0 at that point.
const int Cores = std::max(1, QThread::idealThreadCount());

} // namespace

// Wall time is reported, because the CPU time of the main thread would not show work done on other
// threads.
BENCHMARK(BM_DemoStudy)->ArgName("jobs")->Arg(1)->Arg(Cores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoStudyX10)->ArgName("jobs")->Arg(1)->Arg(Cores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SmallSubjects)->ArgName("subjects")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GroupStatistics)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadLargeStudy)->ArgName("subjects")->Arg(10000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReadingX10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The plug-in's debug lines would drown the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    // Initialize takes its own flags out of argv, so whatever is left over is unknown and ends the
    // program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

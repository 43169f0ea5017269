// The study report of 30 subjects at 116 regions: the demo dataset ten times
// over (as bench_batch's x10 study), each demo region cut into pieces of
// neighbouring voxels as the end-to-end test's atlas, every subject per
// interval (18 segments), two groups of 15 with group statistics. The study
// is computed once without a report; `report` is timed, and its size on disk
// counted.

#include "tools/batch/report.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/studyrun.h"

#include "corvana/formats.h"
#include "corvana/writers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Builds a 30-subject study in a temporary folder, computes it, then times writing the report from
// the stored results. The benchmark gets its input from study(), which prepares everything on the
// first call and keeps the outcome for the rest of the process. The atlas has to be written before
// the study file is run, because every subject's entry names it. After the timed loop the report
// folder is walked, and its size becomes the benchmark's counters.
constexpr int AtlasSize = 116;

// The demo subject's regions with at least 60 voxels, each cut into pieces.
bool writeAtlas(const QString &voi, const QString &atlas)
{
    corvana::VoiSet regions;
    if (!corvana::readVoiFile(voi, regions))
        return false;
    // Points into regions, which must stay alive and unchanged until the pieces are cut.
    QVector<const corvana::VoiRegion *> sources;
    for (const corvana::VoiRegion &region : qAsConst(regions.regions))
        if (region.voxels.size() >= 60)
            sources << &region;
    QVector<corvana::VoiRegion> pieces;
    for (int r = 0; r < sources.size(); ++r) {
        const corvana::VoiRegion &region = *sources.at(r);
        // The remainder goes to the first regions, so the counts add up to exactly AtlasSize. With
        // 8 sources, 116 / 8 is 14 and 4 are left over: four regions give 15 pieces and four give
        // 14.
        const int count = AtlasSize / sources.size() + (r < AtlasSize % sources.size() ? 1 : 0);
        // Rounds down, so all pieces of a region are equally large and the last few voxels may go
        // unused: 65 voxels in 15 pieces make 4 each and leave out 5.
        const size_t per = region.voxels.size() / size_t(count);
        for (int p = 0; p < count; ++p) {
            corvana::VoiRegion piece;
            piece.name = QStringLiteral("%1 %2").arg(region.name).arg(p + 1);
            piece.colour = region.colour;
            piece.voxels.assign(region.voxels.begin() + long(p * per), region.voxels.begin() + long((p + 1) * per));
            pieces << piece;
        }
    }
    // With no region large enough the loop never runs, and the empty list fails here.
    return pieces.size() == AtlasSize && corvana::writeVoi(atlas, pieces);
}

struct Study
{
    // Removes the folder when destroyed, so the object must outlive every use of the paths below.
    QTemporaryDir dir;
    QString path, out;
    bool ok = false;
};

Study &study()
{
    static Study made;
    // The initialiser of a static runs once, so a failed setup is remembered through ok and not
    // tried again.
    static const bool written = [] {
        if (!made.dir.isValid() || !corvana::writeDemoDataset(made.dir.path()))
            return false;
        for (const char *subject : {"sub-01", "sub-02", "sub-03"}) {
            const QString folder = made.dir.filePath(QLatin1String(subject));
            if (!writeAtlas(folder + "/regions.voi", folder + "/atlas.voi"))
                return false;
        }
        QJsonArray subjects, first, second;
        // Ten copies of three subjects read the same files and differ only in name, from sub-01-0
        // to sub-03-9. Copies 0 to 4 form the first group, 3 x 5 = 15 subjects, and the others the
        // second.
        for (int c = 0; c < 10; ++c) {
            for (const char *subject : {"sub-01", "sub-02", "sub-03"}) {
                const QString name = QStringLiteral("%1-%2").arg(QLatin1String(subject)).arg(c);
                const QString folder = QLatin1String(subject);
                subjects.append(QJsonObject{{"name", name}, {"vmr", folder + "/anat.vmr"}, {"vtc", folder + "/func.vtc"},
                                            {"voi", folder + "/atlas.voi"}, {"prt", folder + "/task.prt"}});
                (c < 5 ? first : second).append(name);
            }
        }
        const QJsonObject content{
            {"subjects", subjects},
            {"use_protocol", true},
            {"features", QJsonArray{"degree", "strength", "global_efficiency"}},
            {"groups", QJsonObject{{"first", first}, {"second", second}}},
            {"group_statistics", QJsonObject{{"permutations", 100}}}};
        made.path = made.dir.filePath("study-116.json");
        made.out = made.dir.filePath("out");
        QFile file(made.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(content).toJson()) <= 0)
            return false;
        // Flushes the buffered text, so that runStudy finds the whole file on disk.
        file.close();
        batch::RunOptions options;
        options.study = made.path;
        options.outDir = made.out;
        // Leaves the report to the timed loop.
        options.report.write = false;
        made.ok = batch::runStudy(options, [](const QString &) {}) == batch::Success;
        return made.ok;
    }();
    (void)written;
    return made;
}

void BM_Report30Subjects116Regions(benchmark::State &state)
{
    // Called ahead of the loop, which keeps the study's computation out of the measured time.
    Study &s = study();
    batch::Study plan;
    QStringList errors;
    if (!s.ok || !batch::readStudy(s.path, &plan, &errors)) {
        state.SkipWithError("the study could not be computed");
        return;
    }
    batch::ReportOptions options;
    for (auto _ : state) {
        QString where;
        if (!batch::writeReport(plan, s.out, options, &where, &errors))
            state.SkipWithError("the report failed");
    }
    qint64 bytes = 0, files = 0;
    QMap<QString, qint64> kinds;
    QDirIterator it(s.out + "/report", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        bytes += file.size();
        // Matrices, circular figures and the rest, by the file's name.
        const QString name = file.fileName();
        // The prefix wins over the suffix: a matrix_a.png counts as "matrix", while an index.html
        // counts as "html" and shows up as html_MB.
        kinds[name.startsWith(QLatin1String("matrix_")) ? QStringLiteral("matrix") : name.startsWith(QLatin1String("edges_")) ? QStringLiteral("edges")
                                                                                                                       : file.suffix()] += file.size();
        ++files;
    }
    state.counters["report_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["files"] = double(files);
    for (auto k = kinds.cbegin(); k != kinds.cend(); ++k)
        state.counters[(k.key() + QStringLiteral("_MB")).toStdString()] = double(k.value()) / (1024.0 * 1024.0);
}

} // namespace

// Wall-clock time also covers work done on other threads and waiting for the disk, which the main
// thread's CPU time would miss.
BENCHMARK(BM_Report30Subjects116Regions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    // Takes its own flags out of argv; whatever remains is then reported as unrecognised and ends
    // the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

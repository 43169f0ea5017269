// weftmap-surface-example DIR: a small BIDS dataset on the surface, written
// with the same libraries the readers use (gifticlib, CiftiLib): an
// icosphere of 162 vertices per hemisphere as the mesh, two subjects' resting
// runs as func.gii pairs and as dtseries.nii, a label.gii pair and a
// dlabel.nii atlas, and a confounds table. Regions that share a signal are
// planted, so that the maps and matrices have something to find.
#include "core/surface/ciftifiles.h"
#include "core/surface/giftifiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <array>
#include <cmath>
#include <map>
#include <random>

namespace {

using core::surface::BrainModel;
using core::surface::Grayordinates;
namespace gifti = core::surface::gifti;
namespace cifti = core::surface::cifti;

// Together 300 seconds per run; RepetitionTime is in seconds and is multiplied by 1000 where
// milliseconds are wanted.
constexpr int Volumes = 150;
constexpr double RepetitionTime = 2.0;

// Triangles hold zero-based indices into points, so points may be appended but not reordered.
struct Mesh
{
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<qint32, 3>> triangles;
};

// The icosahedron subdivided twice, on the unit sphere.
Mesh icosphere()
{
    // The golden ratio; with it the 12 corners below form a regular icosahedron with 20 faces.
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    Mesh mesh;
    mesh.points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                   {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    mesh.triangles = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                      {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                      {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    for (auto &p : mesh.points) {
        const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (double &c : p)
            c /= n;
    }
    // Each pass adds one vertex per edge and makes four triangles of one: 12, 42, then 162
    // vertices, and 20, 80, then 320 triangles.
    for (int level = 0; level < 2; ++level) {
        // Two triangles share each edge. The key ignores direction, so the second finds the vertex
        // the first made; otherwise the mesh would have doubled vertices along every edge.
        std::map<std::pair<qint32, qint32>, qint32> middle;
        const auto between = [&](qint32 a, qint32 b) {
            const auto key = std::minmax(a, b);
            const auto found = middle.find(key);
            if (found != middle.end())
                return found->second;
            std::array<double, 3> p{};
            for (int c = 0; c < 3; ++c)
                p[size_t(c)] = (mesh.points[size_t(a)][size_t(c)] + mesh.points[size_t(b)][size_t(c)]) / 2;
            // The middle of an edge lies inside the sphere and is pushed out to radius 1.
            const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            for (double &c : p)
                c /= n;
            mesh.points.push_back(p);
            return middle[key] = qint32(mesh.points.size() - 1);
        };
        std::vector<std::array<qint32, 3>> finer;
        for (const auto &f : mesh.triangles) {
            const qint32 ab = between(f[0], f[1]), bc = between(f[1], f[2]), ca = between(f[2], f[0]);
            // Three corner triangles and the one in the middle, each listed in the same turning
            // direction as the parent, so all faces keep pointing the same way.
            finer.push_back({f[0], ab, ca});
            finer.push_back({f[1], bc, ab});
            finer.push_back({f[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        // Replaced only after the loop, which is still walking the old triangles.
        mesh.triangles = finer;
    }
    return mesh;
}

// Four regions per hemisphere by where a vertex points: front-top (mPFC),
// back-top (PCC), side (M1), back-bottom (V1); the rest is medial wall (0).
qint32 regionOf(const std::array<double, 3> &p)
{
    // The order of the tests decides where regions overlap: (0.7, 0.1, 0.7) is far to the side as
    // well, but becomes 1 because height is asked first.
    if (p[2] > 0.5)
        return p[1] > 0 ? 1 : 2;
    if (std::abs(p[0]) > 0.6)
        return 3;
    if (p[1] < -0.5)
        return 4;
    return 0;
}

// Key r from regionOf has its name at r - 1, so the order here must follow the numbers there.
const QStringList RegionNames{QStringLiteral("mPFC"), QStringLiteral("PCC"), QStringLiteral("M1"), QStringLiteral("V1")};

// True means success, so callers can leave at once on false; the message has been written by then.
bool check(const core::Error &error, QTextStream &err)
{
    if (error.isSet())
        err << "weftmap-surface-example: " << error.toString() << "\n";
    return !error.isSet();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: weftmap-surface-example DIR\n";
        // Wrong use ends with 2, a file that cannot be written with 1.
        return 2;
    }
    const QDir root(args.at(1));
    const Mesh mesh = icosphere();
    const qint64 vertices = qint64(mesh.points.size());
    // Also creates DIR itself where needed.
    QDir().mkpath(root.filePath(QStringLiteral("atlas")));

    // The mesh of each hemisphere, shifted sideways, for viewing the maps.
    for (const gifti::Hemisphere side : {gifti::Hemisphere::Left, gifti::Hemisphere::Right}) {
        const bool left = side == gifti::Hemisphere::Left;
        std::vector<float> points;
        // Radius 60 and a shift of 70 put the left sphere at x from -130 to -10 and the right one
        // from 10 to 130, leaving a gap of 20. Both sides use the same unmirrored mesh, so vertex
        // numbers match across hemispheres.
        for (const auto &p : mesh.points)
            for (int c = 0; c < 3; ++c)
                points.push_back(float(60.0 * p[size_t(c)] + (c == 0 ? (left ? -70.0 : 70.0) : 0.0)));
        std::vector<qint32> triangles;
        for (const auto &f : mesh.triangles)
            triangles.insert(triangles.end(), f.begin(), f.end());
        const QString name = QStringLiteral("atlas/tpl-ico2_hemi-%1_sphere.surf.gii").arg(left ? 'L' : 'R');
        if (!check(gifti::writeMesh(root.filePath(name), side, points, triangles), err))
            return 1;
    }

    // The atlas: the same four names on both sides (a bilateral atlas, so
    // the regions read L_mPFC, ..., R_V1), and as CIFTI with a few voxels
    // of the left thalamus besides.
    gifti::HemisphereLabels labels;
    for (qint32 r = 0; r <= 4; ++r)
        labels.table.append({r, r == 0 ? QStringLiteral("medial_wall") : RegionNames.at(r - 1)});
    // One key per vertex in mesh order. These keys also decide which vertices the grayordinates
    // hold and which signal each vertex gets.
    for (const auto &p : mesh.points)
        labels.keys.push_back(regionOf(p));
    if (!check(gifti::writeLabels(root.filePath(QStringLiteral("atlas/atlas-demo_hemi-L.label.gii")), gifti::Hemisphere::Left, labels), err)
        || !check(gifti::writeLabels(root.filePath(QStringLiteral("atlas/atlas-demo_hemi-R.label.gii")), gifti::Hemisphere::Right, labels), err))
        return 1;

    // The grayordinates: each hemisphere without its medial wall, as
    // standard meshes are stored, and 8 voxels of the left thalamus.
    Grayordinates layout;
    for (const char *structure : {"CORTEX_LEFT", "CORTEX_RIGHT"}) {
        BrainModel model;
        model.structure = QLatin1String(structure);
        model.meshVertices = vertices;
        // Taken before the model is appended, so it is the number of grayordinates in front of
        // this one.
        model.first = layout.count();
        for (qint64 v = 0; v < vertices; ++v)
            if (labels.keys[size_t(v)] != 0)
                model.vertices.push_back(v);
        layout.models.append(model);
    }
    BrainModel thalamus;
    thalamus.structure = QStringLiteral("THALAMUS_LEFT");
    thalamus.surface = false;
    thalamus.first = layout.count();
    // Counts through a block of 2 by 2 by 2 voxels, the first index fastest: i = 5 gives (5, 5,
    // 7). All stay inside the 10 by 12 by 10 volume.
    for (qint64 i = 0; i < 8; ++i)
        thalamus.voxels.push_back({4 + i % 2, 5 + (i / 2) % 2, 6 + i / 4});
    layout.models.append(thalamus);
    layout.volumeSize = {10, 12, 10};
    // Steps of 2 with the origin at voxel (5, 6, 5): 2 * 5 - 10, 2 * 6 - 12 and 2 * 5 - 10 are all
    // 0.
    layout.volumeAffine = {{{2, 0, 0, -10}, {0, 2, 0, -12}, {0, 0, 2, -10}}};

    cifti::DenseLabels dense;
    dense.layout = layout;
    // Ten keys for ten names, paired by position: 0 the unnamed entry, 1 to 4 left, 5 to 8 right,
    // 9 the thalamus.
    dense.tableKeys = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    dense.tableNames = QStringList{QStringLiteral("???")};
    for (const QString &side : {QStringLiteral("L_"), QStringLiteral("R_")})
        for (const QString &name : RegionNames)
            dense.tableNames.append(side + name);
    dense.tableNames.append(QStringLiteral("L_thalamus"));
    // Keys follow the order of the layout's models. The right side adds 4, so M1 goes from 3 to 7,
    // which is R_M1. Key 0 is not shifted by this, because the models leave out the medial wall.
    for (const BrainModel &model : layout.models)
        for (qint64 g = 0; g < model.count(); ++g)
            dense.keys.push_back(model.surface ? labels.keys[size_t(model.vertices[size_t(g)])]
                                                     + (model.structure == QLatin1String("CORTEX_RIGHT") ? 4 : 0)
                                               : 9);
    if (!check(cifti::writeDenseLabels(root.filePath(QStringLiteral("atlas/atlas-demo.dlabel.nii")), dense), err))
        return 1;

    // Per subject: a default-mode signal in both mPFC and PCC, a motor signal
    // in both M1, noise everywhere, and a slow motion artefact that the
    // confounds table's trans_x records.
    for (int subject = 1; subject <= 2; ++subject) {
        // A fixed seed per subject, 1001 and 1002, gives the same data on every run with the same
        // standard library. Adding or moving a draw changes all values after it.
        std::mt19937_64 random(quint64(1000 + subject));
        std::normal_distribution<double> normal(0.0, 1.0);
        std::vector<double> dmn(Volumes), motor(Volumes), motion(Volumes), thalamic(Volumes);
        for (int t = 0; t < Volumes; ++t) {
            dmn[size_t(t)] = normal(random);
            motor[size_t(t)] = normal(random);
            thalamic[size_t(t)] = normal(random);
            // One swing takes 50 volumes, or 100 seconds, and the subject's number shifts its
            // phase. Scaled by 20 below it reaches 10 either way, more than the noise factor of 3.
            motion[size_t(t)] = 0.5 * std::sin(2 * M_PI * t / 50.0 + subject);
        }
        // Regions 0 and 4 get no shared signal, only noise and motion. Each call draws new noise,
        // so asking twice for the same region and time gives two different values.
        const auto value = [&](int region, int t) {
            const double shared = region == 1 || region == 2 ? dmn[size_t(t)] : region == 3 ? motor[size_t(t)]
                                                                              : region == 9 ? thalamic[size_t(t)] : 0.0;
            return 1000.0 + 8.0 * shared + 3.0 * normal(random) + 20.0 * motion[size_t(t)];
        };
        // The width of 2 with a zero as fill gives "sub-01".
        const QString func = root.filePath(QStringLiteral("sub-%1/func").arg(subject, 2, 10, QLatin1Char('0')));
        QDir().mkpath(func);
        const QString stem = QStringLiteral("%1/sub-%2_task-rest").arg(func).arg(subject, 2, 10, QLatin1Char('0'));
        // Keeps both hemispheres' values for the CIFTI file, because calling value again would
        // draw other noise and the two formats would no longer agree.
        std::vector<std::vector<float>> full(2);
        for (int side = 0; side < 2; ++side) {
            gifti::HemisphereSeries series;
            series.vertices = vertices;
            series.volumes = Volumes;
            series.timeStepMs = RepetitionTime * 1000;
            series.values.resize(size_t(vertices * Volumes));
            // Time runs fastest: vertex 2 at volume 5 is at 2 * 150 + 5 = 305. Reading from full
            // below uses the same formula.
            for (qint64 v = 0; v < vertices; ++v)
                for (int t = 0; t < Volumes; ++t)
                    series.values[size_t(v * Volumes + t)] = float(value(labels.keys[size_t(v)], t));
            full[size_t(side)] = series.values;
            const QString path = QStringLiteral("%1_hemi-%2_space-ico2_bold.func.gii").arg(stem).arg(side == 0 ? 'L' : 'R');
            if (!check(gifti::writeSeries(path, side == 0 ? gifti::Hemisphere::Left : gifti::Hemisphere::Right, series), err))
                return 1;
        }
        // The same surface values in grayordinates, and the thalamus.
        std::vector<float> rows;
        // The same model order as in layout, with 150 values per grayordinate. Surface values are
        // copied from full, while the thalamus, which is in no GIFTI file, is drawn here as region
        // 9.
        for (const BrainModel &model : layout.models)
            for (qint64 g = 0; g < model.count(); ++g)
                for (int t = 0; t < Volumes; ++t)
                    rows.push_back(model.surface ? full[model.structure == QLatin1String("CORTEX_LEFT") ? 0 : 1]
                                                       [size_t(model.vertices[size_t(g)] * Volumes + t)]
                                                 : float(value(9, t)));
        if (!check(cifti::writeDenseSeries(stem + QStringLiteral("_space-ico2_bold.dtseries.nii"), layout, rows, Volumes,
                                           RepetitionTime), err))
            return 1;
        QFile confounds(stem + QStringLiteral("_desc-confounds_timeseries.tsv"));
        if (!confounds.open(QIODevice::WriteOnly | QIODevice::Text)) {
            err << "weftmap-surface-example: " << confounds.fileName() << ": cannot be written\n";
            return 1;
        }
        // Declared after the file, so it is destroyed first and writes out its buffer while the
        // file is still open.
        QTextStream table(&confounds);
        table << "trans_x\n";
        // One row per volume, holding the motion before the scaling by 20 that the signals got.
        for (int t = 0; t < Volumes; ++t)
            table << QString::number(motion[size_t(t)], 'g', 9) << "\n";
    }
    out << "weftmap-surface-example: wrote " << QDir::toNativeSeparators(root.absolutePath()) << ": 2 subjects, "
        << vertices << " vertices per hemisphere, " << layout.count() << " grayordinates, " << Volumes << " volumes\n";
    return 0;
}

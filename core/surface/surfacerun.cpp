/*
 * Reads surface data, either a pair of hemisphere GIFTI files or one CIFTI file, and gives callers
 * one numbering of grayordinates whichever form the files have. For a GIFTI pair the left mesh
 * comes first and the right mesh follows it, and runs, maps and atlases rely on that order when
 * they split or join values. The open and read functions check the file arguments, load the data
 * and return either an error that names the cause or an object of the matching kind. Runs and maps
 * keep what they need to write new maps in their own form; an atlas is plain data with a region
 * index per grayordinate.
 */
#include "core/surface/surfacerun.h"

#include "core/surface/ciftifiles.h"
#include "core/surface/giftifiles.h"

#include <QSet>

#include <cstring>

namespace core::surface {
namespace {

using gifti::Hemisphere;

// Lists each vertex of the mesh in order, so position v within the model is vertex v. `first` is
// the grayordinate at which the model starts: with 4 left and 3 right vertices, the right model
// has first 4 and vertices 0, 1, 2, which are grayordinates 4 to 6.
BrainModel wholeMesh(const QString &structure, qint64 vertices, qint64 first)
{
    BrainModel model;
    model.structure = structure;
    model.surface = true;
    model.meshVertices = vertices;
    model.first = first;
    model.vertices.resize(size_t(vertices));
    for (qint64 v = 0; v < vertices; ++v)
        model.vertices[size_t(v)] = v;
    return model;
}

// Holds both hemispheres' series in memory for its whole life, so readRows only copies. Both sides
// must have the same number of volumes, which openSurfaceRun checks before it builds one; their
// vertex counts may differ.
class GiftiPairRun : public SurfaceRun
{
public:
    GiftiPairRun(QStringList files, gifti::HemisphereSeries left, gifti::HemisphereSeries right)
        : left(std::move(left)), right(std::move(right))
    {
        // The parameters have been moved from by now and share their names with the members, so
        // the body reads `this->left`, `this->right` and m_files. Reading the bare names would
        // give the emptied parameters.
        m_files = std::move(files);
        m_volumes = this->left.volumes;
        m_layout.models = {wholeMesh(gifti::structureName(Hemisphere::Left), this->left.vertices, 0),
                           wholeMesh(gifti::structureName(Hemisphere::Right), this->right.vertices, this->left.vertices)};
        // The step is in milliseconds and the base class keeps seconds, so 2000 becomes 2.0. A
        // step of 0 or less leaves m_repetitionTime at 0 and sets the reason instead. Only the
        // left file's step is read, and it is the left file that the source or the reason names.
        if (this->left.timeStepMs > 0) {
            m_repetitionTime = this->left.timeStepMs / 1000.0;
            m_repetitionTimeSource = QStringLiteral("TimeStep of %1").arg(m_files.first());
        } else {
            m_noRepetitionTime = core::Error::inFile(m_files.first(), QStringLiteral("states no repetition time (no "
                                                                                     "\"TimeStep\" metadata) and has no "
                                                                                     "JSON sidecar that gives one"));
        }
    }

    core::Error readRows(qint64 first, qint64 count, float *out) const override
    {
        // `out` moves on by one row of m_volumes floats for each grayordinate. The side is chosen
        // anew for each g, so a range may start in the left hemisphere and end in the right. With
        // 100 left vertices, g = 99 is left vertex 99 and g = 103 is right vertex 3. The range
        // itself is not checked, so the caller must keep it inside the layout.
        for (qint64 g = first; g < first + count; ++g, out += m_volumes) {
            const bool inLeft = g < left.vertices;
            const gifti::HemisphereSeries &side = inLeft ? left : right;
            const qint64 vertex = inLeft ? g : g - left.vertices;
            std::memcpy(out, side.values.data() + vertex * m_volumes, size_t(m_volumes) * sizeof(float));
        }
        return {};
    }

    core::Error writeMap(const QString &stem, const std::vector<float> &values, const QString &name,
                         QStringList *written) const override
    {
        const QString leftPath = stem + QStringLiteral("_hemi-L.func.gii");
        const QString rightPath = stem + QStringLiteral("_hemi-R.func.gii");
        // `values` must hold the left vertices and then the right ones, as in the layout. Its
        // length is not checked here.
        if (core::Error failed = gifti::writeMap(leftPath, Hemisphere::Left, values.data(), left.vertices, name); failed.isSet())
            return failed;
        if (core::Error failed = gifti::writeMap(rightPath, Hemisphere::Right, values.data() + left.vertices, right.vertices, name);
            failed.isSet())
            return failed;
        // The names are added only once both files are written, so a failure leaves *written as it
        // was.
        written->append(leftPath);
        written->append(rightPath);
        return {};
    }

private:
    gifti::HemisphereSeries left, right;
};

// Keeps the series open and passes reads on to it, where GiftiPairRun copies from memory. The
// layout comes from the file and need not be two whole meshes.
class CiftiRun : public SurfaceRun
{
public:
    CiftiRun(const QString &path, std::unique_ptr<cifti::DenseSeries> series)
        : series(std::move(series))
    {
        // `series` without `this->` is the constructor's parameter, which is null after the move
        // into the member.
        m_files = QStringList{path};
        m_volumes = this->series->volumes();
        m_layout = this->series->layout();
        // A step that is not above 0 means that the series gives no time in seconds. The
        // repetition time then stays 0 and the reason is kept for the caller to report.
        if (this->series->stepSeconds() > 0) {
            m_repetitionTime = this->series->stepSeconds();
            m_repetitionTimeSource = QStringLiteral("the series step of %1").arg(path);
        } else {
            m_noRepetitionTime = core::Error::inFile(path, QStringLiteral("its series is not in seconds, so it states "
                                                                          "no repetition time, and no JSON sidecar gives one"));
        }
    }

    core::Error readRows(qint64 first, qint64 count, float *out) const override
    {
        return series->readRows(first, count, out);
    }

    core::Error writeMap(const QString &stem, const std::vector<float> &values, const QString &name,
                         QStringList *written) const override
    {
        // The open series does the writing, so `values` must follow the order of its layout.
        const QString path = stem + QStringLiteral(".dscalar.nii");
        if (core::Error failed = series->writeScalars(path, values, name); failed.isSet())
            return failed;
        written->append(path);
        return {};
    }

private:
    std::unique_ptr<cifti::DenseSeries> series;
};

// The regions of one hemisphere's label table, every key but 0.
void addRegions(const gifti::HemisphereLabels &labels, const QString &file, qint64 first, const QString &prefix,
                SurfaceAtlas *atlas)
{
    // A region's index is its position in atlas->names, which the two hemispheres share. If the
    // left table gave regions 0 to 2, the first region of the right table becomes 3. The map from
    // key to region is local to the call, so the same key in both files leads to two different
    // regions.
    QHash<qint32, int> regionOfKey;
    for (const gifti::Label &label : labels.table) {
        if (label.key == 0)
            continue;
        regionOfKey.insert(label.key, atlas->names.size());
        atlas->names.append(prefix + label.name);
    }
    QSet<qint32> unnamed;
    for (size_t v = 0; v < labels.keys.size(); ++v) {
        // Key 0 is never put in the map, so it gets -1 like an unknown key, but only a key other
        // than 0 is collected for the warning.
        const qint32 key = labels.keys[v];
        const auto found = regionOfKey.constFind(key);
        atlas->region[size_t(first) + v] = found == regionOfKey.constEnd() ? -1 : found.value();
        if (key != 0 && found == regionOfKey.constEnd())
            unnamed.insert(key);
    }
    if (!unnamed.isEmpty()) {
        // A QSet has no fixed order, so the keys are sorted to give the same message on each run.
        QList<qint32> keys = unnamed.values();
        std::sort(keys.begin(), keys.end());
        QStringList listed;
        for (const qint32 key : qAsConst(keys))
            listed.append(QString::number(key));
        atlas->warnings.append(core::Error::inFile(file, QStringLiteral("vertices with the labels %1, which the label "
                                                                        "table does not name, are left out")
                                                             .arg(listed.join(QStringLiteral(", ")))));
    }
}

// Joins two label files into one atlas. The layout and the region list are laid out for both
// hemispheres before addRegions fills in each one's part.
core::Result<SurfaceAtlas> readGiftiAtlas(const QString &leftPath, const QString &rightPath)
{
    const core::Result<gifti::HemisphereLabels> left = gifti::readLabels(leftPath, Hemisphere::Left);
    if (!left)
        return left.error();
    const core::Result<gifti::HemisphereLabels> right = gifti::readLabels(rightPath, Hemisphere::Right);
    if (!right)
        return right.error();
    SurfaceAtlas atlas;
    atlas.files = QStringList{leftPath, rightPath};
    const qint64 leftVertices = qint64(left.value().keys.size());
    const qint64 rightVertices = qint64(right.value().keys.size());
    atlas.layout.models = {wholeMesh(gifti::structureName(Hemisphere::Left), leftVertices, 0),
                           wholeMesh(gifti::structureName(Hemisphere::Right), rightVertices, leftVertices)};
    // addRegions writes by index and never grows the list, so it must have its full size first.
    atlas.region.assign(size_t(leftVertices + rightVertices), -1);
    // A name both hemispheres use (a bilateral atlas) names two regions.
    QSet<QString> leftNames;
    for (const gifti::Label &label : left.value().table)
        if (label.key != 0)
            leftNames.insert(label.name);
    // One common name is enough to prefix all names on both sides. Left V1 and M1 with right V1
    // become L_V1, L_M1 and R_V1; with no name in common, the names stay as they are in the files.
    bool shared = false;
    for (const gifti::Label &label : right.value().table)
        shared = shared || (label.key != 0 && leftNames.contains(label.name));
    // The left call must come first, since the order of the calls decides the region numbers. The
    // third argument is the hemisphere's first grayordinate and must match the layout above.
    addRegions(left.value(), leftPath, 0, shared ? QStringLiteral("L_") : QString(), &atlas);
    addRegions(right.value(), rightPath, leftVertices, shared ? QStringLiteral("R_") : QString(), &atlas);
    return atlas;
}

// One table serves the whole file here, so a key means the same region in both hemispheres and no
// names are prefixed.
core::Result<SurfaceAtlas> readCiftiAtlas(const QString &path)
{
    const core::Result<cifti::DenseLabels> read = cifti::readDenseLabels(path);
    if (!read)
        return read.error();
    const cifti::DenseLabels &labels = read.value();
    SurfaceAtlas atlas;
    atlas.files = QStringList{path};
    atlas.layout = labels.layout;
    QHash<qint32, int> regionOfKey;
    // tableKeys and tableNames run in parallel. Key 0 is skipped, so region indices can lag behind
    // table positions: keys 0, 5, 9 give regions 0 and 1 for 5 and 9.
    for (int i = 0; i < labels.tableKeys.size(); ++i) {
        if (labels.tableKeys.at(i) == 0)
            continue;
        regionOfKey.insert(labels.tableKeys.at(i), atlas.names.size());
        atlas.names.append(labels.tableNames.at(i));
    }
    atlas.region.assign(labels.keys.size(), -1);
    QSet<qint32> unnamed;
    for (size_t g = 0; g < labels.keys.size(); ++g) {
        const auto found = regionOfKey.constFind(labels.keys[g]);
        if (found != regionOfKey.constEnd())
            atlas.region[g] = found.value();
        else if (labels.keys[g] != 0)
            unnamed.insert(labels.keys[g]);
    }
    // The count is of distinct keys, not of grayordinates: 300 grayordinates that share one
    // unnamed key count as 1.
    if (!unnamed.isEmpty())
        atlas.warnings.append(core::Error::inFile(path, QStringLiteral("%1 labels that the label table does not name "
                                                                       "are left out").arg(unnamed.size())));
    return atlas;
}

// Checks only the right path, because its callers have already found the left one to be GIFTI. An
// error that is not set means the pair can be read; `kind` is the noun put into the message.
core::Error needsPair(const QString &left, const QString &right, const char *kind)
{
    if (right.isEmpty())
        return core::Error::inFile(left, QStringLiteral("is one hemisphere's %1; give the left and the right file").arg(QLatin1String(kind)));
    if (!isGiftiPath(right))
        return core::Error::inFile(right, QStringLiteral("is not a GIFTI file (.gii), as the left one is"));
    return {};
}

// Keeps the two maps as one list and remembers where the right one begins, which is all that
// writeLike needs to split another list of the same layout.
class GiftiPairMap : public SurfaceMap
{
public:
    GiftiPairMap(std::vector<float> left, std::vector<float> right)
        : leftVertices(qint64(left.size()))
    {
        // leftVertices was taken in the initialiser list, before this move empties `left`. Reading
        // the size after the move would lose the split point.
        m_values = std::move(left);
        m_values.insert(m_values.end(), right.begin(), right.end());
    }

    core::Error writeLike(const QString &stem, const std::vector<float> &values, const QString &name,
                          QStringList *written) const override
    {
        const QString leftPath = stem + QStringLiteral("_hemi-L.func.gii");
        const QString rightPath = stem + QStringLiteral("_hemi-R.func.gii");
        if (core::Error failed = gifti::writeMap(leftPath, Hemisphere::Left, values.data(), leftVertices, name); failed.isSet())
            return failed;
        // The right side's size is whatever remains after the left: 7 values with leftVertices 4
        // give 3. `values` must therefore be at least leftVertices long.
        if (core::Error failed = gifti::writeMap(rightPath, Hemisphere::Right, values.data() + leftVertices,
                                                 qint64(values.size()) - leftVertices, name);
            failed.isSet())
            return failed;
        written->append(leftPath);
        written->append(rightPath);
        return {};
    }

private:
    qint64 leftVertices;
};

class CiftiMap : public SurfaceMap
{
public:
    // The opened file stays with the map, since writeLike uses it as the model for the new one.
    explicit CiftiMap(std::unique_ptr<cifti::DenseScalars> scalars)
        : scalars(std::move(scalars))
    {
        m_values = this->scalars->values();
    }

    core::Error writeLike(const QString &stem, const std::vector<float> &values, const QString &name,
                          QStringList *written) const override
    {
        const QString path = stem + QStringLiteral(".dscalar.nii");
        if (core::Error failed = scalars->writeLike(path, values, name); failed.isSet())
            return failed;
        written->append(path);
        return {};
    }

private:
    std::unique_ptr<cifti::DenseScalars> scalars;
};

} // namespace

core::Result<std::unique_ptr<SurfaceMap>> readSurfaceMap(const QStringList &files)
{
    // The number of files alone decides the form, not their extensions. The first of two is read
    // as the left hemisphere, so the order of the list matters.
    if (files.size() == 2) {
        core::Result<std::vector<float>> left = gifti::readMap(files.at(0), Hemisphere::Left);
        if (!left)
            return left.error();
        core::Result<std::vector<float>> right = gifti::readMap(files.at(1), Hemisphere::Right);
        if (!right)
            return right.error();
        return std::unique_ptr<SurfaceMap>(new GiftiPairMap(std::move(left).value(), std::move(right).value()));
    }
    if (files.size() != 1)
        return core::Error::plain(QStringLiteral("a surface map is one dscalar.nii or two func.gii files, not %1").arg(files.size()));
    core::Result<std::unique_ptr<cifti::DenseScalars>> scalars = cifti::DenseScalars::open(files.first());
    if (!scalars)
        return scalars.error();
    return std::unique_ptr<SurfaceMap>(new CiftiMap(std::move(scalars).value()));
}

// The left path's type decides the form. A GIFTI left file needs a GIFTI right file, while any
// other left file is opened as CIFTI and must come alone.
core::Result<std::unique_ptr<SurfaceRun>> openSurfaceRun(const QString &left, const QString &right)
{
    if (isGiftiPath(left)) {
        if (core::Error refused = needsPair(left, right, "time series"); refused.isSet())
            return refused;
        core::Result<gifti::HemisphereSeries> leftSeries = gifti::readSeries(left, Hemisphere::Left);
        if (!leftSeries)
            return leftSeries.error();
        core::Result<gifti::HemisphereSeries> rightSeries = gifti::readSeries(right, Hemisphere::Right);
        if (!rightSeries)
            return rightSeries.error();
        // GiftiPairRun takes its number of volumes from the left side and uses it to step through
        // both, so a right side with another count would be read at the wrong offsets.
        if (rightSeries.value().volumes != leftSeries.value().volumes)
            return core::Error::inFile(right, QStringLiteral("holds %1 volumes, the left hemisphere's %2 %3")
                                                  .arg(rightSeries.value().volumes)
                                                  .arg(left)
                                                  .arg(leftSeries.value().volumes));
        return std::unique_ptr<SurfaceRun>(new GiftiPairRun({left, right}, std::move(leftSeries).value(),
                                                            std::move(rightSeries).value()));
    }
    if (!right.isEmpty())
        return core::Error::inFile(right, QStringLiteral("is a second file for a CIFTI run, which is one file"));
    core::Result<std::unique_ptr<cifti::DenseSeries>> series = cifti::DenseSeries::open(left);
    if (!series)
        return series.error();
    return std::unique_ptr<SurfaceRun>(new CiftiRun(left, std::move(series).value()));
}

// Follows the same rule as openSurfaceRun: the left path's type picks the reader, and a second
// file beside a CIFTI atlas is refused rather than ignored.
core::Result<SurfaceAtlas> readSurfaceAtlas(const QString &left, const QString &right)
{
    if (isGiftiPath(left)) {
        if (core::Error refused = needsPair(left, right, "label file"); refused.isSet())
            return refused;
        return readGiftiAtlas(left, right);
    }
    if (!right.isEmpty())
        return core::Error::inFile(right, QStringLiteral("is a second file for a CIFTI atlas, which is one file"));
    return readCiftiAtlas(left);
}

} // namespace core::surface

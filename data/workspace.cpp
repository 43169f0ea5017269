/*
 * Turns a workspace into indented JSON and back, and tells whether a recorded file still matches
 * the one on disk. toJson() builds the tree from small helpers for choices, profiles, files,
 * filters and matrices. fromJson() checks syntax, format name and version first, then walks the
 * tree through one Reader. The Reader keeps the first fault and hands out fallback values after
 * it, so the walk needs few tests of its own. Key names and enum texts are written out separately
 * for the two directions and must stay in step. A fault anywhere gives an error, not a partly
 * filled workspace.
 */
#include "data/workspace.h"

#include "core/choices.h"
#include "core/denoisekeys.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace workspace {

// Saved as "format" and compared exactly on reading, so a changed text makes existing workspaces
// unreadable.
const char *const FormatName = "weftmap-workspace";

// A path that is not a readable file keeps the default size and time of the record. change()
// relies on that default size being negative.
FileRecord FileRecord::of(const QString &path)
{
    FileRecord record;
    record.path = path;
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile() && info.isReadable()) {
        record.size = info.size();
        // UTC keeps the saved time independent of the local time zone.
        record.modified = info.lastModified().toUTC();
    }
    return record;
}

// Takes a fresh record of the same path and compares it with this one. An empty text means that
// nothing is to be reported: either no file is set or it still matches.
QString FileRecord::change() const
{
    if (!isSet())
        return QString();
    const FileRecord now = of(path);
    if (now.size < 0)
        return QStringLiteral("is missing");
    // Times are compared in whole milliseconds, the precision in which they are saved, so a record
    // read from JSON still equals an untouched file. The contents are not read: the same size and
    // time count as unchanged.
    if (now.size != size || now.modified.toMSecsSinceEpoch() != modified.toMSecsSinceEpoch())
        return QStringLiteral("has changed since the workspace was saved");
    return QString();
}

namespace {

// The position is the value of core::Scope, for writing and for reading. The order must follow the
// enumerators, and a new enumerator needs its name here.
const char *const ScopeNames[] = {"whole_run", "per_interval", "windows"};
// Indexed by estimators::Refusal in the same way. The texts are part of the file format: renaming
// one makes files that hold the old text fail to read.
const char *const RefusalNames[] = {"none", "too_few_volumes", "not_more_volumes_than_seeds", "not_positive_definite"};

// N is deduced from the table, so the bound follows its length. A value beyond the table gives an
// empty text, which listed() would refuse on reading.
template <typename Enum, std::size_t N>
QString nameOf(const char *const (&names)[N], Enum value)
{
    const auto index = std::size_t(value);
    return index < N ? QString::fromLatin1(names[index]) : QString();
}

// Matrices travel as their bytes: float32 or int32, little-endian, row by
// row, in base64, so that every value (NaN too) comes back exactly.
template <typename Matrix>
QJsonObject matrixObject(const Matrix &m, const char *type)
{
    using Scalar = typename Matrix::Scalar;
    // The bytes may start uninitialized because the loops fill them completely. This needs a
    // scalar of four bytes, as each value passes through one 32-bit word. A 2 x 3 matrix takes 24
    // bytes, which become 32 base64 characters.
    QByteArray bytes(int(m.size() * sizeof(Scalar)), Qt::Uninitialized);
    char *out = bytes.data();
    // Going by row and column fixes the order in the file whatever the storage order of the matrix
    // type; Eigen's default is column by column.
    for (Eigen::Index i = 0; i < m.rows(); ++i) {
        for (Eigen::Index j = 0; j < m.cols(); ++j) {
            Scalar v = m(i, j);
            quint32 word;
            // Copies the bit pattern without converting the number, so the byte order can be set
            // on an integer and a NaN keeps its bits.
            std::memcpy(&word, &v, sizeof word);
            qToLittleEndian(word, out);
            out += sizeof word;
        }
    }
    QJsonObject o;
    o.insert(QStringLiteral("rows"), int(m.rows()));
    o.insert(QStringLiteral("cols"), int(m.cols()));
    // The key names the element type. Asking for "int32" where "float32" was saved thus fails as a
    // missing member, and the bits are not taken for the wrong type.
    o.insert(QLatin1String(type), QString::fromLatin1(bytes.toBase64()));
    return o;
}

template <typename Matrix>
QJsonArray matrixArray(const QVector<Matrix> &matrices, const char *type)
{
    QJsonArray array;
    for (const Matrix &m : matrices)
        array.append(matrixObject(m, type));
    return array;
}

QJsonObject windowsObject(const core::SlidingWindows &w)
{
    QJsonObject o;
    o.insert(QStringLiteral("length"), w.length);
    o.insert(QStringLiteral("step"), w.step);
    o.insert(QStringLiteral("taper"), core::taperName(w.taper));
    return o;
}

// Used for results as they are and for profiles as a base. profileObject() adds its keys to this
// same object, so a new key here must not be "regions" or "denoise".
QJsonObject choiceObject(const core::AnalysisChoice &c)
{
    QJsonObject o;
    QJsonArray seeds;
    for (const int s : c.seeds)
        seeds.append(s);
    o.insert(QStringLiteral("seeds"), seeds);
    o.insert(QStringLiteral("measure"), core::measureName(c.measure));
    o.insert(QStringLiteral("values"), core::valuesName(c.values));
    o.insert(QStringLiteral("scope"), nameOf(ScopeNames, c.scope));
    o.insert(QStringLiteral("mst"), c.spanningTrees);
    o.insert(QStringLiteral("voxel_region"), c.voxelRegion);
    // The boolean is stored as a name, and choice() turns it back through shrinkageNamed().
    o.insert(QStringLiteral("shrinkage"), core::shrinkageName(c.ledoitWolf));
    o.insert(QStringLiteral("fisher_z"), c.fisherZ);
    o.insert(QStringLiteral("windows"), windowsObject(c.windows));
    o.insert(QStringLiteral("window_conditions"), c.windowConditions);
    return o;
}

QJsonObject profileObject(const Profile &p)
{
    QJsonObject o = choiceObject(p.choice);
    o.insert(QStringLiteral("regions"), p.voxelToVoxel ? QStringLiteral("voxel_to_voxel") : QStringLiteral("seed_to_seed"));
    o.insert(QStringLiteral("denoise"), core::denoise::denoiseKeys(p.denoise));
    return o;
}

// An unset file becomes null and its key stays in the output. Reader::file() takes null and an
// absent key alike.
QJsonValue fileValue(const FileRecord &f)
{
    if (!f.isSet())
        return QJsonValue();
    QJsonObject o;
    o.insert(QStringLiteral("path"), f.path);
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far beyond usual file
    // sizes.
    o.insert(QStringLiteral("size"), double(f.size));
    // A file that was missing when recorded has no valid time. It is saved as an empty text, which
    // Reader::file() accepts.
    o.insert(QStringLiteral("modified"),
             f.modified.isValid() ? f.modified.toUTC().toString(Qt::ISODateWithMs) : QString());
    return o;
}

QJsonObject filterObject(const core::ConnectionFilter &f)
{
    QJsonObject o;
    o.insert(QStringLiteral("within_range"), f.withinRange);
    // The bounds must be finite. JSON has no NaN or infinity, Qt writes null for them, and
    // Reader::number() would then refuse the whole workspace.
    o.insert(QStringLiteral("low"), f.lowBound);
    o.insert(QStringLiteral("high"), f.upperBound);
    o.insert(QStringLiteral("strongest"), f.strongest);
    o.insert(QStringLiteral("percent"), f.percent);
    return o;
}

// ---- reading ----

// Reads values at named places, keeping the first fault with its place.
class Reader
{
public:
    // The name serves the error texts; the reader itself opens nothing.
    explicit Reader(QString file) : fileName(std::move(file)) {}

    // Once true it stays true, since nothing clears the fault.
    bool failed() const { return fault.isSet(); }
    core::Error error() const { return fault; }

    // Later faults are dropped because they are often mere results of the first. At
    // "subjects[2].name" the message reads "subjects[2].name: expected a text"; an empty place,
    // used for the root, leaves out the prefix.
    void fail(const QString &where, const QString &reason)
    {
        if (!fault.isSet())
            fault = core::Error::inFile(fileName, where.isEmpty() ? reason : where + QStringLiteral(": ") + reason);
    }

    // A missing required key is recorded here, so the type fault that the undefined value causes
    // next does not replace it. An optional key comes back undefined for the caller to test. A key
    // that holds null counts as present.
    QJsonValue member(const QJsonObject &o, const QString &where, const char *key, bool required = true)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() && required)
            fail(where, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        return v;
    }

    // For a wrong type, the Qt conversions in this and the next readers give an empty or default
    // value. Callers can therefore go on reading nested members after a fault without a test at
    // each step.
    QJsonObject object(const QJsonValue &v, const QString &where)
    {
        if (!v.isObject())
            fail(where, QStringLiteral("expected an object"));
        return v.toObject();
    }
    QJsonArray array(const QJsonValue &v, const QString &where)
    {
        if (!v.isArray())
            fail(where, QStringLiteral("expected a list"));
        return v.toArray();
    }
    QString text(const QJsonValue &v, const QString &where)
    {
        if (!v.isString())
            fail(where, QStringLiteral("expected a text"));
        return v.toString();
    }
    bool flag(const QJsonValue &v, const QString &where)
    {
        if (!v.isBool())
            fail(where, QStringLiteral("expected true or false"));
        return v.toBool();
    }
    double number(const QJsonValue &v, const QString &where)
    {
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            fail(where, QStringLiteral("expected a number"));
        return v.toDouble();
    }
    // The range is checked before the cast because casting a double that does not fit into int is
    // undefined. After any fault, even an earlier one, the result is low, so it stays within the
    // range. From 0 to 100, 3.0 gives 3, while 2.5 and 101 are refused.
    int whole(const QJsonValue &v, const QString &where, int low, int high)
    {
        const double d = number(v, where);
        if (!failed() && (d != std::floor(d) || d < low || d > high))
            fail(where, QStringLiteral("expected a whole number from %1 to %2").arg(low).arg(high));
        return failed() ? low : int(d);
    }

    // lookUp decides, and names merely lists the choices for the message, so the two must cover
    // the same texts. If the value is no text at all, the fault from text() stands.
    template <typename T>
    T named(const QJsonValue &v, const QString &where, std::optional<T> (*lookUp)(const QString &),
            const QStringList &names)
    {
        const std::optional<T> value = lookUp(text(v, where));
        if (!value) {
            fail(where, QStringLiteral("expected one of %1").arg(names.join(QStringLiteral(", "))));
            return T();
        }
        return *value;
    }

    // The reverse of nameOf(): the position of the matching text becomes the enum value. With
    // ScopeNames, "windows" is at position 2 and gives Enum(2).
    template <typename Enum, std::size_t N>
    Enum listed(const QJsonValue &v, const QString &where, const char *const (&names)[N])
    {
        const QString t = text(v, where);
        for (std::size_t i = 0; i < N; ++i) {
            if (t == QLatin1String(names[i]))
                return Enum(i);
        }
        QStringList all;
        for (const char *n : names)
            all.append(QLatin1String(n));
        fail(where, QStringLiteral("expected one of %1").arg(all.join(QStringLiteral(", "))));
        return Enum(0);
    }

    template <typename Matrix>
    Matrix matrix(const QJsonValue &v, const QString &where, const char *type)
    {
        using Scalar = typename Matrix::Scalar;
        const QJsonObject o = object(v, where);
        const int rows = whole(member(o, where, "rows"), where + QStringLiteral(".rows"), 0, 1 << 16);
        const int cols = whole(member(o, where, "cols"), where + QStringLiteral(".cols"), 0, 1 << 16);
        const QString encoded = text(member(o, where, type), where + QLatin1Char('.') + QLatin1String(type));
        // Without this the fallback sizes of 0 x 0 or an empty text would be taken for real data.
        if (failed())
            return Matrix();
        const QByteArray bytes = QByteArray::fromBase64(encoded.toLatin1());
        // The exact match keeps the loops below inside the bytes, and it comes before the matrix
        // is allocated, so large sizes without data cost nothing. The product needs 64 bits: 65536
        // x 65536 x 4 is 2^34. A matrix without rows or columns matches an empty text.
        if (qint64(bytes.size()) != qint64(rows) * cols * qint64(sizeof(Scalar))) {
            fail(where, QStringLiteral("%1 bytes of values for %2 x %3").arg(bytes.size()).arg(rows).arg(cols));
            return Matrix();
        }
        Matrix m(rows, cols);
        const char *in = bytes.constData();
        // The order must be that of matrixObject(), row by row; otherwise the values would come
        // back in other cells.
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < cols; ++j) {
                const quint32 word = qFromLittleEndian<quint32>(in);
                in += sizeof word;
                Scalar s;
                std::memcpy(&s, &word, sizeof s);
                m(i, j) = s;
            }
        }
        return m;
    }

    // Stops at the first bad matrix, and the place carries its position, as in
    // "results[0].matrices[3]". The list is then incomplete, so callers must look at failed()
    // before using it.
    template <typename Matrix>
    QVector<Matrix> matrices(const QJsonValue &v, const QString &where, const char *type)
    {
        QVector<Matrix> list;
        const QJsonArray a = array(v, where);
        for (int i = 0; i < a.size() && !failed(); ++i)
            list.append(matrix<Matrix>(a.at(i), QStringLiteral("%1[%2]").arg(where).arg(i), type));
        return list;
    }

    core::AnalysisChoice choice(const QJsonValue &v, const QString &where)
    {
        core::AnalysisChoice c;
        const QJsonObject o = object(v, where);
        const QJsonArray seeds = array(member(o, where, "seeds"), where + QStringLiteral(".seeds"));
        for (int i = 0; i < seeds.size() && !failed(); ++i)
            c.seeds.append(whole(seeds.at(i), QStringLiteral("%1.seeds[%2]").arg(where).arg(i), 0, 1 << 20));
        c.measure = named(member(o, where, "measure"), where + QStringLiteral(".measure"), &core::measureNamed,
                          core::measureNames());
        c.values = named(member(o, where, "values"), where + QStringLiteral(".values"), &core::valuesNamed,
                         core::valuesNames());
        c.scope = listed<core::Scope>(member(o, where, "scope"), where + QStringLiteral(".scope"), ScopeNames);
        c.spanningTrees = flag(member(o, where, "mst"), where + QStringLiteral(".mst"));
        c.voxelRegion = whole(member(o, where, "voxel_region"), where + QStringLiteral(".voxel_region"), -1, 1 << 20);
        c.ledoitWolf = named(member(o, where, "shrinkage"), where + QStringLiteral(".shrinkage"),
                             &core::shrinkageNamed, core::shrinkageNames());
        c.fisherZ = flag(member(o, where, "fisher_z"), where + QStringLiteral(".fisher_z"));
        // Windows are required whatever the scope is, because choiceObject() writes them for every
        // choice. Length and step start at 1, so zero is refused.
        const QString w = where + QStringLiteral(".windows");
        const QJsonObject windows = object(member(o, where, "windows"), w);
        c.windows.length = whole(member(windows, w, "length"), w + QStringLiteral(".length"), 1, 1 << 20);
        c.windows.step = whole(member(windows, w, "step"), w + QStringLiteral(".step"), 1, 1 << 20);
        c.windows.taper = named(member(windows, w, "taper"), w + QStringLiteral(".taper"), &core::taperNamed,
                                core::taperNames());
        c.windowConditions = flag(member(o, where, "window_conditions"), where + QStringLiteral(".window_conditions"));
        return c;
    }

    // The keys of the choice lie in the same object as those of the profile, so v is read twice.
    // If v is no object, choice() has recorded that, and toObject() below gives an empty one.
    Profile profile(const QJsonValue &v, const QString &where)
    {
        Profile p;
        p.choice = choice(v, where);
        const QString regions = text(member(v.toObject(), where, "regions"), where + QStringLiteral(".regions"));
        // After an earlier fault the text may be a mere fallback, so it is not judged.
        if (!failed() && regions != QLatin1String("seed_to_seed") && regions != QLatin1String("voxel_to_voxel"))
            fail(where + QStringLiteral(".regions"), QStringLiteral("expected seed_to_seed or voxel_to_voxel"));
        p.voxelToVoxel = regions == QLatin1String("voxel_to_voxel");
        // The study file's keys; absent: nothing denoised.
        const QJsonValue denoise = member(v.toObject(), where, "denoise", false);
        if (!failed() && !denoise.isUndefined()) {
            const QString at = where + QStringLiteral(".denoise");
            // The key reader returns a list of problems of its own. The first one is passed on
            // with its key added to the place, as fail() would drop the others anyway.
            const QVector<core::denoise::KeyProblem> problems
                = core::denoise::readDenoiseKeys(object(denoise, at), &p.denoise);
            if (!problems.isEmpty())
                fail(at + QLatin1Char('.') + problems.first().key, problems.first().reason);
        }
        return p;
    }

    FileRecord file(const QJsonValue &v, const QString &where)
    {
        FileRecord f;
        // No file is a normal state and gives an unset record, as fileValue() writes it.
        if (v.isNull() || v.isUndefined())
            return f;
        const QJsonObject o = object(v, where);
        f.path = text(member(o, where, "path"), where + QStringLiteral(".path"));
        // An unset file is stored as null, so an object with an empty path is a fault.
        if (!failed() && f.path.isEmpty())
            fail(where + QStringLiteral(".path"), QStringLiteral("empty"));
        // Read with number() because a size can exceed the int range of whole(). The negative size
        // of a file that was missing when recorded must come through as well.
        f.size = qint64(number(member(o, where, "size"), where + QStringLiteral(".size")));
        const QString modified = text(member(o, where, "modified"), where + QStringLiteral(".modified"));
        f.modified = QDateTime::fromString(modified, Qt::ISODateWithMs);
        // An empty time is accepted, as it belongs to a file that was missing when recorded. Any
        // other text must parse.
        if (!failed() && !modified.isEmpty() && !f.modified.isValid())
            fail(where + QStringLiteral(".modified"), QStringLiteral("expected a date and time"));
        return f;
    }

    // Every key is required even when its switch is off, because filterObject() writes the bounds
    // and the percentage regardless.
    core::ConnectionFilter filter(const QJsonValue &v, const QString &where)
    {
        core::ConnectionFilter f;
        const QJsonObject o = object(v, where);
        f.withinRange = flag(member(o, where, "within_range"), where + QStringLiteral(".within_range"));
        f.lowBound = number(member(o, where, "low"), where + QStringLiteral(".low"));
        f.upperBound = number(member(o, where, "high"), where + QStringLiteral(".high"));
        f.strongest = flag(member(o, where, "strongest"), where + QStringLiteral(".strongest"));
        f.percent = whole(member(o, where, "percent"), where + QStringLiteral(".percent"), 0, 100);
        return f;
    }

    QStringList texts(const QJsonValue &v, const QString &where)
    {
        QStringList list;
        const QJsonArray a = array(v, where);
        for (int i = 0; i < a.size() && !failed(); ++i)
            list.append(text(a.at(i), QStringLiteral("%1[%2]").arg(where).arg(i)));
        return list;
    }

    // Reads the parts one by one, each checked for itself, and leaves the question whether they
    // fit together to checkResult().
    ResultEntry result(const QJsonValue &v, const QString &where)
    {
        ResultEntry r;
        const QJsonObject o = object(v, where);
        r.subject = text(member(o, where, "subject"), where + QStringLiteral(".subject"));
        r.choice = choice(member(o, where, "choice"), where + QStringLiteral(".choice"));
        r.nodeLabels = texts(member(o, where, "node_labels"), where + QStringLiteral(".node_labels"));
        r.matrices = matrices<Eigen::MatrixXf>(member(o, where, "matrices"), where + QStringLiteral(".matrices"),
                                                "float32");
        const QJsonValue trees = member(o, where, "trees", false);
        // The key itself says whether there are trees: toJson() leaves it out otherwise. An empty
        // list still counts as having trees, and "tree_edges" is then required.
        r.hasTrees = !trees.isUndefined() && !trees.isNull();
        if (r.hasTrees) {
            r.trees = matrices<Eigen::MatrixXf>(trees, where + QStringLiteral(".trees"), "float32");
            r.treeEdges = matrices<Eigen::MatrixXi>(member(o, where, "tree_edges"),
                                                    where + QStringLiteral(".tree_edges"), "int32");
        }
        const QJsonArray empty = array(member(o, where, "empty_segments"), where + QStringLiteral(".empty_segments"));
        for (int i = 0; i < empty.size() && !failed(); ++i) {
            const QString at = QStringLiteral("%1.empty_segments[%2]").arg(where).arg(i);
            const QJsonObject e = object(empty.at(i), at);
            estimators::EmptySegment segment;
            // This range is just a first bound; checkResult() compares the index with the number
            // of matrices.
            segment.index = whole(member(e, at, "index"), at + QStringLiteral(".index"), 0, 1 << 24);
            segment.condition = text(member(e, at, "condition"), at + QStringLiteral(".condition"));
            segment.firstVolume = whole(member(e, at, "first_volume"), at + QStringLiteral(".first_volume"), 0, 1 << 24);
            segment.volumes = whole(member(e, at, "volumes"), at + QStringLiteral(".volumes"), 0, 1 << 24);
            segment.seeds = whole(member(e, at, "seeds"), at + QStringLiteral(".seeds"), 0, 1 << 24);
            segment.refusal = listed<estimators::Refusal>(member(e, at, "refusal"), at + QStringLiteral(".refusal"),
                                                          RefusalNames);
            r.emptySegments.append(segment);
        }
        r.filter = filter(member(o, where, "filter"), where + QStringLiteral(".filter"));
        const QJsonArray included = array(member(o, where, "included_nodes"), where + QStringLiteral(".included_nodes"));
        for (int i = 0; i < included.size() && !failed(); ++i)
            r.includedNodes.append(flag(included.at(i), QStringLiteral("%1.included_nodes[%2]").arg(where).arg(i)));
        r.windowOpen = flag(member(o, where, "window_open"), where + QStringLiteral(".window_open"));
        r.views = texts(member(o, where, "views"), where + QStringLiteral(".views"));
        // After a fault some lists may be cut short, and comparing them would say nothing about
        // the file.
        if (!failed())
            checkResult(r, where);
        return r;
    }

    // The parts of a result fit together: square matrices of one size, one
    // label and one flag per node, a tree per matrix.
    void checkResult(const ResultEntry &r, const QString &where)
    {
        if (r.subject.isEmpty())
            fail(where + QStringLiteral(".subject"), QStringLiteral("empty"));
        // The first matrix sets the size for all parts. Without matrices n is 0, so labels and
        // flags must be empty too.
        const Eigen::Index n = r.matrices.isEmpty() ? 0 : r.matrices.first().rows();
        for (int i = 0; i < r.matrices.size(); ++i) {
            if (r.matrices.at(i).rows() != n || r.matrices.at(i).cols() != n)
                fail(QStringLiteral("%1.matrices[%2]").arg(where).arg(i),
                     QStringLiteral("expected %1 x %1 like the first").arg(n));
        }
        if (r.nodeLabels.size() != n)
            fail(where + QStringLiteral(".node_labels"),
                 QStringLiteral("%1 labels for %2 nodes").arg(r.nodeLabels.size()).arg(n));
        if (r.includedNodes.size() != n)
            fail(where + QStringLiteral(".included_nodes"),
                 QStringLiteral("%1 flags for %2 nodes").arg(r.includedNodes.size()).arg(n));
        if (r.hasTrees) {
            if (r.trees.size() != r.matrices.size() || r.treeEdges.size() != r.matrices.size())
                fail(where + QStringLiteral(".trees"), QStringLiteral("expected one tree per matrix"));
            // fail() records the fault but does not leave the function, so the two lists may still
            // differ in length here. Both bounds are needed to stay inside them.
            for (int i = 0; i < r.trees.size() && i < r.treeEdges.size(); ++i) {
                // A tree and its edges share one test, so an edge matrix of the wrong size is also
                // reported under "trees".
                if (r.trees.at(i).rows() != n || r.trees.at(i).cols() != n || r.treeEdges.at(i).rows() != n
                    || r.treeEdges.at(i).cols() != n)
                    fail(QStringLiteral("%1.trees[%2]").arg(where).arg(i), QStringLiteral("expected %1 x %1").arg(n));
            }
        }
        for (const estimators::EmptySegment &e : r.emptySegments) {
            // The index counts from 0: with four matrices 3 is the last one accepted. Negative
            // values were already refused by whole().
            if (e.index >= r.matrices.size())
                fail(where + QStringLiteral(".empty_segments"),
                     QStringLiteral("segment %1 of %2 matrices").arg(e.index).arg(r.matrices.size()));
        }
    }

private:
    QString fileName;
    // Unset until the first fail(), the one place that sets it.
    core::Error fault;
};

} // namespace

// Writes what it is given without checks. The parts of a result must already fit as checkResult()
// demands, because that is tested on reading, where one misfit refuses the whole file.
QByteArray toJson(const Workspace &w)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(FormatName));
    root.insert(QStringLiteral("version"), FormatVersion);
    root.insert(QStringLiteral("use_protocol"), w.useProtocol);
    root.insert(QStringLiteral("defaults"), profileObject(w.defaults));
    QJsonArray subjects;
    for (const SubjectEntry &s : w.subjects) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), s.name);
        // A plain path without size or time, so this file, unlike the four below, has no record
        // for change() to compare.
        o.insert(QStringLiteral("vmr"), s.vmr);
        o.insert(QStringLiteral("vtc"), fileValue(s.vtc));
        o.insert(QStringLiteral("voi"), fileValue(s.voi));
        o.insert(QStringLiteral("prt"), fileValue(s.prt));
        o.insert(QStringLiteral("confounds"), fileValue(s.confounds));
        o.insert(QStringLiteral("profile"), profileObject(s.profile));
        subjects.append(o);
    }
    root.insert(QStringLiteral("subjects"), subjects);
    QJsonArray results;
    for (const ResultEntry &r : w.results) {
        QJsonObject o;
        o.insert(QStringLiteral("subject"), r.subject);
        o.insert(QStringLiteral("choice"), choiceObject(r.choice));
        o.insert(QStringLiteral("node_labels"), QJsonArray::fromStringList(r.nodeLabels));
        o.insert(QStringLiteral("matrices"), matrixArray(r.matrices, "float32"));
        // Both keys are left out together, and the reader takes the absence of "trees" as a result
        // without trees.
        if (r.hasTrees) {
            o.insert(QStringLiteral("trees"), matrixArray(r.trees, "float32"));
            o.insert(QStringLiteral("tree_edges"), matrixArray(r.treeEdges, "int32"));
        }
        QJsonArray empty;
        for (const estimators::EmptySegment &e : r.emptySegments) {
            QJsonObject s;
            s.insert(QStringLiteral("index"), e.index);
            s.insert(QStringLiteral("condition"), e.condition);
            s.insert(QStringLiteral("first_volume"), e.firstVolume);
            s.insert(QStringLiteral("volumes"), e.volumes);
            s.insert(QStringLiteral("seeds"), e.seeds);
            s.insert(QStringLiteral("refusal"), nameOf(RefusalNames, e.refusal));
            empty.append(s);
        }
        o.insert(QStringLiteral("empty_segments"), empty);
        o.insert(QStringLiteral("filter"), filterObject(r.filter));
        QJsonArray included;
        for (const bool flag : r.includedNodes)
            included.append(flag);
        o.insert(QStringLiteral("included_nodes"), included);
        o.insert(QStringLiteral("window_open"), r.windowOpen);
        o.insert(QStringLiteral("views"), QJsonArray::fromStringList(r.views));
        results.append(o);
    }
    root.insert(QStringLiteral("results"), results);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

core::Result<Workspace> fromJson(const QByteArray &bytes, const QString &file)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    // A syntax fault is given by its byte offset, since there is no tree yet in which to name a
    // place.
    if (parse.error != QJsonParseError::NoError)
        return core::Error::atByte(file, parse.offset, QStringLiteral("not JSON: ") + parse.errorString());
    Reader read(file);
    const QJsonObject root = read.object(QJsonValue(document.object()), QString());
    // object() of a document that holds a list is simply empty, so the type is tested on the
    // document itself. Coming before the other reads, this gives foreign JSON a plain message in
    // place of a missing key.
    if (!document.isObject() || root.value(QLatin1String("format")).toString() != QLatin1String(FormatName))
        return core::Error::inFile(file, QStringLiteral("not a Weftmap workspace (\"format\" is not \"%1\")")
                                             .arg(QLatin1String(FormatName)));
    // The upper limit is left wide so that a newer version passes here and gets the clearer
    // message below.
    const int version = read.whole(read.member(root, QString(), "version"), QStringLiteral("version"), 1,
                                   std::numeric_limits<int>::max());
    // Must come before the other members are read: a newer format may have changed them, and the
    // user would see a puzzling fault about some value.
    if (!read.failed() && version > FormatVersion)
        return core::Error::inFile(file, QStringLiteral("version %1 of the workspace format; this Weftmap reads "
                                                        "version %2 and older")
                                             .arg(version)
                                             .arg(FormatVersion));
    Workspace w;
    w.useProtocol = read.flag(read.member(root, QString(), "use_protocol"), QStringLiteral("use_protocol"));
    w.defaults = read.profile(read.member(root, QString(), "defaults"), QStringLiteral("defaults"));
    const QJsonArray subjects = read.array(read.member(root, QString(), "subjects"), QStringLiteral("subjects"));
    // If an earlier read has failed, the loop does not start; a fault inside an entry ends it
    // after that entry.
    for (int i = 0; i < subjects.size() && !read.failed(); ++i) {
        const QString at = QStringLiteral("subjects[%1]").arg(i);
        const QJsonObject o = read.object(subjects.at(i), at);
        SubjectEntry s;
        s.name = read.text(read.member(o, at, "name"), at + QStringLiteral(".name"));
        s.vmr = read.text(read.member(o, at, "vmr"), at + QStringLiteral(".vmr"));
        // The four file records are optional, and an absent key gives an unset record. Name, vmr
        // and profile must be there.
        s.vtc = read.file(read.member(o, at, "vtc", false), at + QStringLiteral(".vtc"));
        s.voi = read.file(read.member(o, at, "voi", false), at + QStringLiteral(".voi"));
        s.prt = read.file(read.member(o, at, "prt", false), at + QStringLiteral(".prt"));
        s.confounds = read.file(read.member(o, at, "confounds", false), at + QStringLiteral(".confounds"));
        s.profile = read.profile(read.member(o, at, "profile"), at + QStringLiteral(".profile"));
        w.subjects.append(s);
    }
    const QJsonArray results = read.array(read.member(root, QString(), "results"), QStringLiteral("results"));
    for (int i = 0; i < results.size() && !read.failed(); ++i)
        w.results.append(read.result(results.at(i), QStringLiteral("results[%1]").arg(i)));
    // This one test covers the reads since the version check. After a fault w may hold fallback
    // values, so it is dropped and the error is returned.
    if (read.failed())
        return read.error();
    return w;
}

} // namespace workspace

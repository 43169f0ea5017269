/*
 * Turns a label atlas and its list of names into regions, each a set of spans of consecutive
 * voxels. readLabels() parses the names, and the position of a label in that list becomes its
 * region number everywhere after. readAtlasRegions() checks the atlas against the run's grid,
 * loads its one volume and passes over the stored values twice with the same scan and span cutter,
 * first to check and count, then to record. Names without voxels and voxels without names end up
 * as warnings, while a value that is no whole number is an error.
 */
#include "core/nifti/labelatlas.h"

#include "core/bids/tsvtable.h"
#include "core/files/inputfile.h"

#include <nifti2_io.h>

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <map>
#include <type_traits>

namespace core::nifti {
namespace {

// Keeps messages short: 12 indices give the first ten and then "and 2 more".
QString listed(const QVector<qint64> &indices, int most = 10)
{
    QStringList parts;
    for (int i = 0; i < indices.size() && i < most; ++i)
        parts.append(QString::number(indices.at(i)));
    if (indices.size() > most)
        parts.append(QStringLiteral("and %1 more").arg(indices.size() - most));
    return parts.join(QStringLiteral(", "));
}

// Where the atlas holds something that is no label, if anywhere.
struct LabelScan
{
    // -1 means that the scan met no bad value; otherwise the flat index of the first one, where
    // the scan stopped.
    qint64 badVoxel = -1;
    double badValue = 0;
};

// Hands each voxel's label to `visit`, straight from the stored values: an
// atlas of a billion voxels is as large as its file's data, not eight times.
template <typename T, typename Visit>
LabelScan scanLabels(const char *raw, qint64 n, double slope, double intercept, Visit &visit)
{
    // The buffer must hold n values of type T. Voxels before a bad one have already been visited
    // when the scan returns, so a caller has to discard what it gathered from them.
    const T *values = reinterpret_cast<const T *>(raw);
    for (qint64 v = 0; v < n; ++v) {
        if constexpr (std::is_integral_v<T>) {
            // A slope of 0 means the values are not scaled, so integers need neither the
            // conversion to double nor the checks below.
            if (slope == 0) {
                visit(v, qint64(values[v]));
                continue;
            }
        }
        // With slope 2 and intercept 1, a stored 3 is label 7.
        const double value = slope != 0 ? double(values[v]) * slope + intercept : double(values[v]);
        // NaN and infinity are caught first. The limit lies just under 2^53, up to which a double
        // holds every whole number exactly, and it keeps the cast to qint64 in range.
        if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9e15)
            return LabelScan{v, value};
        visit(v, qint64(value));
    }
    return {};
}

template <typename Visit>
LabelScan forEachLabel(const NiftiHeader &header, const char *raw, Visit visit)
{
    const qint64 n = header.grid.voxels();
    const double s = header.slope;
    const double b = header.intercept;
    // Picks the type by which the raw bytes are read; the visitor is then called with qint64
    // labels whatever the storage.
    switch (header.datatype) {
    case DT_UINT8: return scanLabels<quint8>(raw, n, s, b, visit);
    case DT_INT8: return scanLabels<qint8>(raw, n, s, b, visit);
    case DT_INT16: return scanLabels<qint16>(raw, n, s, b, visit);
    case DT_UINT16: return scanLabels<quint16>(raw, n, s, b, visit);
    case DT_INT32: return scanLabels<qint32>(raw, n, s, b, visit);
    case DT_UINT32: return scanLabels<quint32>(raw, n, s, b, visit);
    case DT_FLOAT32: return scanLabels<float>(raw, n, s, b, visit);
    case DT_FLOAT64: return scanLabels<double>(raw, n, s, b, visit);
    default: return {};
    }
}

// Cuts the voxels, given in order with their region (-1 for none), into
// spans of one region and hands each finished span on.
class SpanCutter
{
public:
    explicit SpanCutter(std::function<void(const AtlasRegions::Span &)> handOn) : handOn(std::move(handOn)) {}

    void add(qint64 v, int region)
    {
        // A span grows only while the region stays the same and the voxels are adjacent in flat
        // order, so it may run on across the end of a row. The length limit keeps the qint32 from
        // overflowing; a longer stretch is split. Regions 0, 0, -1, 0 at voxels 0 to 3 give two
        // spans: start 0 with length 2, and start 3 with length 1.
        if (region == span.region && region >= 0 && span.start + span.length == v && span.length < INT32_MAX) {
            ++span.length;
            return;
        }
        if (span.region >= 0)
            handOn(span);
        // Voxels of no region also start a span here, but one with region -1, which is never
        // handed on.
        span = AtlasRegions::Span{v, 1, region};
    }
    // Needed after the last voxel, since a span is otherwise handed on only when the next one
    // starts. It also resets the cutter.
    void finish()
    {
        if (span.region >= 0)
            handOn(span);
        span = AtlasRegions::Span{0, 0, -1};
    }

private:
    std::function<void(const AtlasRegions::Span &)> handOn;
    AtlasRegions::Span span{0, 0, -1};
};

} // namespace

core::Result<QVector<RegionLabel>> readLabels(const QString &path)
{
    core::Result<QString> text = bids::readTextFile(path, inputs::LabelsFile);
    if (!text)
        return text.error();
    const QStringList lines = text.value().split(QLatin1Char('\n'));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));

    QVector<RegionLabel> labels;
    QHash<qint64, QString> names;
    int indexColumn = -1;
    int nameColumn = -1;
    bool first = true;
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also removes the carriage return of files with Windows line ends.
        const QString line = lines.at(n).trimmed();
        const int lineNumber = n + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        for (QString &cell : cells)
            cell = cell.trimmed();
        // Only the first line that is neither blank nor a comment can be a header, and it must
        // have both columns, in any order and among others. Otherwise it falls through and is read
        // as a label line, so a header with just one of them fails as a bad index.
        if (first) {
            first = false;
            const QStringList lower = QString(line).toLower().split(QLatin1Char('\t'));
            indexColumn = lower.indexOf(QStringLiteral("index"));
            nameColumn = lower.indexOf(QStringLiteral("name"));
            if (indexColumn >= 0 && nameColumn >= 0)
                continue;
            indexColumn = nameColumn = -1;
        }
        QString indexText;
        QString name;
        if (indexColumn >= 0) {
            // The row must reach the further of the two columns. With the index in the third
            // column and the name in the first, a row of 2 cells is refused as the header names
            // columns up to 3.
            if (cells.size() <= std::max(indexColumn, nameColumn))
                return core::Error::atLine(path, lineNumber, QStringLiteral("%1 cells; the header line names columns up to %2")
                                                                 .arg(cells.size())
                                                                 .arg(std::max(indexColumn, nameColumn) + 1));
            indexText = cells.at(indexColumn);
            name = cells.at(nameColumn);
        } else if (cells.size() > 1) {
            indexText = cells.at(0);
            name = cells.at(1);
        } else {
            // Only the first gap separates, so names may contain spaces: "12 Left Hippocampus"
            // gives index 12 and the name "Left Hippocampus".
            const int gap = line.indexOf(blanks);
            indexText = gap < 0 ? line : line.left(gap);
            name = gap < 0 ? QString() : line.mid(gap).trimmed();
        }
        bool ok = false;
        const qint64 index = indexText.toLongLong(&ok);
        if (!ok)
            return core::Error::atLine(path, lineNumber, QStringLiteral("\"%1\" is not a label index (a whole number)").arg(indexText));
        if (name.isEmpty())
            return core::Error::atLine(path, lineNumber, QStringLiteral("label %1 has no name").arg(index));
        // Skipped only after the checks above, so a background line still needs a valid index and
        // a name.
        if (index == 0)
            continue;
        const auto known = names.constFind(index);
        if (known != names.constEnd()) {
            // An exact repeat is dropped, so each index occurs once in the result. The map from
            // label to region in readAtlasRegions() relies on that.
            if (*known == name)
                continue;
            return core::Error::atLine(path, lineNumber, QStringLiteral("label %1 is named both \"%2\" and \"%3\"")
                                                             .arg(index)
                                                             .arg(*known, name));
        }
        names.insert(index, name);
        labels.append(RegionLabel{index, name});
    }
    // Also reached when the file names nothing but label 0.
    if (labels.isEmpty())
        return core::Error::inFile(path, QStringLiteral("names no labels; expected lines \"index name\" or a TSV with columns index and name"));
    return labels;
}

core::Result<AtlasRegions> readAtlasRegions(const QString &atlasPath, const QString &labelsPath,
                                            const QVector<RegionLabel> &labels, const ImageGrid &runGrid,
                                            const QString &runPath, Inflater inflater)
{
    core::Result<std::unique_ptr<NiftiReader>> opened = NiftiReader::open(atlasPath, inflater);
    if (!opened)
        return opened.error();
    NiftiReader &atlas = *opened.value();
    const NiftiHeader &header = atlas.header();
    if (header.volumes > 1)
        return core::Error::inFile(atlasPath, QStringLiteral("is a run of %1 volumes; an atlas is one 3-D volume of labels").arg(header.volumes));
    const double apart = header.grid.distanceTo(runGrid);
    // A negative distance marks grids that have no distance to report, so the message then leaves
    // the number out.
    if (apart < 0 || apart > GridTolerance) {
        const QString distance = apart < 0 ? QString() : QStringLiteral(" (%1 mm apart)").arg(apart, 0, 'g', 4);
        return core::Error::inFile(atlasPath, QStringLiteral("its grid, %1, is not the grid of the run %2, %3%4; resample the atlas to the run's grid (nearest neighbour, so that the labels stay whole numbers)")
                                                  .arg(header.grid.describe(), runPath, runGrid.describe(), distance));
    }

    // Checked before the buffer is allocated, so that an atlas too large for memory gives an error
    // message instead of a failed allocation.
    if (core::Error error = inputs::checkMemory(atlasPath, header.volumeBytes(),
                                                QStringLiteral("its volume of %1 %2 values")
                                                    .arg(header.grid.voxels())
                                                    .arg(header.typeName()));
        error.isSet())
        return error;
    std::vector<char> raw(size_t(header.volumeBytes()));
    if (core::Error error = atlas.readVolume(raw.data()); error.isSet())
        return error;
    // Comes before any label is used, so an error found at the end of the file leaves no
    // half-built result.
    if (core::Error error = atlas.finish(); error.isSet())
        return error;

    AtlasRegions result;
    // regions, voxelCounts and the region of each span share one numbering, the order of `labels`.
    result.regions = labels;
    result.voxelCounts.fill(0, labels.size());
    QHash<qint64, int> regionOf;
    for (int r = 0; r < labels.size(); ++r)
        regionOf.insert(labels.at(r).index, r);

    // Twice over the labels as stored: once to check them and count the
    // spans, once to record the spans in memory reserved for exactly them.
    std::map<qint64, qint64> unnamed; // label -> voxels
    qint64 spanCount = 0;
    // Counting goes through the same cutter as recording, so both passes split the voxels alike
    // and the reserved size is exact.
    SpanCutter counter([&](const AtlasRegions::Span &) { ++spanCount; });
    const LabelScan scanned = forEachLabel(header, raw.data(), [&](qint64 v, qint64 label) {
        int region = -1;
        // Background and unnamed labels both keep region -1, but only the unnamed are counted. The
        // ordered map later lists them in ascending order.
        if (label != 0) {
            const auto found = regionOf.constFind(label);
            if (found == regionOf.constEnd())
                ++unnamed[label];
            else
                region = *found;
        }
        if (region >= 0)
            ++result.voxelCounts[region];
        // Every voxel is passed on, those without a region too, because they end the span before
        // them.
        counter.add(v, region);
    });
    if (scanned.badVoxel >= 0) {
        // Undoes the flat index with x fastest: on a grid with nx 4 and ny 3, voxel 17 is (1, 1,
        // 1), as 1 + 1*4 + 1*12 = 17.
        const qint64 v = scanned.badVoxel, nx = header.grid.size[0], ny = header.grid.size[1];
        return core::Error::inFile(atlasPath, QStringLiteral("voxel (%1, %2, %3) holds %4; an atlas holds whole-number labels")
                                                  .arg(v % nx).arg((v / nx) % ny).arg(v / (nx * ny))
                                                  .arg(scanned.badValue, 0, 'g', 8));
    }
    counter.finish();
    if (core::Error error = inputs::checkMemory(atlasPath, spanCount * qint64(sizeof(AtlasRegions::Span)),
                                                QStringLiteral("its regions, as %1 runs of voxels").arg(spanCount));
        error.isSet())
        return error;
    result.spans.reserve(size_t(spanCount));
    SpanCutter cutter([&](const AtlasRegions::Span &span) { result.spans.push_back(span); });
    // The scan's result is not needed here, since the first pass went over the same bytes and
    // found no bad value.
    forEachLabel(header, raw.data(), [&](qint64 v, qint64 label) {
        // Label 0 is never looked up, so it stays background even if the given list should contain
        // it.
        const auto found = label == 0 ? regionOf.constEnd() : regionOf.constFind(label);
        cutter.add(v, found == regionOf.constEnd() ? -1 : *found);
    });
    cutter.finish();

    if (!unnamed.empty()) {
        QVector<qint64> indices;
        qint64 voxels = 0;
        for (const auto &[label, count] : unnamed) {
            indices.append(label);
            voxels += count;
        }
        result.warnings.append(core::Error::inFile(labelsPath, QStringLiteral("names no region for atlas label(s) %1; their %2 voxels are left out")
                                                                   .arg(listed(indices))
                                                                   .arg(voxels)));
    }
    // A listed label without voxels keeps its place with a count of 0, so that region numbers
    // still match the labels list.
    QVector<qint64> absent;
    for (int r = 0; r < labels.size(); ++r) {
        if (result.voxelCounts.at(r) == 0)
            absent.append(labels.at(r).index);
    }
    if (!absent.isEmpty())
        result.warnings.append(core::Error::inFile(labelsPath, QStringLiteral("names label(s) %1 that the atlas %2 lacks; they are empty regions")
                                                                   .arg(listed(absent), atlasPath)));
    return result;
}

} // namespace core::nifti

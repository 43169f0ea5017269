/*
 * Reads and writes CIFTI-2 files through CiftiLib: dense time series, scalar maps and label maps
 * over grayordinates. A reader first goes over the raw header and XML with its own parser, then
 * opens the file under one process-wide lock, checks what its rows and columns hold and turns the
 * library's brain models into a plain layout. A writer goes the other way: it builds the XML under
 * the lock, releases it, and hands the XML and a row-filling function to a shared routine that
 * takes the lock again, writes to a scratch folder and moves the whole file into place. CiftiLib's
 * exceptions are caught here and come back as errors naming the file.
 */
#include "core/surface/ciftifiles.h"

#include "core/files/inputfile.h"
#include "core/files/savefile.h"

#include <CiftiFile.h>
#include <Cifti/Label.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <langinfo.h>

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

namespace core::surface::cifti {
namespace {

using ::cifti::CiftiBrainModelsMap;
using ::cifti::CiftiMappingType;
using ::cifti::CiftiXML;

// CiftiLib fills its tables of structure names on first use, without a
// lock (two subjects read at once found THALAMUS_LEFT unknown): parsing and
// writing the XML take turns in the process; reading rows does not.
std::mutex &libraryLock()
{
    // The static is made once, on the first call, even when threads race for it. The mutex is not
    // recursive: a function that holds it must release it before calling another that takes it, or
    // the thread waits for itself.
    static std::mutex lock;
    return lock;
}

QString text(const ::cifti::AString &value)
{
    // fromUtf8 wants the length in bytes, which differs from the number of characters once a name
    // goes beyond ASCII.
    return QString::fromUtf8(value.data(), int(value.bytes()));
}

std::string pathName(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString mappingName(CiftiMappingType::MappingType type)
{
    // There is no default case: a type outside the five leaves the switch and is reported by its
    // number.
    switch (type) {
    case CiftiMappingType::BRAIN_MODELS: return QStringLiteral("grayordinates (brain models)");
    case CiftiMappingType::PARCELS: return QStringLiteral("parcels");
    case CiftiMappingType::SERIES: return QStringLiteral("a series");
    case CiftiMappingType::SCALARS: return QStringLiteral("scalar maps");
    case CiftiMappingType::LABELS: return QStringLiteral("label maps");
    }
    return QStringLiteral("mapping %1").arg(int(type));
}

// What a file of two dimensions holds along its rows (the second dimension
// stored, which a dtseries has as time) and down its columns.
core::Error checkDimensions(const QString &path, const CiftiXML &xml, CiftiMappingType::MappingType along,
                            const QString &expected)
{
    // Tested first, because the lines below ask for the mapping of both directions and so presume
    // two dimensions.
    if (xml.getNumberOfDimensions() != 2)
        return core::Error::inFile(path, QStringLiteral("has %1 dimensions; %2 has two").arg(xml.getNumberOfDimensions()).arg(expected));
    const CiftiMappingType::MappingType rows = xml.getMappingType(CiftiXML::ALONG_ROW);
    const CiftiMappingType::MappingType columns = xml.getMappingType(CiftiXML::ALONG_COLUMN);
    // The columns come before the rows, so that a file of parcels is told about its parcels and
    // not about whatever its rows hold.
    if (columns != CiftiMappingType::BRAIN_MODELS)
        return core::Error::inFile(path, QStringLiteral("holds %1 down its columns, not grayordinates; %2 has grayordinates%3")
                                             .arg(mappingName(columns), expected,
                                                  columns == CiftiMappingType::PARCELS
                                                      ? QStringLiteral(" (a ptseries holds parcel means already)")
                                                      : QString()));
    if (rows != along)
        return core::Error::inFile(path, QStringLiteral("holds %1 along its rows, so it is not %2 (its intent is "
                                                        "another); %2 holds %3")
                                             .arg(mappingName(rows), expected, mappingName(along)));
    return {};
}

Grayordinates layoutOf(const CiftiBrainModelsMap &map)
{
    // The layout holds its own copies and keeps no reference into the map. The models stay in the
    // order the library lists them, each with the index of its first grayordinate, so that a row
    // number of the file can be traced back to a vertex or voxel.
    Grayordinates layout;
    for (const CiftiBrainModelsMap::ModelInfo &info : map.getModelInfo()) {
        BrainModel model;
        model.structure = text(::cifti::StructureEnum::toName(info.m_structure));
        model.first = info.m_indexStart;
        model.surface = info.m_type == CiftiBrainModelsMap::SURFACE;
        if (model.surface) {
            model.meshVertices = map.getSurfaceNumberOfNodes(info.m_structure);
            const std::vector<int64_t> &nodes = map.getNodeList(info.m_structure);
            model.vertices.assign(nodes.begin(), nodes.end());
        } else {
            // The list is flat, three indices per voxel: six numbers make two voxels, and voxel 1
            // takes entries 3, 4 and 5.
            const std::vector<int64_t> &ijk = map.getVoxelList(info.m_structure);
            model.voxels.resize(ijk.size() / 3);
            for (size_t v = 0; v < model.voxels.size(); ++v)
                model.voxels[v] = {ijk[3 * v], ijk[3 * v + 1], ijk[3 * v + 2]};
        }
        layout.models.append(std::move(model));
    }
    // Without volume data the size and affine keep the layout's defaults; brainModelsOf() asks
    // hasVolume() before it writes them back.
    if (map.hasVolumeData()) {
        const ::cifti::VolumeSpace &space = map.getVolumeSpace();
        for (int i = 0; i < 3; ++i)
            layout.volumeSize[size_t(i)] = space.getDims()[i];
        const std::vector<std::vector<float>> &sform = space.getSform();
        // The bounds take at most three rows of four columns and stop early at a shorter matrix,
        // so neither side is indexed past its end.
        for (size_t r = 0; r < 3 && r < sform.size(); ++r)
            for (size_t c = 0; c < 4 && c < sform[r].size(); ++c)
                layout.volumeAffine[r][c] = sform[r][c];
    }
    return layout;
}

CiftiBrainModelsMap brainModelsOf(const Grayordinates &layout)
{
    // The inverse of layoutOf(). Models are added in layout order, which settles the grayordinate
    // numbering of the written file; the rows given to the writers must follow the same order.
    CiftiBrainModelsMap map;
    if (layout.hasVolume()) {
        const int64_t dims[3] = {layout.volumeSize[0], layout.volumeSize[1], layout.volumeSize[2]};
        float sform[12];
        // Row by row in one array: row 1, column 3 lands at entry 7.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                sform[4 * r + c] = float(layout.volumeAffine[size_t(r)][size_t(c)]);
        map.setVolumeSpace(::cifti::VolumeSpace(dims, sform));
    }
    for (const BrainModel &model : layout.models) {
        bool known = false;
        const auto structure = ::cifti::StructureEnum::fromName(model.structure.toStdString(), &known);
        if (model.surface) {
            map.addSurfaceModel(model.meshVertices, structure, std::vector<int64_t>(model.vertices.begin(), model.vertices.end()));
        } else {
            // Back to the flat list of i, j, k triples that layoutOf() took apart.
            std::vector<int64_t> ijk;
            for (const auto &voxel : model.voxels)
                ijk.insert(ijk.end(), voxel.begin(), voxel.end());
            map.addVolumeModel(structure, ijk);
        }
    }
    return map;
}

// CiftiLib turns the text of every error into the locale's encoding while it
// throws, and a text that encoding cannot hold ends the process
// (Glib::ConvertError inside the throw): its XML is checked before CiftiLib
// sees it, to be well-formed UTF-8, and ASCII unless the locale is UTF-8.
core::Error checkXml(const QString &path)
{
    // Walks the raw bytes without CiftiLib: header size and byte order, the offset of the data,
    // the chain of extensions between the two, and then the XML inside the CIFTI one. Each step
    // relies on the bounds established by the one before, so their order matters.
    core::Result<std::unique_ptr<QFile>> opened = core::inputs::openStream(path, core::inputs::SurfaceFile);
    if (!opened)
        return opened.error();
    QFile &file = *opened.value();
    // 540 bytes cover the longer of the two headers, NIfTI-2; a NIfTI-1 header has 348, the least
    // that is accepted.
    const QByteArray header = file.read(540);
    const auto damaged = [&](const QString &why) { return core::Error::inFile(path, why); };
    if (header.size() < 348)
        return damaged(QStringLiteral("is too short for a NIfTI header; a CIFTI file is a NIfTI-2 file"));
    // memcpy, since a field's place in the byte array need not be aligned for a 32-bit read.
    const auto int32At = [&](const QByteArray &bytes, int at, bool swapped) {
        quint32 v = 0;
        std::memcpy(&v, bytes.constData() + at, 4);
        return qint32(swapped ? qbswap(v) : v);
    };
    qint32 size = int32At(header, 0, false);
    // A size that is neither value in this machine's order is taken for the other byte order: 348
    // is 0x0000015C and reads as 1543569408 when swapped. The second reading settles it, and
    // anything still different is refused.
    const bool swapped = size != 348 && size != 540;
    if (swapped)
        size = int32At(header, 0, true);
    if (size != 348 && size != 540)
        return damaged(QStringLiteral("is not a NIfTI file (its first four bytes give no header size of 348 or 540); "
                                      "a CIFTI file is a NIfTI-2 file"));
    // A file of 400 bytes passes the first length test but ends here when it announces a header of
    // 540; the reads at fixed offsets below depend on this.
    if (header.size() < size)
        return damaged(QStringLiteral("ends inside its NIfTI header"));
    // The two headers keep the data offset differently: NIfTI-2 as a 64-bit integer at byte 168,
    // NIfTI-1 as a float at byte 108.
    qint64 dataOffset = 0;
    if (size == 540) {
        qint64 v = 0;
        std::memcpy(&v, header.constData() + 168, 8);
        if (swapped)
            v = qint64(qbswap(quint64(v)));
        dataOffset = v;
    } else {
        // The bytes are swapped as an integer and only then copied into the float, so that no
        // float ever holds them in the wrong order.
        float v = 0;
        quint32 bits = 0;
        std::memcpy(&bits, header.constData() + 108, 4);
        if (swapped)
            bits = qbswap(bits);
        std::memcpy(&v, &bits, 4);
        // Converting a NaN or a float beyond the integer's range is undefined, so the range is
        // tested first; -1 stands for an unusable offset and fails the next test.
        dataOffset = std::isfinite(v) && v >= 0 && v < 1e15f ? qint64(v) : -1;
    }
    // Four bytes after the header say whether extensions follow, so the data of a 540-byte header
    // cannot start before byte 544.
    if (dataOffset < size + 4 || dataOffset > file.size())
        return damaged(QStringLiteral("puts its data at byte %1, where no CIFTI extension fits").arg(dataOffset));
    if (!file.seek(size))
        return damaged(QStringLiteral("cannot be read past its header"));
    // Everything between header and data, capped at 1 GiB so that a huge offset cannot ask for
    // unbounded memory. A first byte of zero means that no extension follows.
    const QByteArray extensions = file.read(qint64(std::min<qint64>(dataOffset - size, qint64(1) << 30)));
    if (extensions.size() < 4 || extensions.at(0) == 0)
        return damaged(QStringLiteral("has no NIfTI extension, so no CIFTI XML"));
    QByteArray xml;
    // Starts behind the four flag bytes. An extension gives its whole size, its own 8 bytes
    // included, then its code: one of 32 bytes at 4 has 24 bytes of content from 12, and the next
    // begins at 36. The minimum of 16 makes every round advance, and the 64-bit sum cannot
    // overflow on a large size.
    for (int at = 4; at + 8 <= extensions.size();) {
        const qint32 esize = int32At(extensions, at, swapped);
        const qint32 ecode = int32At(extensions, at + 4, swapped);
        if (esize < 16 || esize % 16 != 0 || qint64(at) + esize > extensions.size())
            return damaged(QStringLiteral("has a NIfTI extension of %1 bytes at byte %2, which does not fit; the file is "
                                          "damaged").arg(esize).arg(size + at));
        if (ecode == 32) {
            // The first extension with the CIFTI code is used; the walk ends there.
            xml = extensions.mid(at + 8, esize - 8);
            break;
        }
        at += esize;
    }
    if (xml.isEmpty())
        return damaged(QStringLiteral("has no CIFTI extension (code 32) with its XML"));
    // Extensions are padded to a multiple of 16 bytes, so zeros at the end are filling and would
    // trip the XML parser. One that remains inside the text is damage.
    while (xml.endsWith('\0'))
        xml.chop(1);
    if (xml.contains('\0'))
        return damaged(QStringLiteral("its CIFTI XML holds a zero byte; the file is damaged"));
    // The decoded text is thrown away; only the count of invalid sequences in the state matters.
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(xml.constData(), xml.size(), &state);
    if (state.invalidChars > 0)
        return damaged(QStringLiteral("its CIFTI XML is not UTF-8; the file is damaged"));
    // atEnd() also turns true at an error, so the loop ends on malformed text and hasError() tells
    // the two endings apart.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return damaged(QStringLiteral("its CIFTI XML is malformed: %1 (line %2)").arg(reader.errorString()).arg(reader.lineNumber()));
    // Bytes of ASCII text have the high bit clear, so one set bit anywhere is enough to make the
    // locale matter.
    bool ascii = true;
    for (const char c : xml)
        ascii = ascii && (c & 0x80) == 0;
    // Names of the same encoding vary in spelling, hence the two forms, compared without case.
    // Pure ASCII passes in any locale.
    const QByteArray codeset(nl_langinfo(CODESET));
    if (!ascii && codeset.compare("UTF-8", Qt::CaseInsensitive) != 0 && codeset.compare("utf8", Qt::CaseInsensitive) != 0)
        return damaged(QStringLiteral("its CIFTI XML holds characters beyond ASCII, which CiftiLib can read only in a "
                                      "UTF-8 locale (this one is %1); run with LANG=C.UTF-8").arg(QString::fromLatin1(codeset)));
    return {};
}

core::Error failure(const QString &path, const std::exception &error, const QString &doing)
{
    // The library's messages arrive in the locale's encoding, not in UTF-8 as its names do.
    return core::Error::inFile(path, QStringLiteral("%1: %2").arg(doing, QString::fromLocal8Bit(error.what()).trimmed()));
}

// Writes through the library into a scratch folder, then whole into place.
template <typename Fill>
core::Error writeThroughLibrary(const QString &path, const CiftiXML &xml, const Fill &fill)
{
    // Takes libraryLock() itself, so the caller must have let go of it. The scratch folder goes
    // with its object on every way out, and the file at `path` is not touched until the library
    // has finished without an exception.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return core::Error::inFile(path, QStringLiteral("cannot be written: no temporary folder can be made"));
    const QString temporary = scratch.filePath(QFileInfo(path).fileName());
    std::lock_guard<std::mutex> locked(libraryLock());
    try {
        ::cifti::CiftiFile file;
        file.setWritingFile(pathName(temporary));
        file.setCiftiXML(xml);
        fill(file);
        // Closed inside the try, so that an exception while closing becomes an error like the
        // others.
        file.close();
    } catch (const std::exception &error) {
        return failure(path, error, QStringLiteral("cannot be written"));
    }
    QFile written(temporary);
    if (!written.open(QIODevice::ReadOnly))
        return core::Error::inFile(path, QStringLiteral("cannot be written: CiftiLib wrote nothing"));
    // The whole file passes through memory here. saveWholeFile() replaces the target in one step,
    // so a failure leaves an earlier file as it was.
    return core::saveWholeFile(path, written.readAll());
}

// One map of scalars over the grayordinates of `models`, named `name`.
core::Error writeScalarMap(const QString &path, const CiftiBrainModelsMap &models, const std::vector<float> &values,
                           const QString &name)
{
    // A unique_lock rather than a lock_guard, because it has to be released by hand before the
    // write; the early return in the catch releases it through its destructor.
    std::unique_lock<std::mutex> building(libraryLock());
    CiftiXML xml;
    try {
        xml.setNumberOfDimensions(2);
        ::cifti::CiftiScalarsMap scalars;
        scalars.setLength(1);
        scalars.setMapName(0, name.toStdString());
        xml.setMap(CiftiXML::ALONG_ROW, scalars);
        xml.setMap(CiftiXML::ALONG_COLUMN, models);
    } catch (const std::exception &error) {
        return failure(path, error, QStringLiteral("cannot be written"));
    }
    // writeThroughLibrary() locks the same mutex; still holding it here would block for good.
    building.unlock();
    return writeThroughLibrary(path, xml, [&](::cifti::CiftiFile &file) {
        // With one map a row is a single float, so the address of one value serves as a whole row.
        // `values` needs one entry per grayordinate of `models`, in their order.
        for (qint64 g = 0; g < qint64(values.size()); ++g)
            file.setRow(&values[size_t(g)], g);
    });
}

} // namespace

// Defined here so that CiftiLib's types stay out of the header. The file stays open for readRows()
// as long as the series lives.
struct DenseSeries::Library
{
    ::cifti::CiftiFile file;
    // Kept as the library gave them, so that writeScalars() can write maps over exactly the run's
    // grayordinates without rebuilding them from the layout.
    CiftiBrainModelsMap models;
};

// Defaulted here and not in the header, because destroying the library part needs its complete
// type.
DenseSeries::~DenseSeries() = default;

core::Result<std::unique_ptr<DenseSeries>> DenseSeries::open(const QString &path)
{
    // The file checks come before the lock is taken: they do not use CiftiLib, so other threads
    // need not wait for them.
    if (core::Error refused = core::inputs::check(path, core::inputs::SurfaceFile); refused.isSet())
        return refused;
    if (core::Error damaged = checkXml(path); damaged.isSet())
        return damaged;
    std::unique_ptr<DenseSeries> series(new DenseSeries);
    series->m_path = path;
    series->m_library = std::make_unique<Library>();
    std::lock_guard<std::mutex> locked(libraryLock());
    try {
        series->m_library->file.openFile(pathName(path));
        const CiftiXML &xml = series->m_library->file.getCiftiXML();
        if (core::Error wrong = checkDimensions(path, xml, CiftiMappingType::SERIES, QStringLiteral("a dense time series (dtseries)"));
            wrong.isSet())
            return wrong;
        const ::cifti::CiftiSeriesMap &time = xml.getSeriesMap(CiftiXML::ALONG_ROW);
        series->m_volumes = time.getLength();
        // A step counts only when it is in seconds, finite and positive; otherwise it is 0, for
        // not known. A step of 2 in seconds gives 2, the same number in another unit gives 0.
        series->m_step = time.getUnit() == ::cifti::CiftiSeriesMap::SECOND && std::isfinite(time.getStep())
                                 && time.getStep() > 0
                             ? double(time.getStep())
                             : 0;
        series->m_library->models = xml.getBrainModelsMap(CiftiXML::ALONG_COLUMN);
        series->m_layout = layoutOf(series->m_library->models);
    } catch (const std::exception &error) {
        return failure(path, error, QStringLiteral("is not a CIFTI-2 file CiftiLib can read"));
    }
    if (series->m_volumes < 2)
        return core::Error::inFile(path, QStringLiteral("holds a single volume; a run needs at least two"));
    return series;
}

// `out` must have room for count x volumes floats: with 200 volumes the third row read starts at
// entry 400. After a failure the rows before the bad one are already filled in.
core::Error DenseSeries::readRows(qint64 first, qint64 count, float *out) const
{
    // No lock here: rows are plain numbers and do not touch the library's name tables.
    try {
        for (qint64 g = 0; g < count; ++g)
            m_library->file.getRow(out + g * m_volumes, first + g);
    } catch (const std::exception &error) {
        return failure(m_path, error, QStringLiteral("its data cannot be read"));
    }
    return {};
}

core::Error DenseSeries::writeScalars(const QString &path, const std::vector<float> &values, const QString &name) const
{
    return writeScalarMap(path, m_library->models, values, name);
}

struct DenseScalars::Library
{
    // Only the models outlive open(), for writeLike(); the values are copied out and the file is
    // closed again.
    CiftiBrainModelsMap models;
};

DenseScalars::~DenseScalars() = default;

core::Result<std::unique_ptr<DenseScalars>> DenseScalars::open(const QString &path)
{
    if (core::Error damaged = checkXml(path); damaged.isSet())
        return damaged;
    std::unique_ptr<DenseScalars> scalars(new DenseScalars);
    scalars->m_library = std::make_unique<Library>();
    std::lock_guard<std::mutex> locked(libraryLock());
    try {
        ::cifti::CiftiFile file;
        file.openFile(pathName(path));
        const CiftiXML &xml = file.getCiftiXML();
        if (core::Error wrong = checkDimensions(path, xml, CiftiMappingType::SCALARS, QStringLiteral("a dense scalar file (dscalar)"));
            wrong.isSet())
            return wrong;
        scalars->m_library->models = xml.getBrainModelsMap(CiftiXML::ALONG_COLUMN);
        const qint64 rows = scalars->m_library->models.getLength();
        // The first dimension is the length of a row, here the number of maps.
        const std::vector<int64_t> &dims = file.getDimensions();
        const qint64 maps = dims.empty() ? 0 : dims[0];
        // Asked before anything is allocated. It counts the file's values and the one map kept:
        // 1000 grayordinates with 3 maps make 1000 x 4 x 4 = 16000 bytes.
        if (core::Error refused = core::inputs::checkMemory(path, rows * (maps + 1) * qint64(sizeof(float)), QStringLiteral("its map"));
            refused.isSet())
            return refused;
        scalars->m_values.resize(size_t(rows));
        // getRow() fills a whole row, so the buffer holds every map although only the first is
        // kept. At least one entry, so that row[0] exists.
        std::vector<float> row(size_t(std::max<qint64>(maps, 1)));
        for (qint64 g = 0; g < rows; ++g) {
            file.getRow(row.data(), g);
            scalars->m_values[size_t(g)] = row[0];
        }
    } catch (const std::exception &error) {
        return failure(path, error, QStringLiteral("is not a CIFTI-2 file CiftiLib can read"));
    }
    return scalars;
}

core::Error DenseScalars::writeLike(const QString &path, const std::vector<float> &values, const QString &name) const
{
    return writeScalarMap(path, m_library->models, values, name);
}

core::Result<DenseLabels> readDenseLabels(const QString &path)
{
    // As for the series, both checks run before the lock; the XML must pass before CiftiLib sees
    // it.
    if (core::Error refused = core::inputs::check(path, core::inputs::SurfaceFile); refused.isSet())
        return refused;
    if (core::Error damaged = checkXml(path); damaged.isSet())
        return damaged;
    DenseLabels labels;
    std::lock_guard<std::mutex> locked(libraryLock());
    try {
        ::cifti::CiftiFile file;
        file.openFile(pathName(path));
        const CiftiXML &xml = file.getCiftiXML();
        if (core::Error wrong = checkDimensions(path, xml, CiftiMappingType::LABELS, QStringLiteral("a dense label file (dlabel)"));
            wrong.isSet())
            return wrong;
        labels.layout = layoutOf(xml.getBrainModelsMap(CiftiXML::ALONG_COLUMN));
        // The table of map 0, to match the values, which are taken from the first column below.
        const ::cifti::LabelTable &table = xml.getLabelsMap(CiftiXML::ALONG_ROW).getMapLabelTable(0);
        // An ordered map, so the keys come out ascending. tableKeys and tableNames grow together:
        // entry i of one belongs to entry i of the other.
        std::map<int32_t, ::cifti::AString> names;
        table.getKeysAndNames(names);
        for (const auto &[key, name] : names) {
            const QString given = text(name).trimmed();
            // One key with a blank name refuses the whole file, so a result has a non-empty name
            // for each key of its table.
            if (given.isEmpty())
                return core::Error::inFile(path, QStringLiteral("the label table gives key %1 no name").arg(key));
            labels.tableKeys.append(key);
            labels.tableNames.append(given);
        }
        const qint64 rows = labels.layout.count();
        const std::vector<int64_t> &dims = file.getDimensions();
        const qint64 maps = dims.empty() ? 0 : dims[0];
        // The file's values as floats plus four bytes for each key that is kept.
        if (core::Error refused = core::inputs::checkMemory(path, rows * maps * qint64(sizeof(float)) + rows * 4,
                                                            QStringLiteral("its labels"));
            refused.isSet())
            return refused;
        labels.keys.resize(size_t(rows));
        std::vector<float> row(size_t(std::max<qint64>(maps, 1)));
        for (qint64 g = 0; g < rows; ++g) {
            file.getRow(row.data(), g);
            const float value = row[0];
            // Written as a negated equality so that NaN, which equals nothing, is refused too. 3.0
            // passes and 3.5 does not, its floor being 3. Infinity equals its own floor and is
            // caught by the size limit, which also keeps the conversion to 32 bits in range.
            if (!(std::floor(value) == value) || std::abs(value) > 2.1e9f)
                return core::Error::inFile(path, QStringLiteral("grayordinate %1 has the label %2, not a whole number")
                                                     .arg(g)
                                                     .arg(double(value)));
            labels.keys[size_t(g)] = qint32(value);
        }
    } catch (const std::exception &error) {
        return failure(path, error, QStringLiteral("is not a CIFTI-2 file CiftiLib can read"));
    }
    return labels;
}

// `rows` holds the grayordinates one after another, `volumes` values each, in layout order:
// layout.count() x volumes in all. The size is not checked here.
core::Error writeDenseSeries(const QString &path, const Grayordinates &layout, const std::vector<float> &rows,
                             qint64 volumes, double stepSeconds)
{
    std::unique_lock<std::mutex> building(libraryLock());
    CiftiXML xml;
    try {
        xml.setNumberOfDimensions(2);
        // The series starts at time 0; the step is stored in single precision.
        xml.setMap(CiftiXML::ALONG_ROW, ::cifti::CiftiSeriesMap(volumes, 0.0f, float(stepSeconds)));
        xml.setMap(CiftiXML::ALONG_COLUMN, brainModelsOf(layout));
    } catch (const std::exception &error) {
        return failure(path, error, QStringLiteral("cannot be written"));
    }
    // Released for writeThroughLibrary(), which takes the lock itself.
    building.unlock();
    return writeThroughLibrary(path, xml, [&](::cifti::CiftiFile &file) {
        // Grayordinate g starts at g x volumes: with 200 volumes, number 3 is read from entry 600.
        for (qint64 g = 0; g < layout.count(); ++g)
            file.setRow(&rows[size_t(g * volumes)], g);
    });
}

// Writes one map with one table, the form readDenseLabels() takes back. tableNames must be as long
// as tableKeys, and `keys` needs one entry per grayordinate of the layout.
core::Error writeDenseLabels(const QString &path, const DenseLabels &labels)
{
    std::unique_lock<std::mutex> building(libraryLock());
    CiftiXML xml;
    try {
        xml.setNumberOfDimensions(2);
        ::cifti::CiftiLabelsMap map;
        map.setLength(1);
        ::cifti::LabelTable table;
        for (int i = 0; i < labels.tableKeys.size(); ++i) {
            const ::cifti::Label label(labels.tableKeys.at(i), labels.tableNames.at(i).toStdString());
            table.addLabel(&label);
        }
        map.setMapLabelTable(0, table);
        map.setMapName(0, "labels");
        xml.setMap(CiftiXML::ALONG_ROW, map);
        xml.setMap(CiftiXML::ALONG_COLUMN, brainModelsOf(labels.layout));
    } catch (const std::exception &error) {
        return failure(path, error, QStringLiteral("cannot be written"));
    }
    // The XML is complete, and the write below needs the lock for itself.
    building.unlock();
    return writeThroughLibrary(path, xml, [&](::cifti::CiftiFile &file) {
        for (qint64 g = 0; g < labels.layout.count(); ++g) {
            // The rows are handed over as floats, which hold whole numbers exactly up to 16777216;
            // 16777217 would already be rounded to it.
            const float value = float(labels.keys[size_t(g)]);
            file.setRow(&value, g);
        }
    });
}

} // namespace core::surface::cifti

/*
 * Reads and writes GIFTI files for one hemisphere at a time: time series, maps and label files
 * both ways, meshes for writing only. Each reader gets its image from readImage, which vets the
 * XML and the claimed sizes before the library loads any data, then passes checkHemisphere and its
 * own intent checks, and lets toFloats turn the stored type into single precision. Each writer
 * fills an image from newImage and hands it to writeImage. What the threads share is the library's
 * global state; the helpers take its lock themselves, so a caller must not hold it when calling
 * them. Refusals come back as a core::Error that names the path.
 */
#include "core/surface/giftifiles.h"

#include "core/files/inputfile.h"
#include "core/files/savefile.h"

// gifticlib's header declares C functions without extern "C".
extern "C" {
#include <gifti/gifti_io.h>
}

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace core::surface::gifti {
namespace {

// gifticlib parses through global state: one file at a time in the process.
std::mutex &libraryLock()
{
    // A function-local static is built on first use, and the language makes that thread-safe. The
    // mutex is not recursive: calling readImage, newImage or writeImage from code that already
    // holds it would deadlock.
    static std::mutex lock;
    return lock;
}

// Lets a unique_ptr own a library image, so every early return frees it. gifti_free_image also
// releases the data, metadata and label table hanging from the image, with free(); whatever a
// writer attaches must therefore come from malloc, calloc or the library, not from new.
struct FreeImage
{
    void operator()(gifti_image *image) const { gifti_free_image(image); }
};
using Image = std::unique_ptr<gifti_image, FreeImage>;

QString intentName(int intent)
{
    const char *name = gifti_intent_to_string(intent);
    return name ? QString::fromLatin1(name) : QStringLiteral("intent %1").arg(intent);
}

// Gives an empty string both for a missing key and for a blank value, so callers need one test for
// "not stated". The text is copied into the QString and does not depend on the image staying
// alive.
QString metaValue(const nvpairs &meta, const char *key)
{
    const char *value = gifti_get_meta_value(&meta, key);
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

// gifticlib's parser dereferences null on malformed XML and on elements
// where the format has none: the file is read through Qt's XML reader first,
// streamed, and must be well-formed with the elements of the GIFTI DTD
// nested as it nests them.
core::Error checkXml(const QString &path)
{
    // Maps a parent element to the children it may hold; the null key stands for the top of the
    // document. An element without an entry here, such as Name, Label or Data, looks up an empty
    // list, so no element may nest inside it.
    static const QHash<QString, QStringList> children{
        {QString(), {QStringLiteral("GIFTI")}},
        {QStringLiteral("GIFTI"), {QStringLiteral("MetaData"), QStringLiteral("LabelTable"), QStringLiteral("DataArray")}},
        {QStringLiteral("MetaData"), {QStringLiteral("MD")}},
        {QStringLiteral("MD"), {QStringLiteral("Name"), QStringLiteral("Value")}},
        {QStringLiteral("LabelTable"), {QStringLiteral("Label")}},
        {QStringLiteral("DataArray"), {QStringLiteral("MetaData"), QStringLiteral("CoordinateSystemTransformMatrix"), QStringLiteral("Data")}},
        {QStringLiteral("CoordinateSystemTransformMatrix"), {QStringLiteral("DataSpace"), QStringLiteral("TransformedSpace"), QStringLiteral("MatrixData")}},
    };
    core::Result<std::unique_ptr<QFile>> opened = core::inputs::openStream(path, core::inputs::SurfaceFile);
    if (!opened)
        return opened.error();
    // The reader pulls from the stream in pieces, so a large file is not held in memory for this
    // check.
    QXmlStreamReader reader(opened.value().get());
    // The path of elements from the root to the current one. It grows and shrinks in step with
    // seen, so the last entry of each describes the same element.
    QStringList open;
    QVector<QStringList> seen; // per open element, the children met
    // atEnd() also turns true on a parse error, so malformed or cut-off XML leaves the loop here
    // and is reported by the hasError() test below.
    while (!reader.atEnd()) {
        // Only start and end tags matter; text, comments and the like fall through to the
        // continue. An empty <MD/> still yields both a start and an end, so it meets the pair
        // check too.
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            // The pair can be judged only at the closing tag, once all children have been met. For
            // <MD> with one <Name> and one <Value>, seen.last() is [Name, Value] and both counts
            // are 1; a second <Name> makes its count 2 and the file is refused.
            if (reader.isEndElement() && !open.isEmpty()) {
                // A metadata pair without its name or value leaves the library a null.
                if (open.last() == QLatin1String("MD")
                    && (seen.last().count(QStringLiteral("Name")) != 1 || seen.last().count(QStringLiteral("Value")) != 1))
                    return core::Error::inFile(path, QStringLiteral("line %1: a metadata entry <MD> needs one <Name> and "
                                                                    "one <Value>; it is not GIFTI as the format lays it out")
                                                         .arg(reader.lineNumber()));
                open.removeLast();
                seen.removeLast();
            }
            continue;
        }
        const QString name = reader.name().toString();
        // Recorded with the parent, so this has to come before the new element's own empty list is
        // pushed; afterwards seen.last() would be the element itself.
        if (!seen.isEmpty())
            seen.last().append(name);
        const QString parent = open.isEmpty() ? QString() : open.last();
        if (!children.value(parent).contains(name))
            return core::Error::inFile(path, QStringLiteral("line %1: the element <%2> %3; it is not GIFTI as the "
                                                            "format lays it out")
                                                 .arg(reader.lineNumber())
                                                 .arg(name, parent.isEmpty() ? QStringLiteral("stands at the top")
                                                                             : QStringLiteral("stands inside <%1>").arg(parent)));
        open.append(name);
        seen.append(QStringList());
    }
    if (reader.hasError())
        return core::Error::inFile(path, QStringLiteral("is not a GIFTI file: its XML is malformed at line %1 (%2)")
                                             .arg(reader.lineNumber())
                                             .arg(reader.errorString()));
    return {};
}

// The file read whole through the library, after the regular-file check and
// the memory budget, which a first reading of the XML alone sizes.
core::Result<Image> readImage(const QString &path, const char *kind)
{
    // Has to run before the library touches the file, since the library's parser is not protected
    // against the malformed input this refuses.
    if (core::Error refused = checkXml(path); refused.isSet())
        return refused;
    const QByteArray name = QFile::encodeName(path);
    // Held until the function returns, so the header reading and the full reading are not
    // interleaved with another thread's use of the library.
    std::lock_guard<std::mutex> locked(libraryLock());
    // Silences the library's own messages; failures are reported through the returned error
    // instead. The verbosity is global state too, hence set under the lock.
    gifti_set_verb(0);
    // The 0 asks for the structure without the data: dimensions, types and encodings become known
    // while the arrays stay unallocated, so a false size can be refused before memory is spent on
    // it.
    Image header(gifti_read_image(name.constData(), 0));
    if (!header)
        return core::Error::inFile(path, QStringLiteral("is not a GIFTI file the GIFTI library can read (its XML is "
                                                        "malformed or it is not GIFTI); a %1 was expected")
                                             .arg(QLatin1String(kind)));
    // What the arrays can hold at most: base64 keeps 3 bytes in 4 characters,
    // deflate makes at most 1032 of one byte, ASCII needs a character a value.
    const qint64 fileBytes = QFileInfo(path).size();
    qint64 bytes = 0;
    for (int i = 0; i < header->numDA; ++i) {
        const giiDataArray *array = header->darray[i];
        if (array->encoding == GIFTI_ENCODING_EXTBIN)
            return core::Error::inFile(path, QStringLiteral("keeps the data of array %1 in an external file; save it "
                                                            "with the data inside (base64)").arg(i));
        // The count of dimensions is tested first because dims has six slots; the loop then
        // indexes only within them. Zero or negative sizes are refused here, so the readers can
        // rely on every dimension being at least 1.
        bool positive = array->num_dim >= 1 && array->num_dim <= 6;
        for (int d = 0; positive && d < array->num_dim; ++d)
            positive = array->dims[d] > 0;
        if (!positive)
            return core::Error::inFile(path, QStringLiteral("data array %1 gives dimensions that are not sizes (%2 "
                                                            "dimensions, the first %3); its dimensions are damaged")
                                                 .arg(i).arg(array->num_dim).arg(array->dims[0]));
        const qint64 values = qint64(gifti_darray_nvals(array));
        const qint64 arrayBytes = values * qint64(array->nbyper);
        // The bound is generous, meant to catch absurd claims rather than to measure. For a file
        // of 1,000 bytes, compressed base64 allows 1,000 x 1032 x 3/4 = 774,000 bytes, or 193,500
        // float32 values; ASCII allows 1,000 values, which is 4,000 bytes of float32; other
        // encodings allow 1,000 bytes.
        const qint64 room = array->encoding == GIFTI_ENCODING_B64GZ ? fileBytes * 774
                            : array->encoding == GIFTI_ENCODING_ASCII ? fileBytes * qint64(array->nbyper)
                                                                      : fileBytes;
        if (values < 0 || arrayBytes > room)
            return core::Error::inFile(path, QStringLiteral("data array %1 claims %2 values, more than the file's %3 "
                                                            "bytes can hold; its dimensions are damaged")
                                                 .arg(i).arg(values).arg(fileBytes));
        bytes += arrayBytes;
    }
    // The library holds the data, and the reader its copy in single precision.
    if (core::Error refused = core::inputs::checkMemory(path, 2 * bytes, QStringLiteral("its %1 data arrays").arg(header->numDA));
        refused.isSet())
        return refused;
    // The second reading, now with data, comes only after the sizes and the memory budget have
    // passed. An image with no arrays is let through here, because each reader refuses it with a
    // message about its own kind of file.
    Image image(gifti_read_image(name.constData(), 1));
    if (!image || (image->numDA > 0 && !gifti_image_has_data(image.get())))
        return core::Error::inFile(path, QStringLiteral("its data cannot be read by the GIFTI library (the base64 or "
                                                        "compressed data is damaged or shorter than the arrays)"));
    return image;
}

// Converts element by element with a plain cast. T must be the type the array is really stored as,
// which toFloats picks from the datatype; out needs room for count floats. Values a float cannot
// hold exactly are rounded.
template <typename T>
void copyAs(const void *data, qint64 count, float *out)
{
    const T *values = static_cast<const T *>(data);
    for (qint64 i = 0; i < count; ++i)
        out[i] = float(values[i]);
}

// The array's values in single precision, in the order stored; false when
// it holds none or is of no number type.
bool toFloats(const giiDataArray &array, float *out)
{
    // The caller must have sized out for this many floats, the product of the dimensions. The
    // count the library recorded has to agree with it, or the loops below would read past the
    // stored data.
    const qint64 n = gifti_darray_nvals(&array);
    // The library leaves an array whose data it could not decode without any.
    if (!array.data || array.nvals != n)
        return false;
    // Only float32 can be copied byte for byte; the other types go through copyAs. Types not
    // listed, such as complex or RGB, return false and leave out untouched.
    switch (array.datatype) {
    case NIFTI_TYPE_FLOAT32: std::memcpy(out, array.data, size_t(n) * sizeof(float)); return true;
    case NIFTI_TYPE_FLOAT64: copyAs<double>(array.data, n, out); return true;
    case NIFTI_TYPE_INT32: copyAs<qint32>(array.data, n, out); return true;
    case NIFTI_TYPE_UINT32: copyAs<quint32>(array.data, n, out); return true;
    case NIFTI_TYPE_INT16: copyAs<qint16>(array.data, n, out); return true;
    case NIFTI_TYPE_UINT16: copyAs<quint16>(array.data, n, out); return true;
    case NIFTI_TYPE_INT8: copyAs<qint8>(array.data, n, out); return true;
    case NIFTI_TYPE_UINT8: copyAs<quint8>(array.data, n, out); return true;
    default: return false;
    }
}

bool valuesIntent(int intent)
{
    // What tools write for values per vertex: FreeSurfer and the field's
    // Python tools TIME_SERIES or NONE, Connectome Workbench NORMAL.
    return intent == NIFTI_INTENT_TIME_SERIES || intent == NIFTI_INTENT_NONE || intent == NIFTI_INTENT_NORMAL;
}

QString hemisphereWord(Hemisphere hemisphere)
{
    return hemisphere == Hemisphere::Left ? QStringLiteral("left") : QStringLiteral("right");
}

// The spelling GIFTI metadata uses for AnatomicalStructurePrimary. The writers store it and
// checkHemisphere compares with it, so files written here pass the check when read back for the
// same side.
const char *primaryStructure(Hemisphere hemisphere)
{
    return hemisphere == Hemisphere::Left ? "CortexLeft" : "CortexRight";
}

// The hemisphere the file states, where it states one, must be the one it
// is read as: a swapped pair would put each region on the wrong side.
core::Error checkHemisphere(const QString &path, const gifti_image &image, Hemisphere hemisphere)
{
    // The file-level metadata wins; the arrays are searched in order only while nothing has been
    // found, and the first one that states a structure decides.
    QString stated = metaValue(image.meta, "AnatomicalStructurePrimary");
    for (int i = 0; stated.isEmpty() && i < image.numDA; ++i)
        stated = metaValue(image.darray[i]->meta, "AnatomicalStructurePrimary");
    if (stated.isEmpty())
        return {};
    const Hemisphere other = hemisphere == Hemisphere::Left ? Hemisphere::Right : Hemisphere::Left;
    // Only the opposite cortex is refused. A file read as left fails on "CortexRight" in any
    // letter case, while no statement at all, or some other structure name, passes.
    if (stated.compare(QLatin1String(primaryStructure(other)), Qt::CaseInsensitive) == 0)
        return core::Error::inFile(path, QStringLiteral("is the %1 hemisphere (AnatomicalStructurePrimary %2) but is "
                                                        "given as the %3; give the left file first")
                                             .arg(hemisphereWord(other), stated, hemisphereWord(hemisphere)));
    return {};
}

// Writes through the library into a scratch folder, then whole into place.
core::Error writeImage(const QString &path, gifti_image *image)
{
    // The folder and its contents are removed when this goes out of scope, on the error returns as
    // well. The QFile below is declared later, so it is closed before the folder is deleted.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return core::Error::inFile(path, QStringLiteral("cannot be written: no temporary folder can be made"));
    const QString temporary = scratch.filePath(QStringLiteral("map.gii"));
    {
        // The inner block limits the lock to the library's write; reading the result back and
        // saving it need no library and do not hold up other threads.
        std::lock_guard<std::mutex> locked(libraryLock());
        gifti_set_verb(0);
        if (gifti_write_image(image, QFile::encodeName(temporary).constData(), 1) != 0)
            return core::Error::inFile(path, QStringLiteral("cannot be written: the GIFTI library refused the image"));
    }
    QFile written(temporary);
    if (!written.open(QIODevice::ReadOnly))
        return core::Error::inFile(path, QStringLiteral("cannot be written: the GIFTI library wrote nothing"));
    // The library never writes to the destination itself, so a failure inside it leaves whatever
    // stands at path as it was.
    return core::saveWholeFile(path, written.readAll());
}

// Makes an image of one-dimensional arrays that share intent, type and length, with their data
// already allocated (the last 1). The length must fit an int, as GIFTI's dimensions do. The lock
// is released on return, which lets writeImage take it again later; the result is null when the
// library fails, and each writer tests for that.
Image newImage(int arrays, int intent, int datatype, qint64 length)
{
    const int dims[1] = {int(length)};
    std::lock_guard<std::mutex> locked(libraryLock());
    gifti_set_verb(0);
    return Image(gifti_create_image(arrays, intent, datatype, 1, dims, 1));
}

} // namespace

// This underscore spelling differs from the one primaryStructure gives for
// AnatomicalStructurePrimary; the two are not interchangeable.
QString structureName(Hemisphere hemisphere)
{
    return hemisphere == Hemisphere::Left ? QStringLiteral("CORTEX_LEFT") : QStringLiteral("CORTEX_RIGHT");
}

core::Result<HemisphereSeries> readSeries(const QString &path, Hemisphere hemisphere)
{
    core::Result<Image> read = readImage(path, "time series (func.gii)");
    if (!read)
        return read.error();
    const gifti_image &image = *read.value();
    if (core::Error wrong = checkHemisphere(path, image, hemisphere); wrong.isSet())
        return wrong;
    if (image.numDA < 1)
        return core::Error::inFile(path, QStringLiteral("holds no data array; a time series has one per volume"));
    // Intents are checked for all arrays before any shape, so that a label file or a mesh is named
    // for what it is instead of failing on mismatched sizes.
    for (int i = 0; i < image.numDA; ++i) {
        const giiDataArray &array = *image.darray[i];
        if (!valuesIntent(array.intent))
            return core::Error::inFile(path, QStringLiteral("data array %1 has the intent %2, not a time series "
                                                            "(NIFTI_INTENT_TIME_SERIES, NONE or NORMAL)%3")
                                                 .arg(i)
                                                 .arg(intentName(array.intent))
                                                 .arg(array.intent == NIFTI_INTENT_LABEL
                                                          ? QStringLiteral("; a label.gii is an atlas")
                                                          : array.intent == NIFTI_INTENT_POINTSET
                                                                || array.intent == NIFTI_INTENT_TRIANGLE
                                                                ? QStringLiteral("; a surf.gii is a mesh")
                                                                : QString()));
    }
    HemisphereSeries series;
    const giiDataArray &first = *image.darray[0];
    // Two layouts are accepted: a single vertices x volumes array, or one array per volume. A lone
    // array of one dimension, or of N x 1, takes the second path, counts as one volume and is
    // refused below.
    const bool oneArray = image.numDA == 1 && first.num_dim == 2 && first.dims[1] > 1;
    if (oneArray) {
        series.vertices = first.dims[0];
        series.volumes = first.dims[1];
    } else {
        series.vertices = first.dims[0];
        series.volumes = image.numDA;
        for (int i = 0; i < image.numDA; ++i) {
            const giiDataArray &array = *image.darray[i];
            // A volume may be N or N x 1. Counting the values alone would not do: a 2 x 50 array
            // also holds 100 values, yet is not one value for each of 100 vertices.
            if (gifti_darray_nvals(&array) != series.vertices || (array.num_dim == 2 && array.dims[1] != 1)
                || array.num_dim > 2)
                return core::Error::inFile(path, QStringLiteral("data array %1 holds %2 values, data array 0 %3; each "
                                                                "volume needs one value per vertex")
                                                     .arg(i)
                                                     .arg(gifti_darray_nvals(&array))
                                                     .arg(series.vertices));
        }
    }
    if (series.volumes < 2)
        return core::Error::inFile(path, QStringLiteral("holds a single volume; a run needs at least two"));
    if (series.vertices < 1)
        return core::Error::inFile(path, QStringLiteral("holds no vertex"));

    // The result is laid out by vertex: all volumes of vertex 0, then those of vertex 1, so a
    // value sits at v * volumes + t. writeSeries expects the same order.
    series.values.resize(size_t(series.vertices * series.volumes));
    // Scratch space for one decoded array: the whole series in the single-array layout, otherwise
    // one volume, reused for each array in turn.
    std::vector<float> column(size_t(oneArray ? series.vertices * series.volumes : series.vertices));
    for (int i = 0; i < image.numDA; ++i) {
        const giiDataArray &array = *image.darray[i];
        if (!toFloats(array, column.data()))
            return core::Error::inFile(path, QStringLiteral("data array %1 holds no values the GIFTI library could "
                                                            "decode, or values of NIfTI data type %2, which is not a "
                                                            "number type")
                                                 .arg(i)
                                                 .arg(array.datatype));
        if (oneArray) {
            // With 3 vertices and 2 volumes, vertex 1 at volume 1 is element 1 * 2 + 1 = 3 of a
            // row-major array and element 1 * 3 + 1 = 4 of a column-major one. Any order not
            // marked column-major is read as row-major.
            const bool rowMajor = array.ind_ord != GIFTI_IND_ORD_COL_MAJOR;
            for (qint64 v = 0; v < series.vertices; ++v)
                for (qint64 t = 0; t < series.volumes; ++t)
                    series.values[size_t(v * series.volumes + t)] =
                        column[size_t(rowMajor ? v * series.volumes + t : t * series.vertices + v)];
        } else {
            for (qint64 v = 0; v < series.vertices; ++v)
                series.values[size_t(v * series.volumes + i)] = column[size_t(v)];
        }
    }
    bool stated = false;
    // Only the first array's metadata is consulted. A missing, unreadable, non-finite, zero or
    // negative step becomes 0, which stands for "not stated"; writeSeries in turn writes no
    // TimeStep for 0.
    const double step = metaValue(first.meta, "TimeStep").toDouble(&stated);
    series.timeStepMs = stated && std::isfinite(step) && step > 0 ? step : 0;
    return series;
}

core::Result<std::vector<float>> readMap(const QString &path, Hemisphere hemisphere)
{
    core::Result<Image> read = readImage(path, "map (func.gii)");
    if (!read)
        return read.error();
    const gifti_image &image = *read.value();
    if (core::Error wrong = checkHemisphere(path, image, hemisphere); wrong.isSet())
        return wrong;
    // The count is tested first, so darray[0] is looked at only when it exists; the message guards
    // the same access. The map's length is whatever the array holds: it is not compared with any
    // mesh here.
    if (image.numDA != 1 || !valuesIntent(image.darray[0]->intent))
        return core::Error::inFile(path, QStringLiteral("holds %1 data arrays (intent %2); a map holds one of values")
                                             .arg(image.numDA)
                                             .arg(image.numDA > 0 ? intentName(image.darray[0]->intent) : QStringLiteral("none")));
    std::vector<float> values(static_cast<size_t>(gifti_darray_nvals(image.darray[0])));
    if (!toFloats(*image.darray[0], values.data()))
        return core::Error::inFile(path, QStringLiteral("its data array holds no values the GIFTI library could decode"));
    return values;
}

core::Result<HemisphereLabels> readLabels(const QString &path, Hemisphere hemisphere)
{
    core::Result<Image> read = readImage(path, "label file (label.gii)");
    if (!read)
        return read.error();
    const gifti_image &image = *read.value();
    if (core::Error wrong = checkHemisphere(path, image, hemisphere); wrong.isSet())
        return wrong;
    if (image.numDA < 1)
        return core::Error::inFile(path, QStringLiteral("holds no data array; a label file has one of labels"));
    // Only the first data array is read; further ones are ignored.
    const giiDataArray &array = *image.darray[0];
    if (array.intent != NIFTI_INTENT_LABEL)
        return core::Error::inFile(path, QStringLiteral("its data array has the intent %1; a label file's is "
                                                        "NIFTI_INTENT_LABEL")
                                             .arg(intentName(array.intent)));
    if (image.labeltable.length <= 0)
        return core::Error::inFile(path, QStringLiteral("has no label table; the regions' names come from it"));
    HemisphereLabels labels;
    for (int i = 0; i < image.labeltable.length; ++i) {
        const char *given = image.labeltable.label ? image.labeltable.label[i] : nullptr;
        // A missing name and one of blanks alone both end up empty and are refused, since the name
        // is what identifies a region.
        const QString name = given ? QString::fromUtf8(given).trimmed() : QString();
        const qint32 key = image.labeltable.key[i];
        if (name.isEmpty())
            return core::Error::inFile(path, QStringLiteral("the label table gives key %1 no name").arg(key));
        // A key listed twice would make a vertex's region ambiguous, so it is refused even when
        // both names agree. The table keeps the file's order.
        for (const Label &earlier : qAsConst(labels.table)) {
            if (earlier.key == key)
                return core::Error::inFile(path, QStringLiteral("the label table lists key %1 twice (%2 and %3)")
                                                     .arg(key)
                                                     .arg(earlier.name, name));
        }
        labels.table.append({key, name});
    }
    const qint64 n = gifti_darray_nvals(&array);
    // Labels take the same route through single precision as other values, so files that store
    // them as any supported number type are accepted and then checked for being whole.
    std::vector<float> values(static_cast<size_t>(n));
    if (!toFloats(array, values.data()))
        return core::Error::inFile(path, QStringLiteral("its labels are none the GIFTI library could decode, or of "
                                                        "NIfTI data type %1, not whole numbers")
                                             .arg(array.datatype));
    labels.keys.resize(size_t(n));
    for (qint64 v = 0; v < n; ++v) {
        const float value = values[size_t(v)];
        // Written as a negated equality so that NaN, which equals nothing, is refused; 3.5 fails
        // because its floor is 3. Infinity equals its own floor but fails the size limit, which
        // lies below the qint32 maximum of 2,147,483,647 and so keeps the cast below defined.
        // Negative whole numbers pass, and keys the table does not list are not refused.
        if (!(std::floor(value) == value) || std::abs(value) > 2.1e9f)
            return core::Error::inFile(path, QStringLiteral("vertex %1 has the label %2, not a whole number")
                                                 .arg(v)
                                                 .arg(double(value)));
        labels.keys[size_t(v)] = qint32(value);
    }
    return labels;
}

core::Error writeMap(const QString &path, Hemisphere hemisphere, const float *values, qint64 vertices,
                     const QString &name)
{
    Image image = newImage(1, NIFTI_INTENT_NONE, NIFTI_TYPE_FLOAT32, vertices);
    if (!image)
        return core::Error::inFile(path, QStringLiteral("cannot be written: the GIFTI library made no image"));
    giiDataArray *array = image->darray[0];
    // values must point to at least this many floats. The image was created as float32 with this
    // length, so its buffer matches byte for byte.
    std::memcpy(array->data, values, size_t(vertices) * sizeof(float));
    // Chooses compressed base64 inside the file, not an external data file, which readImage would
    // refuse. It takes effect when writeImage runs.
    array->encoding = GIFTI_ENCODING_B64GZ;
    gifti_add_to_meta(&image->meta, "AnatomicalStructurePrimary", primaryStructure(hemisphere), 1);
    gifti_add_to_meta(&array->meta, "Name", name.toUtf8().constData(), 1);
    return writeImage(path, image.get());
}

core::Error writeSeries(const QString &path, Hemisphere hemisphere, const HemisphereSeries &series)
{
    // One array per volume, the second of the layouts readSeries accepts. A series of at least two
    // volumes can therefore be read back.
    Image image = newImage(int(series.volumes), NIFTI_INTENT_TIME_SERIES, NIFTI_TYPE_FLOAT32, series.vertices);
    if (!image)
        return core::Error::inFile(path, QStringLiteral("cannot be written: the GIFTI library made no image"));
    gifti_add_to_meta(&image->meta, "AnatomicalStructurePrimary", primaryStructure(hemisphere), 1);
    // Formatted once with up to 10 significant digits and a decimal point whatever the locale; a
    // step of 720 is stored as "720".
    const QByteArray step = QByteArray::number(series.timeStepMs, 'g', 10);
    for (qint64 t = 0; t < series.volumes; ++t) {
        giiDataArray *array = image->darray[t];
        array->encoding = GIFTI_ENCODING_B64GZ;
        float *out = static_cast<float *>(array->data);
        // Gathers one volume out of the vertex-by-vertex layout by stepping over volumes values at
        // a time. series.values must hold vertices * volumes entries.
        for (qint64 v = 0; v < series.vertices; ++v)
            out[v] = series.values[size_t(v * series.volumes + t)];
        if (series.timeStepMs > 0)
            gifti_add_to_meta(&array->meta, "TimeStep", step.constData(), 1);
    }
    return writeImage(path, image.get());
}

core::Error writeMesh(const QString &path, Hemisphere hemisphere, const std::vector<float> &points,
                      const std::vector<qint32> &triangles)
{
    // The library gives both arrays one shared shape and type, which suits neither rows of three
    // nor the integer triangles; the steps below reshape them before any data goes in.
    Image image = newImage(2, NIFTI_INTENT_POINTSET, NIFTI_TYPE_FLOAT32, qint64(points.size() / 3));
    if (!image)
        return core::Error::inFile(path, QStringLiteral("cannot be written: the GIFTI library made no image"));
    gifti_add_to_meta(&image->meta, "AnatomicalStructurePrimary", primaryStructure(hemisphere), 1);
    giiDataArray *pointArray = image->darray[0];
    giiDataArray *triangleArray = image->darray[1];
    // Both arrays are rows of three, which the library allocates anew.
    for (giiDataArray *array : {pointArray, triangleArray}) {
        // The buffer made for the one-dimensional shape is too small for three values a row. It is
        // released with free() because the library allocated it with the C allocator.
        free(array->data);
        array->num_dim = 2;
        array->dims[1] = 3;
        array->ind_ord = GIFTI_IND_ORD_ROW_MAJOR;
        array->encoding = GIFTI_ENCODING_B64GZ;
    }
    pointArray->dims[0] = int(points.size() / 3);
    triangleArray->intent = NIFTI_INTENT_TRIANGLE;
    triangleArray->datatype = NIFTI_TYPE_INT32;
    triangleArray->dims[0] = int(triangles.size() / 3);
    // Runs after the dimensions are final, since the count comes from them: 12 coordinates give 4
    // x 3, so nvals is 12. The element size of 4 serves both float and qint32. calloc matches the
    // free() that gifti_free_image uses later.
    for (giiDataArray *array : {pointArray, triangleArray}) {
        array->nvals = gifti_darray_nvals(array);
        array->data = calloc(size_t(array->nvals), 4);
    }
    // Both lengths must be multiples of three. The buffers hold rows of three rounded down, while
    // the copies take every element given.
    std::memcpy(pointArray->data, points.data(), points.size() * sizeof(float));
    std::memcpy(triangleArray->data, triangles.data(), triangles.size() * sizeof(qint32));
    return writeImage(path, image.get());
}

core::Error writeLabels(const QString &path, Hemisphere hemisphere, const HemisphereLabels &labels)
{
    Image image = newImage(1, NIFTI_INTENT_LABEL, NIFTI_TYPE_INT32, qint64(labels.keys.size()));
    if (!image)
        return core::Error::inFile(path, QStringLiteral("cannot be written: the GIFTI library made no image"));
    giiDataArray *array = image->darray[0];
    array->encoding = GIFTI_ENCODING_B64GZ;
    // The keys are copied as they are, being 32-bit integers like the array's type.
    std::memcpy(array->data, labels.keys.data(), labels.keys.size() * sizeof(qint32));
    gifti_add_to_meta(&image->meta, "AnatomicalStructurePrimary", primaryStructure(hemisphere), 1);
    giiLabelTable &table = image->labeltable;
    table.length = labels.table.size();
    // The table belongs to the image from here on and is released with it, so its arrays and
    // strings come from the C allocator.
    table.key = static_cast<int *>(calloc(size_t(table.length), sizeof(int)));
    table.label = static_cast<char **>(calloc(size_t(table.length), sizeof(char *)));
    for (int i = 0; i < table.length; ++i) {
        table.key[i] = labels.table.at(i).key;
        // The UTF-8 bytes are a temporary that ends with this statement, so the table needs its
        // own copy of each name.
        table.label[i] = gifti_strdup(labels.table.at(i).name.toUtf8().constData());
    }
    return writeImage(path, image.get());
}

} // namespace core::surface::gifti

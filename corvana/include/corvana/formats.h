#pragma once

#include "core/base/error.h"
#include "corvana/export.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <vector>

// The host's file formats, read strictly (docs/host-formats.md). Every reader
// takes the file's bytes, so that it can be driven by a fuzzer as well as by
// the host. On failure it returns false, leaves its output untouched and sets
// *error to the file, the byte offset or line, and the fault (its toString()
// is the line the host logs).

namespace corvana {

constexpr int MaxVolumeDimension = 1024;
constexpr int MaxVtcVolumes = 100000;
constexpr int MaxVtcResolution = 8;

struct VmrVolume
{
    int dimX = 0;
    int dimY = 0;
    int dimZ = 0;
    QByteArray intensities; // empty for a header-only volume; x fastest, then y, then z
};

enum class VtcDataType { Int16 = 1, Float32 = 2 };

struct VtcData
{
    VtcDataType dataType = VtcDataType::Int16;
    int volumes = 1;
    int resolution = 1;
    // The box in VMR voxels: first and end along x, y and z.
    int xFirst = 0, xEnd = 1, yFirst = 0, yEnd = 1, zFirst = 0, zEnd = 1;
    float repetitionTime = 2000.0f;
    QString linkedProtocol; // as stored in the file; empty when none
    // Time fastest, then x, then y, then z. The readers fill the one that
    // matches the data type and leave the other empty, so that a run is held
    // once, as stored. The writers take either (floats are rounded and
    // clamped for an int16 file).
    std::vector<float> values;
    std::vector<qint16> intValues;

    // Value i of whichever vector is filled.
    float value(size_t i) const { return values.empty() ? float(intValues[i]) : values[i]; }

    int sizeX() const { return resolution > 0 ? (xEnd - xFirst) / resolution : 0; }
    int sizeY() const { return resolution > 0 ? (yEnd - yFirst) / resolution : 0; }
    int sizeZ() const { return resolution > 0 ? (zEnd - zFirst) / resolution : 0; }
    qint64 valueCount() const { return qint64(volumes) * sizeX() * sizeY() * sizeZ(); }
};

struct Colour
{
    bool set = false;
    int red = 0, green = 0, blue = 0;
};

// Reference space codes of a region set.
enum class VoiSpace { Native = 1, Acpc = 2, Tal = 3 };

struct VoiRegion
{
    QString name;
    Colour colour;
    std::vector<std::array<int, 3>> voxels; // c0 c1 c2
};

struct VoiSet
{
    VoiSpace space = VoiSpace::Tal;
    std::array<float, 3> voxelSize{{1.0f, 1.0f, 1.0f}};
    QVector<VoiRegion> regions;
};

// Time-resolution codes of a protocol.
enum class TimeUnit { Volumes = 1, Milliseconds = 2 };

struct ProtocolCondition
{
    QString name;
    Colour colour;
    // First and last of each interval, inclusive, in file order.
    std::vector<int> starts;
    std::vector<int> ends;
};

struct ProtocolData
{
    QString experiment;
    TimeUnit timeUnit = TimeUnit::Volumes;
    QVector<ProtocolCondition> conditions;
};

CORVANA_READERS_EXPORT bool readVmr(const QByteArray &bytes, const QString &fileName, VmrVolume &out,
                                    core::Error *error = nullptr);
CORVANA_READERS_EXPORT bool readVtc(const QByteArray &bytes, const QString &fileName, VtcData &out,
                                    core::Error *error = nullptr);
CORVANA_READERS_EXPORT bool readVoi(const QByteArray &bytes, const QString &fileName, VoiSet &out,
                                    core::Error *error = nullptr);
CORVANA_READERS_EXPORT bool readPrt(const QByteArray &bytes, const QString &fileName, ProtocolData &out,
                                    core::Error *error = nullptr);

// Sees every byte of a file once, in order, as it is read (a digest of the
// file taken while reading it).
using ByteObserver = std::function<void(const char *data, qint64 size)>;

// The same readers on a file. They open only regular files (a FIFO or a device
// is refused at once), check the size the header declares against the file's
// size before reading on, and read the values straight into `out`. Errors name
// the file by `path` as given.
CORVANA_READERS_EXPORT bool readVmrFile(const QString &path, VmrVolume &out, core::Error *error = nullptr,
                                        const ByteObserver &observe = {});
CORVANA_READERS_EXPORT bool readVtcFile(const QString &path, VtcData &out, core::Error *error = nullptr,
                                        const ByteObserver &observe = {});
CORVANA_READERS_EXPORT bool readVoiFile(const QString &path, VoiSet &out, core::Error *error = nullptr,
                                        const ByteObserver &observe = {});
CORVANA_READERS_EXPORT bool readPrtFile(const QString &path, ProtocolData &out, core::Error *error = nullptr,
                                        const ByteObserver &observe = {});

// The encodings the readers accept; the writers of writers.h use them.
CORVANA_READERS_EXPORT QByteArray vmrBytes(int dimX, int dimY, int dimZ,
                                           const QByteArray &intensities = QByteArray());
CORVANA_READERS_EXPORT QByteArray vtcBytes(const VtcData &vtc); // int16 values rounded and clamped
CORVANA_READERS_EXPORT QByteArray voiText(const VoiSet &set);
CORVANA_READERS_EXPORT QByteArray prtText(const ProtocolData &protocol);

} // namespace corvana

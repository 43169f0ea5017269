// One of the host's file readers on arbitrary bytes. A reader must either
// accept the bytes and produce a consistent value, or refuse them with a message.

#include <corvana/formats.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace corvana;

void check(bool ok) { if (!ok) std::abort(); }

[[maybe_unused]] void consistent(const VmrVolume &v)
{
    check(v.intensities.isEmpty() || qint64(v.intensities.size()) == qint64(v.dimX) * v.dimY * v.dimZ);
}

[[maybe_unused]] void consistent(const VtcData &v)
{
    check(v.resolution > 0 && v.volumes > 0);
    // The values are held once, in the file's own type.
    const bool integers = v.dataType == VtcDataType::Int16;
    check(qint64(integers ? v.intValues.size() : v.values.size()) == v.valueCount());
    check(integers ? v.values.empty() : v.intValues.empty());
}

[[maybe_unused]] void consistent(const VoiSet &) {}
[[maybe_unused]] void consistent(const ProtocolData &p)
{
    for (const ProtocolCondition &c : p.conditions)
        check(c.starts.size() == c.ends.size());
}

template<typename Value>
void run(bool (*reader)(const QByteArray &, const QString &, Value &, core::Error *), const QByteArray &bytes)
{
    Value value;
    core::Error error;
    if (reader(bytes, QStringLiteral("fuzz.input"), value, &error))
        consistent(value);
    else
        check(error.isSet());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    run(&corvana::FUZZ_READER, bytes);
    return 0;
}

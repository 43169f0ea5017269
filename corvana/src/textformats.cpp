// The two text formats: regions of interest (.voi) and protocols (.prt).
// One "key: value" a line; blank lines and lines starting with '#' are skipped.

#include "corvana/formats.h"
#include "readutil.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace corvana {
namespace {

// The same ASCII characters that QString::trimmed() removes, so the byte path in
// TextReader::trim() and its QString path agree. Unlike std::isspace(), the result does not depend
// on the locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A significant line, trimmed, as UTF-8 bytes (valid until the next line is
// read). The bulk of a file, its voxel and interval lines, is parsed from the
// bytes; only key lines become a QString.
struct Line
{
    // Counted from 1 over the physical lines, skipped ones included, so it matches what a text
    // editor shows.
    int number = 0;
    // Points into the file's bytes for an ASCII line and into the reader's scratch buffer
    // otherwise. It is not zero-terminated; use it together with size.
    const char *data = nullptr;
    int size = 0;

    QString text() const { return QString::fromUtf8(data, size); }
};

// Walks the significant lines of a text file and composes the error lines.
class TextReader
{
public:
    // Keeps references to bytes and fileName, so both must outlive the reader. A null error is
    // allowed; faults then show only in the return values and failed().
    TextReader(const QByteArray &bytes, const QString &fileName, core::Error *error)
        : bytes(bytes), fileName(fileName), error(error)
    {
        // A leading UTF-8 byte order mark is stepped over, so the first line starts at byte 3.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            position = 3;
    }

    // The next significant line; false at the end of the file or on a fault
    // (then failed() is true).
    bool next(Line &line)
    {
        const char *base = bytes.constData();
        const int total = bytes.size();
        while (position < total) {
            const char *start = base + position;
            // A last line without a newline runs to the end of the bytes. For "a\r\nb" the first
            // pass finds the newline at 2, drops the '\r' and leaves "a"; the second finds none
            // and takes "b".
            const void *newline = std::memchr(start, '\n', size_t(total - position));
            const int end = newline ? int(static_cast<const char *>(newline) - base) : total;
            int length = end - position;
            if (length > 0 && start[length - 1] == '\r')
                --length;
            // Advanced before the line is judged, so a skipped line is not met again. After an
            // unterminated last line it is total + 1, which the loop condition handles.
            position = end + 1;
            ++lineNumber;
            if (!trim(start, length, line))
                return false;
            // Tested on the trimmed line, so an indented '#' starts a comment too, and a line
            // holding only blanks counts as empty.
            if (line.size == 0 || line.data[0] == '#')
                continue;
            line.number = lineNumber;
            return true;
        }
        return false;
    }

    bool failed() const { return hasFailed; }

    // Records only the first fault; later calls leave the stored error alone. It returns false in
    // each case, so a parser can report and leave in one statement.
    bool fail(int number, const QString &what)
    {
        if (!hasFailed && error)
            *error = core::Error::atLine(fileName, number, what);
        hasFailed = true;
        return false;
    }

    bool failAtEnd(const QString &expected)
    {
        if (failed())
            return false;
        return fail(lineNumber + 1, QStringLiteral("the file ends; expected %1").arg(expected));
    }

    // The next line must be "key: value".
    bool expectKey(const QString &key, const QString &shape, QString &value, Line &line)
    {
        if (!next(line))
            return failAtEnd(quoted(key + QStringLiteral(": ") + shape));
        // Needs the text as a QString, which is affordable here because key lines are few compared
        // with voxel and interval lines.
        if (!splitKey(line.text(), key, value))
            return fail(line.number, QStringLiteral("expected %1, found %2")
                                         .arg(quoted(key + QStringLiteral(": ") + shape), quoted(line.text())));
        return true;
    }

    // Splits at the first colon, so a value may contain more of them: "region: V1: left" gives the
    // key "region" and the value "V1: left". Blanks around the key are ignored, but case counts.
    // On a mismatch value is left unchanged, which lets a caller try another key on the same text.
    static bool splitKey(const QString &text, const QString &key, QString &value)
    {
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0 || text.left(colon).trimmed() != key)
            return false;
        value = text.mid(colon + 1).trimmed();
        return true;
    }

    static QString quoted(const QString &text)
    {
        // Keeps an error message short when the offending line is very long: 60 characters are
        // shown, then "...".
        const int limit = 60;
        QString shown = text.size() > limit ? text.left(limit) + QStringLiteral("...") : text;
        return QLatin1Char('"') + shown + QLatin1Char('"');
    }

private:
    // Checks the line's encoding and trims it as QString::trimmed() would.
    bool trim(const char *start, int length, Line &line)
    {
        if (util::isAscii(start, length)) {
            // isAscii() accepts zero bytes while isCleanUtf8() refuses them, so they are looked
            // for here to give both kinds of line the same rule.
            if (std::memchr(start, 0, size_t(length)))
                return fail(lineNumber, QStringLiteral("not valid UTF-8 text"));
            while (length > 0 && isBlank(*start)) {
                ++start;
                --length;
            }
            while (length > 0 && isBlank(start[length - 1]))
                --length;
            // Points into the original bytes without copying, which keeps the numeric lines free
            // of allocations.
            line.data = start;
            line.size = length;
            return true;
        }
        if (!util::isCleanUtf8(start, length))
            return fail(lineNumber, QStringLiteral("not valid UTF-8 text"));
        // Beyond ASCII, Unicode blanks are trimmed too.
        scratch = QString::fromUtf8(start, length).trimmed().toUtf8();
        // Stays valid only until the next line beyond ASCII replaces scratch, hence the rule that
        // a Line must be used before the following next().
        line.data = scratch.constData();
        line.size = scratch.size();
        return true;
    }

    const QByteArray &bytes;
    const QString &fileName;
    core::Error *error;
    // Owns the trimmed text of the last line that was not pure ASCII; Line::data may point into
    // it.
    QByteArray scratch;
    // Byte offset at which the next unread line starts.
    int position = 0;
    int lineNumber = 0;
    bool hasFailed = false;
};

// A whole number of at most ten digits with an optional sign, in int range.
// By hand: this runs for every voxel of a region file.
bool parseInt(const char *data, int size, int &value)
{
    int i = 0;
    bool negative = false;
    if (i < size && (data[i] == '+' || data[i] == '-')) {
        negative = data[i] == '-';
        ++i;
    }
    // Leading zeros count towards the limit, so "00000000001" with its eleven digits is refused.
    // The limit also keeps the sum below far inside qint64: the largest is 9999999999.
    const int digits = size - i;
    if (digits < 1 || digits > 10)
        return false;
    qint64 v = 0;
    for (; i < size; ++i) {
        // A character below '0' wraps around to a huge unsigned number, so the single test d > 9
        // catches both sides: '/' gives 4294967295 and ':' gives 10.
        const unsigned d = unsigned(static_cast<unsigned char>(data[i])) - unsigned('0');
        if (d > 9)
            return false;
        v = v * 10 + d;
    }
    // Negated before the range test so that "-2147483648" passes, while "2147483648" is refused.
    // The caller's value is written only on success.
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

// Digits of other scripts become multi-byte sequences in UTF-8 and are refused by the byte
// version.
bool parseInt(const QString &token, int &value)
{
    const QByteArray bytes = token.toUtf8();
    return parseInt(bytes.constData(), bytes.size(), value);
}

// [+-]?(digits[.digits] | .digits), finite and within float range.
bool parseFloat(const QString &token, float &value)
{
    int i = 0;
    const int size = token.size();
    if (i < size && (token.at(i) == QLatin1Char('+') || token.at(i) == QLatin1Char('-')))
        ++i;
    const auto digit = [&](int k) { return k < size && token.at(k) >= QLatin1Char('0') && token.at(k) <= QLatin1Char('9'); };
    int whole = 0;
    while (digit(i + whole))
        ++whole;
    i += whole;
    int fraction = 0;
    if (i < size && token.at(i) == QLatin1Char('.')) {
        ++i;
        while (digit(i + fraction))
            ++fraction;
        i += fraction;
    }
    if (i != size || (whole == 0 && fraction == 0))
        return false;
    bool ok = false;
    const double v = token.toDouble(&ok);
    // The limit is tested while the value is still a double, before the conversion to float could
    // overflow.
    if (!ok || !std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
        return false;
    value = float(v);
    return true;
}

// Exactly `count` integers separated by blanks.
bool parseInts(const char *data, int size, int count, int *values)
{
    // Each round skips blanks, takes one token and parses it. With count 3, "12 -4 7" fills the
    // three values, "12 -4" fails because the third token is empty, and "12 -4 7 1" fails at the
    // end because i stops at the "1". After a failure some of the values may already have been
    // written.
    int i = 0;
    for (int n = 0; n < count; ++n) {
        while (i < size && isBlank(data[i]))
            ++i;
        const int start = i;
        while (i < size && !isBlank(data[i]))
            ++i;
        if (i == start || !parseInt(data + start, i - start, values[n]))
            return false;
    }
    // Only blanks may follow the last number.
    while (i < size && isBlank(data[i]))
        ++i;
    return i == size;
}

bool parseInts(const QString &text, int count, int *values)
{
    const QByteArray bytes = text.toUtf8();
    return parseInts(bytes.constData(), bytes.size(), count, values);
}

// Reads one whole "key: N" line. Zero is allowed and simply leaves the caller's loop without a
// pass. On failure count may hold the refused negative number, so callers must not use it.
bool parseCount(TextReader &reader, const QString &key, int &count)
{
    QString value;
    Line line;
    if (!reader.expectKey(key, QStringLiteral("N"), value, line))
        return false;
    if (!parseInt(value, count) || count < 0)
        return reader.fail(line.number, QStringLiteral("%1 must be a whole number of 0 or more, found %2")
                                            .arg(TextReader::quoted(key), TextReader::quoted(value)));
    return true;
}

bool parseName(TextReader &reader, const QString &key, QString &name)
{
    Line line;
    if (!reader.expectKey(key, QStringLiteral("NAME"), name, line))
        return false;
    // A line such as "region:" passes expectKey() with an empty value, so emptiness is tested
    // separately.
    if (name.isEmpty())
        return reader.fail(line.number, QStringLiteral("the %1 has no name").arg(key));
    return true;
}

// An optional "colour: r g b" line, then the line with `countKey`.
bool parseColourAndCount(TextReader &reader, const QString &countKey, Colour &colour, int &count)
{
    Line line;
    // Only one line can be taken before the choice is made, since the reader cannot step back. If
    // it turns out to be the colour, parseCount() reads the line after it; if not, this same line
    // has to be the count and is parsed below.
    if (!reader.next(line))
        return reader.failAtEnd(TextReader::quoted(countKey + QStringLiteral(": N")));
    QString value;
    const QString text = line.text();
    if (TextReader::splitKey(text, QStringLiteral("colour"), value)) {
        int rgb[3];
        if (!parseInts(value, 3, rgb) || rgb[0] < 0 || rgb[0] > 255 || rgb[1] < 0 || rgb[1] > 255
            || rgb[2] < 0 || rgb[2] > 255)
            return reader.fail(line.number, QStringLiteral("a colour is three whole numbers from 0 to 255, found %1")
                                                .arg(TextReader::quoted(value)));
        // Marks the colour as given in the file; without a colour line the structure stays as the
        // caller passed it in. The writers test this flag to decide whether to write the line.
        colour.set = true;
        colour.red = rgb[0];
        colour.green = rgb[1];
        colour.blue = rgb[2];
        return parseCount(reader, countKey, count);
    }
    if (!TextReader::splitKey(text, countKey, value))
        return reader.fail(line.number, QStringLiteral("expected %1 or %2, found %3")
                                            .arg(TextReader::quoted(QStringLiteral("colour: R G B")),
                                                 TextReader::quoted(countKey + QStringLiteral(": N")),
                                                 TextReader::quoted(text)));
    if (!parseInt(value, count) || count < 0)
        return reader.fail(line.number, QStringLiteral("%1 must be a whole number of 0 or more, found %2")
                                            .arg(TextReader::quoted(countKey), TextReader::quoted(value)));
    return true;
}

// The whole value has to match, including the number at its end, so a file with "corvana-regions
// 2" is refused before anything else in it is interpreted.
bool expectFormat(TextReader &reader, const QString &format)
{
    QString value;
    Line line;
    if (!reader.expectKey(QStringLiteral("format"), format, value, line))
        return false;
    if (value != format)
        return reader.fail(line.number, QStringLiteral("format %1, expected %2")
                                            .arg(TextReader::quoted(value), TextReader::quoted(format)));
    return true;
}

// Blank lines and comments may still follow the last item. Since next() also returns false for a
// line with bad encoding, failed() decides whether the end was really reached.
bool expectEnd(TextReader &reader, const QString &what)
{
    Line line;
    if (reader.next(line))
        return reader.fail(line.number, QStringLiteral("unexpected line after the last %1: %2")
                                            .arg(what, TextReader::quoted(line.text())));
    return !reader.failed();
}

// Writes the line that parseColourAndCount() accepts, with its newline.
QString colourLine(const Colour &c)
{
    return QStringLiteral("colour: %1 %2 %3\n").arg(c.red).arg(c.green).arg(c.blue);
}

} // namespace

// Parses strictly in file order: format, space, voxel size, region count, then each region with
// its name, optional colour, voxel count and voxels. The result is built in a local set, so out
// changes only when the whole file was accepted.
bool readVoi(const QByteArray &bytes, const QString &fileName, VoiSet &out, core::Error *error)
{
    TextReader reader(bytes, fileName, error);
    if (!expectFormat(reader, QStringLiteral("corvana-regions 1")))
        return false;

    VoiSet set;
    QString value;
    Line line;
    if (!reader.expectKey(QStringLiteral("space"), QStringLiteral("native, acpc or tal"), value, line))
        return false;
    // The match is exact and case counts: "ACPC" is refused.
    if (value == QLatin1String("native"))
        set.space = VoiSpace::Native;
    else if (value == QLatin1String("acpc"))
        set.space = VoiSpace::Acpc;
    else if (value == QLatin1String("tal"))
        set.space = VoiSpace::Tal;
    else
        return reader.fail(line.number, QStringLiteral("space %1, expected native, acpc or tal").arg(TextReader::quoted(value)));

    if (!reader.expectKey(QStringLiteral("voxel size"), QStringLiteral("X Y Z"), value, line))
        return false;
    // Static, so the pattern is compiled once and not for each file.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList sizes = value.split(blanks, Qt::SkipEmptyParts);
    bool sizesOk = sizes.size() == 3;
    // sizesOk in the loop condition stops at the first bad number. The sign is tested after the
    // conversion to float, so a number so small that it becomes 0 there is refused as well.
    for (int i = 0; sizesOk && i < 3; ++i)
        sizesOk = parseFloat(sizes.at(i), set.voxelSize[size_t(i)]) && set.voxelSize[size_t(i)] > 0.0f;
    if (!sizesOk)
        return reader.fail(line.number, QStringLiteral("a voxel size is three positive numbers in mm, found %1")
                                            .arg(TextReader::quoted(value)));

    int regionCount = 0;
    if (!parseCount(reader, QStringLiteral("regions"), regionCount))
        return false;
    for (int r = 0; r < regionCount; ++r) {
        VoiRegion region;
        if (!parseName(reader, QStringLiteral("region"), region.name))
            return false;
        int voxelCount = 0;
        if (!parseColourAndCount(reader, QStringLiteral("voxels"), region.colour, voxelCount))
            return false;
        // The count comes from the file and may be far larger than the data behind it, so at most
        // 1048576 entries are reserved up front. A region that really has 2000000 voxels still
        // loads; push_back() grows the storage past the reserve.
        region.voxels.reserve(size_t(std::min(voxelCount, 1 << 20)));
        for (int v = 0; v < voxelCount; ++v) {
            // With 5 voxels announced and only 3 present before the end of the file, v is 3 and
            // the message names voxel 4 of 5.
            if (!reader.next(line))
                return reader.failAtEnd(QStringLiteral("voxel %1 of %2 of region %3")
                                            .arg(v + 1).arg(voxelCount).arg(TextReader::quoted(region.name)));
            std::array<int, 3> c{};
            // Works on the raw bytes; line.text() builds a QString only for the error message. A
            // "region:" line met here, because the count was too high, fails as not being three
            // numbers.
            if (!parseInts(line.data, line.size, 3, c.data()))
                return reader.fail(line.number, QStringLiteral("expected three whole numbers \"C0 C1 C2\" (voxel %1 of %2 of region %3), found %4")
                                                    .arg(v + 1).arg(voxelCount)
                                                    .arg(TextReader::quoted(region.name), TextReader::quoted(line.text())));
            region.voxels.push_back(c);
        }
        set.regions.append(std::move(region));
    }
    // Catches a region or voxel count that is too low: the surplus line is reported instead of
    // being dropped.
    if (!expectEnd(reader, QStringLiteral("region")))
        return false;
    out = std::move(set);
    return true;
}

// Follows the same plan as readVoi(): header keys, a count, then that many conditions, each with
// its intervals. The local protocol reaches out only after expectEnd() has passed.
bool readPrt(const QByteArray &bytes, const QString &fileName, ProtocolData &out, core::Error *error)
{
    TextReader reader(bytes, fileName, error);
    if (!expectFormat(reader, QStringLiteral("corvana-protocol 1")))
        return false;

    ProtocolData protocol;
    QString value;
    Line line;
    // Read with expectKey() and not parseName(), so an experiment may have an empty name, while a
    // condition may not.
    if (!reader.expectKey(QStringLiteral("experiment"), QStringLiteral("NAME"), protocol.experiment, line))
        return false;
    if (!reader.expectKey(QStringLiteral("time unit"), QStringLiteral("volumes or ms"), value, line))
        return false;
    if (value == QLatin1String("volumes"))
        protocol.timeUnit = TimeUnit::Volumes;
    else if (value == QLatin1String("ms"))
        protocol.timeUnit = TimeUnit::Milliseconds;
    else
        return reader.fail(line.number, QStringLiteral("time unit %1, expected volumes or ms").arg(TextReader::quoted(value)));
    // Volumes count from 1, milliseconds from 0.
    const int lowest = protocol.timeUnit == TimeUnit::Volumes ? 1 : 0;

    int conditionCount = 0;
    if (!parseCount(reader, QStringLiteral("conditions"), conditionCount))
        return false;
    for (int c = 0; c < conditionCount; ++c) {
        ProtocolCondition condition;
        if (!parseName(reader, QStringLiteral("condition"), condition.name))
            return false;
        int intervalCount = 0;
        if (!parseColourAndCount(reader, QStringLiteral("intervals"), condition.colour, intervalCount))
            return false;
        for (int i = 0; i < intervalCount; ++i) {
            if (!reader.next(line))
                return reader.failAtEnd(QStringLiteral("interval %1 of %2 of condition %3")
                                            .arg(i + 1).arg(intervalCount).arg(TextReader::quoted(condition.name)));
            int bounds[2];
            if (!parseInts(line.data, line.size, 2, bounds))
                return reader.fail(line.number, QStringLiteral("expected two whole numbers \"FIRST LAST\" (interval %1 of %2 of condition %3), found %4")
                                                    .arg(i + 1).arg(intervalCount)
                                                    .arg(TextReader::quoted(condition.name), TextReader::quoted(line.text())));
            // Both bounds are inclusive, so FIRST may equal LAST. In volumes "1 1" is accepted and
            // "0 5" refused; in milliseconds "0 5" is accepted. Each interval is judged by itself,
            // and no order between intervals is required.
            if (bounds[0] < lowest || bounds[1] < bounds[0])
                return reader.fail(line.number, QStringLiteral("interval %1 %2: expected %3 <= first <= last")
                                                    .arg(bounds[0]).arg(bounds[1]).arg(lowest));
            // Starts and ends are parallel lists: entry i of both belongs to the same interval, so
            // they must grow together.
            condition.starts.push_back(bounds[0]);
            condition.ends.push_back(bounds[1]);
        }
        protocol.conditions.append(std::move(condition));
    }
    if (!expectEnd(reader, QStringLiteral("condition")))
        return false;
    out = std::move(protocol);
    return true;
}

// The && keeps the parser from running when loading failed, so error holds the reason of the step
// that failed. The local bytes live until readVoi() returns, as its TextReader needs.
bool readVoiFile(const QString &path, VoiSet &out, core::Error *error, const ByteObserver &observe)
{
    QByteArray bytes;
    return util::readFile(path, bytes, error, observe) && readVoi(bytes, path, out, error);
}

bool readPrtFile(const QString &path, ProtocolData &out, core::Error *error, const ByteObserver &observe)
{
    QByteArray bytes;
    return util::readFile(path, bytes, error, observe) && readPrt(bytes, path, out, error);
}

// Writes the keys in the order in which readVoi() expects them.
QByteArray voiText(const VoiSet &set)
{
    QString text = QStringLiteral("format: corvana-regions 1\n");
    // Anything other than Native and Acpc is written as "tal".
    const char *space = set.space == VoiSpace::Native ? "native" : set.space == VoiSpace::Acpc ? "acpc" : "tal";
    text += QStringLiteral("space: %1\n").arg(QLatin1String(space));
    // Nine significant digits are enough to get the same float back when the text is parsed again.
    text += QStringLiteral("voxel size: %1 %2 %3\n")
                .arg(double(set.voxelSize[0]), 0, 'g', 9)
                .arg(double(set.voxelSize[1]), 0, 'g', 9)
                .arg(double(set.voxelSize[2]), 0, 'g', 9);
    text += QStringLiteral("regions: %1\n").arg(set.regions.size());
    // From here on bytes are appended directly, so the voxel lines, the bulk of the text, need no
    // QString each. A voxel {10, -3, 42} becomes "10 -3 42".
    QByteArray out = text.toUtf8();
    for (const VoiRegion &region : set.regions) {
        QString head = QStringLiteral("region: %1\n").arg(region.name);
        if (region.colour.set)
            head += colourLine(region.colour);
        head += QStringLiteral("voxels: %1\n").arg(region.voxels.size());
        out += head.toUtf8();
        for (const auto &c : region.voxels)
            out += QByteArray::number(c[0]) + ' ' + QByteArray::number(c[1]) + ' ' + QByteArray::number(c[2]) + '\n';
    }
    return out;
}

QByteArray prtText(const ProtocolData &protocol)
{
    QString text = QStringLiteral("format: corvana-protocol 1\n");
    text += QStringLiteral("experiment: %1\n").arg(protocol.experiment);
    text += QStringLiteral("time unit: %1\n")
                .arg(protocol.timeUnit == TimeUnit::Milliseconds ? QStringLiteral("ms") : QStringLiteral("volumes"));
    text += QStringLiteral("conditions: %1\n").arg(protocol.conditions.size());
    for (const ProtocolCondition &condition : protocol.conditions) {
        text += QStringLiteral("condition: %1\n").arg(condition.name);
        if (condition.colour.set)
            text += colourLine(condition.colour);
        // Guards the paired access below if the two lists differ in length: with 3 starts and 2
        // ends, 2 intervals are announced and written, so the count still matches the lines.
        const size_t n = std::min(condition.starts.size(), condition.ends.size());
        text += QStringLiteral("intervals: %1\n").arg(n);
        for (size_t i = 0; i < n; ++i)
            text += QStringLiteral("%1 %2\n").arg(condition.starts[i]).arg(condition.ends[i]);
    }
    return text.toUtf8();
}

} // namespace corvana

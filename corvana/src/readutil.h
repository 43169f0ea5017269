#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

// Small helpers shared by the readers and writers.

namespace corvana::util {

inline quint16 readU16(const QByteArray &bytes, int offset)
{
    unsigned char b[2];
    std::memcpy(b, bytes.constData() + offset, 2);
    return quint16(b[0] | (b[1] << 8));
}

inline qint32 readI32(const QByteArray &bytes, int offset)
{
    unsigned char b[4];
    std::memcpy(b, bytes.constData() + offset, 4);
    const quint32 u = quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
    qint32 v;
    std::memcpy(&v, &u, 4);
    return v;
}

inline float readF32(const QByteArray &bytes, int offset)
{
    const qint32 i = readI32(bytes, offset);
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}

inline void appendU16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

inline void appendI32(QByteArray &out, qint32 v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xff));
}

inline void appendF32(QByteArray &out, float f)
{
    qint32 i;
    std::memcpy(&i, &f, 4);
    appendI32(out, i);
}

// True when the bytes are complete, valid UTF-8 without zero bytes.
bool isCleanUtf8(const char *data, int size);

// Reads a whole file; false with a one-line reason (naming the file) otherwise.
bool readFile(const QString &path, QByteArray &bytes, QString *error);

// Rounds and clamps to the int16 range; NaN gives 0.
qint16 toInt16(float v);

} // namespace corvana::util

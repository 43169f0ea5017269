#include "readutil.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cmath>
#include <limits>

namespace corvana::util {

bool isCleanUtf8(const char *data, int size)
{
    if (size == 0)
        return true;
    if (std::memchr(data, 0, size_t(size)))
        return false;
    QTextCodec *codec = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state;
    codec->toUnicode(data, size, &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool readFile(const QString &path, QByteArray &bytes, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file name given"));
    QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("%1: no such file").arg(path));
    if (info.isDir())
        return fail(QStringLiteral("%1: is a folder, not a file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    // QByteArray holds at most about 2 GB.
    if (file.size() > qint64(std::numeric_limits<int>::max()) - 64)
        return fail(QStringLiteral("%1: too large (%2 bytes)").arg(path).arg(file.size()));
    QByteArray data = file.readAll();
    if (data.size() != file.size())
        return fail(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    bytes = std::move(data);
    return true;
}

qint16 toInt16(float v)
{
    if (std::isnan(v))
        return 0;
    const float r = std::round(v);
    if (r >= 32767.0f)
        return 32767;
    if (r <= -32768.0f)
        return -32768;
    return qint16(r);
}

} // namespace corvana::util

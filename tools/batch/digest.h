#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// SHA-256 by OpenSSL, which uses the processor's SHA instructions where there
// are any: several times the speed of Qt's own for the inputs of a study.
namespace batch {

class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qint64 size);
    // The digest in lower-case hex; the object is spent afterwards.
    QString hex();

private:
    struct Context;
    std::unique_ptr<Context> context;
};

// The SHA-256 of a whole file in hex, and its size. False with a reason
// (without the path) when it cannot be read.
bool sha256File(const QString &path, QString *hex, qint64 *size, QString *error);

} // namespace batch

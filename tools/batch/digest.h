#pragma once

#include "core/base/error.h"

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

struct FileDigest
{
    QString sha256; // lower-case hex
    qint64 size = 0;
};

// The SHA-256 of a whole file and its size; the error names the file when it
// cannot be read.
core::Result<FileDigest> sha256File(const QString &path);

} // namespace batch

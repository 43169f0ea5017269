#include "tools/batch/digest.h"

#include "core/files/inputfile.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <mutex>
#include <vector>

namespace batch {

namespace {

// Without this OpenSSL frees its state from an exit handler while pool
// threads that hashed may still be ending; their thread-local clean-up then
// runs on freed state (an intermittent crash after "done"). The process's end
// returns the memory anyway.
void initialiseOpenSslOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); });
}

} // namespace

struct Sha256::Context
{
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256()
    : context((initialiseOpenSslOnce(), std::make_unique<Context>()))
{
    EVP_DigestInit_ex(context->md, EVP_sha256(), nullptr);
}

// Defaulted here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256() = default;

void Sha256::add(const char *data, qint64 size)
{
    EVP_DigestUpdate(context->md, data, size_t(size));
}

QString Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context->md, digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

core::Result<FileDigest> sha256File(const QString &path)
{
    core::Result<std::unique_ptr<QFile>> opened = core::inputs::openStream(path, core::inputs::AnyInput);
    if (!opened)
        return core::Error::inFile(path, opened.error().reason);
    QFile &file = *opened.value();
    Sha256 digest;
    std::vector<char> buffer(size_t(4) << 20);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data(), qint64(buffer.size()));
        if (got < 0)
            return core::Error::inFile(path, QStringLiteral("cannot be read: %1").arg(file.errorString()));
        if (got == 0)
            break;
        digest.add(buffer.data(), got);
        total += got;
    }
    return FileDigest{digest.hex(), total};
}

} // namespace batch

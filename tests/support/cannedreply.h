#pragma once

// A finished network reply with a fixed body and error state, standing in for
// the network in tests of the manifest reader.

#include <QNetworkReply>

#include <cstring>

class CannedReply : public QNetworkReply
{
public:
    explicit CannedReply(const QByteArray &body, NetworkError error = NoError)
        : content(body)
    {
        setError(error, error == NoError ? QString() : QStringLiteral("canned failure"));
        open(ReadOnly | Unbuffered);
        setFinished(true);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return content.size() - offset + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(content.size()) - offset);
        if (n <= 0)
            return -1;
        std::memcpy(data, content.constData() + offset, size_t(n));
        offset += n;
        return n;
    }

private:
    QByteArray content;
    qint64 offset = 0;
};

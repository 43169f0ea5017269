#pragma once

#include <QObject>
#include <QVersionNumber>

#include <QNetworkReply>

// Reads a fetched update manifest and announces the newest plug-in version and
// the host version it targets.
class CheckUpdate : public QObject
{
    Q_OBJECT

public:
    explicit CheckUpdate(QObject *parent = nullptr);

signals:
    void manifestVersion(QVersionNumber ver);
    void manifestTargetCVVersion(QVersionNumber ver);
    void failedToFetchManifest();

public slots:
    // Does not delete or close the reply; that stays with whoever made the request.
    void requestFinished(QNetworkReply *reply);
};


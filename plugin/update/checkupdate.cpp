/*
 * Turns a finished manifest download into signals: one on failure, otherwise the plug-in version
 * and then the target host version.
 */
#include "plugin/update/checkupdate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

CheckUpdate::CheckUpdate(QObject *parent)
    : QObject(parent)
{
    // Queued connections need these types registered by name to copy the arguments of the signals
    // and the slot.
    qRegisterMetaType<QVersionNumber>("QVersionNumber");
    qRegisterMetaType<QNetworkReply *>("QNetworkReply*");
}

void CheckUpdate::requestFinished(QNetworkReply *reply)
{
    if (!reply || reply->error() != QNetworkReply::NoError) {
        emit failedToFetchManifest();
        return;
    }
    // Text that is no JSON object gives an empty one here, and both signals then carry null
    // version numbers.
    const QJsonObject manifest = QJsonDocument::fromJson(reply->readAll()).object();
    const QString name = manifest.value(QStringLiteral("name")).toString();
    Q_UNUSED(name)
    const QString version = manifest.value(QStringLiteral("version")).toString();
    const QString target = manifest.value(QStringLiteral("target_cv_version")).toString();
    emit manifestVersion(QVersionNumber::fromString(version));
    emit manifestTargetCVVersion(QVersionNumber::fromString(target));
}

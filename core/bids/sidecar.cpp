/*
 * Finds the JSON file beside an image and reads its RepetitionTime, keeping three outcomes apart:
 * a value, an empty optional when the file or the key is absent, and an error when what is there
 * cannot be used.
 */
#include "core/bids/sidecar.h"

#include "core/bids/tsvtable.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace core::bids {

QString sidecarPath(const QString &imagePath)
{
    QString base = imagePath;
    // ".dtseries.nii" must precede ".nii", or x.dtseries.nii would give x.dtseries.json. A path
    // with none of these endings just gains ".json".
    for (const char *suffix : {".func.gii", ".dtseries.nii", ".nii.gz", ".nii"}) {
        if (base.endsWith(QLatin1String(suffix))) {
            base.chop(int(qstrlen(suffix)));
            break;
        }
    }
    return base + QStringLiteral(".json");
}

core::Result<std::optional<double>> sidecarRepetitionTime(const QString &sidecar)
{
    // A dangling link (a sidecar not fetched from an annex) is an error, not
    // an absent sidecar: the repetition time would come from elsewhere unseen.
    const QFileInfo info(sidecar);
    if (!info.exists() && !info.isSymLink())
        return std::optional<double>();
    core::Result<QString> text = readTextFile(sidecar, inputs::Sidecar);
    if (!text)
        return text.error();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.value().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return core::Error::atByte(sidecar, parseError.offset,
                                   QStringLiteral("not valid JSON (%1)").arg(parseError.errorString()));
    if (!doc.isObject())
        return core::Error::inFile(sidecar, QStringLiteral("is not a JSON object"));
    const QJsonValue value = doc.object().value(QStringLiteral("RepetitionTime"));
    if (value.isUndefined())
        return std::optional<double>();
    const double tr = value.toDouble(-1);
    if (!value.isDouble() || !(tr > 0) || !std::isfinite(tr))
        return core::Error::inFile(sidecar, QStringLiteral("RepetitionTime must be a positive number of seconds"));
    return std::optional<double>(tr);
}

} // namespace core::bids

/*
 * Turns the "maps" value of a study file into a MapsChoice and writes a choice back out as JSON.
 * readMaps checks the keys independently and sends what it finds wrong to the caller's sink, so
 * one pass can report several problems. A rejected value leaves its field at the default of
 * MapsChoice, so the problems reported tell whether the reading succeeded, not the choice itself.
 */
#include "tools/batch/mapschoice.h"

#include <QJsonArray>

#include <cmath>

namespace batch {

// A value that is no object is one problem and leaves *choice untouched. For an object *choice is
// replaced whole at the end, even after problems, with requested set.
void readMaps(const QJsonValue &value, const QDir &base, MapsChoice *choice, const MapsProblemSink &problem)
{
    const QString place = QStringLiteral("\"maps\"");
    if (!value.isObject()) {
        problem(place, QStringLiteral("expected {\"seeds\": [region names], \"mask\": \"atlas\" or a NIfTI file, "
                                      "\"fisher_z\": true or false}"));
        return;
    }
    const QJsonObject object = value.toObject();
    const QStringList keys{QStringLiteral("seeds"), QStringLiteral("mask"), QStringLiteral("fisher_z"),
                           QStringLiteral("cluster_threshold"), QStringLiteral("permutations"), QStringLiteral("seed")};
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!keys.contains(it.key()))
            problem(place, QStringLiteral("unknown key \"%1\"; the keys are %2").arg(it.key(), keys.join(QStringLiteral(", "))));
    }
    MapsChoice chosen;
    chosen.requested = true;
    const QJsonValue seeds = object.value(QLatin1String("seeds"));
    if (!seeds.isArray() || seeds.toArray().isEmpty()) {
        problem(place + QStringLiteral(".\"seeds\""), QStringLiteral("expected a non-empty list of region names"));
    } else {
        const QJsonArray list = seeds.toArray();
        for (int i = 0; i < list.size(); ++i) {
            // Names are compared exactly, case included: ["PCC", "pcc"] gives two seeds, ["PCC",
            // "PCC"] one seed and a problem at [1].
            const QString name = list.at(i).toString();
            if (!list.at(i).isString() || name.isEmpty())
                problem(place + QStringLiteral(".\"seeds\"[%1]").arg(i), QStringLiteral("expected a region name"));
            else if (chosen.seeds.contains(name))
                problem(place + QStringLiteral(".\"seeds\"[%1]").arg(i), QStringLiteral("\"%1\" is listed twice").arg(name));
            else
                chosen.seeds.append(name);
        }
    }
    const QJsonValue mask = object.value(QLatin1String("mask"));
    if (!mask.isUndefined()) {
        if (!mask.isString() || mask.toString().isEmpty()) {
            problem(place + QStringLiteral(".\"mask\""), QStringLiteral("expected \"atlas\" or the path of a NIfTI mask"));
        } else if (mask.toString() != QLatin1String("atlas")) {
            // A relative path is taken from base, an absolute one stays: with base /study,
            // "masks/../gm.nii" becomes /study/gm.nii. maskGiven keeps the text as written for
            // mapsToJson.
            chosen.atlasMask = false;
            chosen.maskGiven = mask.toString();
            chosen.mask = QDir::cleanPath(base.absoluteFilePath(chosen.maskGiven));
        }
    }
    const QJsonValue fisher = object.value(QLatin1String("fisher_z"));
    if (!fisher.isUndefined() && !fisher.isBool())
        problem(place + QStringLiteral(".\"fisher_z\""), QStringLiteral("expected true or false"));
    // toBool(true) yields true for a missing key and for a value of the wrong type alike.
    chosen.fisherZ = fisher.toBool(true);
    const QJsonValue threshold = object.value(QLatin1String("cluster_threshold"));
    if (!threshold.isUndefined()) {
        const double t = threshold.toDouble(-1);
        if (!threshold.isDouble() || !std::isfinite(t) || t <= 0)
            problem(place + QStringLiteral(".\"cluster_threshold\""), QStringLiteral("expected a t above 0, such as 3.1"));
        else
            chosen.clusterThreshold = t;
    }
    const QJsonValue permutations = object.value(QLatin1String("permutations"));
    if (!permutations.isUndefined()) {
        // The range is checked on the double, before the cast, so int(n) cannot overflow. 2.5
        // fails because floor gives 2; 0 passes.
        const double n = permutations.toDouble(-1);
        if (!permutations.isDouble() || n != std::floor(n) || n < 0 || n > 1e6)
            problem(place + QStringLiteral(".\"permutations\""), QStringLiteral("expected a whole number from 0 (no cluster inference) to 1000000"));
        else
            chosen.permutations = int(n);
    }
    const QJsonValue seed = object.value(QLatin1String("seed"));
    if (!seed.isUndefined()) {
        // The upper bound is 2^32 - 1, more than a 32-bit int holds, hence the qint64.
        const double s = seed.toDouble(-1);
        if (!seed.isDouble() || s != std::floor(s) || s < 0 || s > 4294967295.0)
            problem(place + QStringLiteral(".\"seed\""), QStringLiteral("expected a whole number from 0 to 4294967295"));
        else
            chosen.seed = qint64(s);
    }
    *choice = chosen;
}

// Uses the keys readMaps accepts. The mask goes out as written, not resolved, and the seed as a
// double, which holds whole numbers of this range exactly.
QJsonObject mapsToJson(const MapsChoice &choice)
{
    return QJsonObject{{QStringLiteral("seeds"), QJsonArray::fromStringList(choice.seeds)},
                       {QStringLiteral("mask"), choice.atlasMask ? QStringLiteral("atlas") : choice.maskGiven},
                       {QStringLiteral("fisher_z"), choice.fisherZ},
                       {QStringLiteral("cluster_threshold"), choice.clusterThreshold},
                       {QStringLiteral("permutations"), choice.permutations},
                       {QStringLiteral("seed"), double(choice.seed)}};
}

} // namespace batch

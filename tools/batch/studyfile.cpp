/*
 * Reads a study's JSON file into a Study, and turns its choices into the core's structs and into
 * JSON for records. readStudy takes the keys at the top first, as defaults; each subject starts
 * from a copy of them, and readAnalysis lays the subject's own keys over it. Readers do not stop
 * at the first mistake: they add lines to one shared Problems object, whose count decides at the
 * end whether the caller's Study is written. The FileKey tables drive the reading of a subject's
 * paths, the check for unknown keys and the listing in namedFiles.
 */
#include "tools/batch/studyfile.h"

#include "tools/batch/messagetext.h"
#include "tools/batch/numberkeys.h"

#include "core/bids/sidecar.h"
#include "core/denoisekeys.h"
#include "core/exportnames.h"
#include "core/files/inputfile.h"
#include "core/graphfeatures.h"
#include "core/surface/grayordinates.h"
#include "core/validation.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <tessela/density.h>

#include <cmath>
#include <utility>

namespace batch {
namespace {

// The keys allowed both at the top and in a subject. Keys that hold for the whole study, such as
// "denoise" and "maps", are added to the top's list in readStudy instead, so a subject that gives
// one is told the key is unknown.
const QStringList AnalysisKeys{QStringLiteral("seeds"),   QStringLiteral("measure"),
                               QStringLiteral("values"),  QStringLiteral("mst"),
                               QStringLiteral("use_protocol"), QStringLiteral("features"),
                               QStringLiteral("shrinkage"), QStringLiteral("fisher_z"),
                               QStringLiteral("dynamic"), QStringLiteral("densities")};
// The files of each kind of subject, whether each is required, and the
// fields that hold it.
struct FileKey
{
    const char *key;
    bool required;
    // Pointers to members, so that one loop can fill different fields: `given` receives the text
    // as the study has it, `path` the same file resolved against the study's folder.
    QString StudySubject::*given;
    QString StudySubject::*path;
};
// The order of the rows is also the order in which problems are reported and in which namedFiles
// lists the files.
const FileKey HostFileKeys[] = {{"vmr", true, &StudySubject::vmrGiven, &StudySubject::vmr},
                                {"vtc", true, &StudySubject::vtcGiven, &StudySubject::vtc},
                                {"voi", true, &StudySubject::voiGiven, &StudySubject::voi},
                                {"prt", false, &StudySubject::prtGiven, &StudySubject::prt}};
const FileKey NiftiFileKeys[] = {{"bold", true, &StudySubject::boldGiven, &StudySubject::bold},
                                 {"atlas", true, &StudySubject::atlasGiven, &StudySubject::atlas},
                                 {"labels", true, &StudySubject::labelsGiven, &StudySubject::labels},
                                 {"events", false, &StudySubject::eventsGiven, &StudySubject::events}};
// Kept out of both tables because either kind of subject may have it; readFiles and namedFiles add
// it after the table they choose.
const FileKey ConfoundsKey{"confounds", false, &StudySubject::confoundsGiven, &StudySubject::confounds};

template <size_t N>
QStringList keysOf(const FileKey (&keys)[N])
{
    QStringList names;
    for (const FileKey &key : keys)
        names.append(QLatin1String(key.key));
    return names;
}

// Built from the tables, so a row added to one of them is accepted by checkKeys without a second
// list to keep in step.
const QStringList FileKeys = keysOf(HostFileKeys) + keysOf(NiftiFileKeys) + QStringList{QLatin1String(ConfoundsKey.key)};

// Counted in UTF-8 bytes, not characters: 100 letters of two bytes each just fit, 101 do not.
constexpr int MaxFolderNameBytes = 200;

// Collects the problems of one study file, each prefixed with the file and
// the place in it.
class Problems
{
public:
    Problems(const QString &file, QStringList *lines)
        : file(file)
        , lines(lines)
    {
    }

    // Control characters of names in the line are written out, so that each
    // problem stays one line.
    void add(const QString &place, const QString &text)
    {
        // The two- and three-argument forms of arg fill the places in one pass, so a "%1" inside a
        // file name or a text is not replaced in turn. An empty place drops its part, colon
        // included.
        lines->append(printable(place.isEmpty() ? QStringLiteral("%1: %2").arg(file, text)
                                                : QStringLiteral("%1: %2: %3").arg(file, place, text)));
        ++count;
    }

    // Counts what this object added, whatever the caller's list held before. readFeatureParameters
    // compares it before and after its work, and readStudy fails when it is above 0.
    int count = 0;

private:
    QString file;
    // The caller's list, not owned; it must outlive this object.
    QStringList *lines;
};

// Declared ahead because readAnalysisKeys needs it for "densities".
void checkKeys(const QJsonObject &object, const QStringList &allowed, const QString &place, Problems &problems);

// Reads the analysis keys present in `object` over the choices in
// `analysis`, checking their types; adds each key taken to *taken.
void readAnalysisKeys(const QJsonObject &object, const QString &place, Analysis *analysis, QSet<QString> *taken,
                      Problems &problems)
{
    // The place is empty at the top and ends in ": " for a subject, so the same call gives "seeds"
    // in quotes alone or after, for example, subjects[2] (ann): .
    const auto at = [&](const QString &key) { return place + QStringLiteral("\"%1\"").arg(key); };

    if (object.contains(QLatin1String("seeds"))) {
        const QJsonValue value = object.value(QLatin1String("seeds"));
        if (!value.isArray()) {
            problems.add(at("seeds"), QStringLiteral("expected a list of region names or indices"));
        } else {
            const QJsonArray list = value.toArray();
            QVector<SeedChoice> seeds;
            bool good = true;
            // Goes on after a bad entry so that each one is reported at its index; a single bad
            // entry still discards the whole list through `good`.
            for (int i = 0; i < list.size(); ++i) {
                const QJsonValue seed = list.at(i);
                SeedChoice plan;
                if (seed.isString() && !seed.toString().isEmpty()) {
                    plan.name = seed.toString();
                } else if (seed.isDouble() && seed.toDouble() >= 0 && seed.toDouble() < 1e9
                           && seed.toDouble() == double(int(seed.toDouble()))) {
                    // The range was tested before any cast, as converting a double outside int's
                    // range is undefined. 3 becomes index 3, while 3.5, -1 and 1e9 are refused.
                    plan.index = int(seed.toDouble());
                } else {
                    problems.add(at("seeds") + QStringLiteral("[%1]").arg(i),
                                 QStringLiteral("expected a region name or a region index from 0"));
                    good = false;
                    continue;
                }
                seeds.append(plan);
            }
            // An empty list passes here too, marked as given, and is left to core::validate in
            // readAnalysis. A subject's list replaces the study's; the two are not joined.
            if (good) {
                analysis->seedsGiven = true;
                analysis->seeds = seeds;
                taken->insert(QStringLiteral("seeds"));
            }
        }
    }

    // Looks the text up with `named` and writes the choice only when one is found, so an absent or
    // refused key leaves the inherited value. A value that is not text is looked up as an empty
    // name. The list of names serves the message alone.
    const auto readChoice = [&](const char *key, const QStringList &names, const auto &named, auto *out) {
        if (!object.contains(QLatin1String(key)))
            return;
        const auto choice = named(object.value(QLatin1String(key)).toString());
        if (!choice)
            problems.add(at(key), QStringLiteral("expected one of %1").arg(names.join(QStringLiteral(", "))));
        else
            *out = *choice;
    };
    readChoice("measure", core::measureNames(), &core::measureNamed, &analysis->measure);
    readChoice("values", core::valuesNames(), &core::valuesNamed, &analysis->values);
    readChoice("shrinkage", core::shrinkageNames(), &core::shrinkageNamed, &analysis->ledoitWolf);

    // Takes real JSON booleans and nothing that merely resembles one: 1 or "true" is a problem,
    // and *out keeps its value.
    const auto readBool = [&](const char *key, bool *out) {
        if (!object.contains(QLatin1String(key)))
            return;
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isBool())
            problems.add(at(key), QStringLiteral("expected true or false"));
        else
            *out = value.toBool();
    };
    readBool("mst", &analysis->computeMst);
    // Starts from the scope already in the analysis, so that a subject without "use_protocol" gets
    // its inherited setting back from scopeFor rather than a fixed default.
    bool perInterval = analysis->scope == core::Scope::PerInterval;
    readBool("use_protocol", &perInterval);
    analysis->scope = core::scopeFor(perInterval);
    readBool("fisher_z", &analysis->fisherZ);

    if (object.contains(QLatin1String("dynamic"))) {
        const QJsonValue value = object.value(QLatin1String("dynamic"));
        const QJsonObject windows = value.toObject();
        // Whole numbers here, their range in the core (validate).
        const auto volumesAt = [&](const char *key, core::ChoiceField field, int *out) {
            const QJsonValue v = windows.value(QLatin1String(key));
            const double d = v.toDouble(-1);
            // "window" and "step" are both required, as a missing value is no double either. 20
            // passes and 20.5 does not; -3 passes here and is left to the core's range check. The
            // bound of 1e9 keeps the cast below within int.
            if (!v.isDouble() || d != std::floor(d) || std::abs(d) > 1e9) {
                problems.add(at("dynamic") + QStringLiteral(".\"%1\"").arg(QLatin1String(key)),
                             core::expectation(field));
                return false;
            }
            *out = int(d);
            return true;
        };
        if (!value.isObject()) {
            problems.add(at("dynamic"), QStringLiteral("expected {\"window\": W, \"step\": S, \"taper\": "
                                                       "\"none\" or \"hamming\"}"));
        } else {
            // An unknown key does not clear `good`, as that variable is about the values; the line
            // added to the problems is enough to fail the study.
            for (auto it = windows.constBegin(); it != windows.constEnd(); ++it) {
                if (it.key() != QLatin1String("window") && it.key() != QLatin1String("step")
                    && it.key() != QLatin1String("taper"))
                    problems.add(at("dynamic"), QStringLiteral("unknown key %1").arg(quoted(it.key())));
            }
            // A fresh object, not the inherited windows: a subject's "dynamic" replaces the
            // study's as a whole. If the study chose a taper and the subject gives just window and
            // step, the subject gets the default taper. "densities" below works the other way and
            // fills gaps from the inherited values.
            core::SlidingWindows chosen;
            bool good = volumesAt("window", core::ChoiceField::WindowLength, &chosen.length);
            // The call stands left of && so that "step" is checked, and its problem reported, even
            // when "window" has failed.
            good = volumesAt("step", core::ChoiceField::WindowStep, &chosen.step) && good;
            if (windows.contains(QLatin1String("taper"))) {
                const auto taper = core::taperNamed(windows.value(QLatin1String("taper")).toString());
                if (!taper) {
                    problems.add(at("dynamic") + QStringLiteral(".\"taper\""),
                                 QStringLiteral("expected one of %1").arg(core::taperNames().join(QStringLiteral(", "))));
                    good = false;
                } else {
                    chosen.taper = *taper;
                }
            }
            if (good) {
                // Nothing in this reader sets it back to false, so a subject under a study with
                // windows can change them but not turn them off.
                analysis->dynamic = true;
                analysis->windows = chosen;
                taken->insert(QStringLiteral("dynamic"));
            }
        }
    }

    if (object.contains(QLatin1String("features"))) {
        const QJsonValue value = object.value(QLatin1String("features"));
        const QStringList known = graphfeatures::keys();
        if (!value.isArray()) {
            problems.add(at("features"), QStringLiteral("expected a list of feature names"));
        } else {
            QStringList features;
            bool good = true;
            const QJsonArray list = value.toArray();
            for (int i = 0; i < list.size(); ++i) {
                // An entry that is not text becomes an empty string here and is looked up like any
                // other name.
                const QString key = list.at(i).toString();
                if (!known.contains(key)) {
                    problems.add(at("features") + QStringLiteral("[%1]").arg(i),
                                 QStringLiteral("unknown feature; known are %1")
                                     .arg(known.join(QStringLiteral(", "))));
                    good = false;
                } else if (features.contains(key)) {
                    // Reported at the later entry: with the same name at 0 and 2, the problem is
                    // at "features"[2].
                    problems.add(at("features") + QStringLiteral("[%1]").arg(i),
                                 QStringLiteral("%1 is listed twice").arg(quoted(key)));
                    good = false;
                } else {
                    features.append(key);
                }
            }
            // The list replaces the inherited one and keeps its order; an empty list chooses no
            // features. The key is not put into *taken, as readAnalysis has no check that asks for
            // it.
            if (good)
                analysis->features = features;
        }
    }

    if (object.contains(QLatin1String("densities"))) {
        const QJsonValue value = object.value(QLatin1String("densities"));
        if (!value.isObject()) {
            problems.add(at("densities"), QStringLiteral("expected an object with from, to and step"));
            // Leaves the function, not just the block, so a key read after "densities" would be
            // skipped in this case.
            return;
        }
        const QJsonObject range = value.toObject();
        checkKeys(range, {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("step")}, at("densities"),
                  problems);
        // Starts from the inherited range, so a subject may change one end of it. With 0.1 to 0.5
        // by 0.1 in the study, a subject's {"step": 0.05} gives 0.1 to 0.5 by 0.05.
        double from = analysis->densityFrom, to = analysis->densityTo, step = analysis->densityStep;
        bool good = true;
        // The first pair fixes the element type, a name and a pointer to double, for the two
        // braced ones after it. The pointers lead to the local copies, so a bad value in one key
        // leaves the analysis as it was.
        for (const auto &[key, field] : {std::pair{"from", &from}, {"to", &to}, {"step", &step}}) {
            const QJsonValue v = range.value(QLatin1String(key));
            if (v.isUndefined())
                continue;
            if (!v.isDouble()) {
                problems.add(at(QStringLiteral("densities")) + QStringLiteral(".") + QLatin1String(key),
                             QStringLiteral("expected a fraction of the possible connections, such as 0.05"));
                good = false;
                continue;
            }
            *field = v.toDouble();
        }
        if (good) {
            // Even an empty object turns the sweep on, with the range inherited. Whether the three
            // numbers make a usable range is asked in readAnalysis.
            analysis->densitySweep = true;
            analysis->densityFrom = from;
            analysis->densityTo = to;
            analysis->densityStep = step;
            taken->insert(QStringLiteral("densities"));
        }
    }
}

// Reads the analysis keys present in `object` over the choices in
// `analysis`, then holds what it took to the core's rules, each problem at
// the key that gives it. Fisher's z is held to the measure wherever either
// is given, as a subject may change one of them.
void readAnalysis(const QJsonObject &object, const QString &place, Analysis *analysis, Problems &problems)
{
    // The keys this very object gave with usable values. Without it, a problem in the study's
    // seeds, windows or densities would be repeated for each subject that merely inherits them.
    QSet<QString> taken;
    readAnalysisKeys(object, place, analysis, &taken, problems);
    const auto at = [&](const QString &key) { return place + QStringLiteral("\"%1\"").arg(key); };
    // The seeds are counted here; their names are resolved per subject.
    for (const core::ChoiceProblem &problem : core::validate(analysisChoice(*analysis, QVector<int>(analysis->seeds.size())))) {
        switch (problem.field) {
        case core::ChoiceField::Seeds:
            if (taken.contains(QStringLiteral("seeds")))
                problems.add(at(QStringLiteral("seeds")), problem.reason);
            break;
        case core::ChoiceField::WindowLength:
        case core::ChoiceField::WindowStep:
            if (taken.contains(QStringLiteral("dynamic")))
                problems.add(at(QStringLiteral("dynamic"))
                                 + (problem.field == core::ChoiceField::WindowLength ? QStringLiteral(".\"window\"")
                                                                                     : QStringLiteral(".\"step\"")),
                             problem.reason);
            break;
        // The remaining fields are all reported at "fisher_z" and without asking `taken`: a
        // subject that changes just the measure can clash with a Fisher's z it inherited, and must
        // be told although it did not write that key.
        default:
            problems.add(at(QStringLiteral("fisher_z")), problem.reason);
            break;
        }
    }
    // Problems in other fields are passed over here; the ranges of the feature parameters are
    // reported by readFeatureParameters.
    for (const core::ChoiceProblem &problem : core::validate(featureChoice(*analysis))) {
        if (problem.field == core::ChoiceField::Densities && taken.contains(QStringLiteral("densities")))
            problems.add(at(QStringLiteral("densities")), problem.reason);
    }
}

// Relative paths count from `base`, the study file's folder, not from the working directory. With
// base /data/study, "../raw/a.nii" becomes /data/raw/a.nii. cleanPath works on the text alone: the
// file need not exist, and symbolic links are not followed.
QString resolve(const QDir &base, const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).isAbsolute() ? path : base.absoluteFilePath(path));
}

// Reports and returns nothing, so its callers go on to read the keys they know and the user sees
// both sorts of problem in one run.
void checkKeys(const QJsonObject &object, const QStringList &allowed, const QString &place, Problems &problems)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!allowed.contains(it.key()))
            problems.add(place, QStringLiteral("unknown key %1").arg(quoted(it.key())));
    }
}

// "denoise": the core's keys (core/denoisekeys.h), each problem at
// its key. False when it has problems.
bool readDenoise(const QJsonValue &value, core::denoise::DenoiseOptions *options, Problems &problems)
{
    const QString place = QStringLiteral("\"denoise\"");
    if (!value.isObject()) {
        problems.add(place, QStringLiteral("expected {\"confounds\": [column names or patterns], \"strategy\": a "
                                           "strategy's name, \"detrend\": true or false, \"high_pass_hz\": a cut-off "
                                           "in Hz, ...}"));
        return false;
    }
    // The options may be partly filled when problems come back; the false returned below is what
    // tells readStudy not to draw conclusions from them.
    const QVector<core::denoise::KeyProblem> found = core::denoise::readDenoiseKeys(value.toObject(), options);
    for (const core::denoise::KeyProblem &problem : found) {
        if (problem.reason.startsWith(QLatin1String("unknown key"))) {
            // "unknown key" is 11 characters long, so mid(11) is whatever the core wrote after it,
            // and the quoted key goes in between. The wording of the core's reason and the test
            // above must therefore stay in step.
            problems.add(place, QStringLiteral("unknown key %1%2").arg(quoted(problem.key), problem.reason.mid(11)));
            continue;
        }
        // confounds[2] is "denoise"."confounds"[2]
        const int bracket = problem.key.indexOf(QLatin1Char('['));
        // For confounds[2] the bracket is at 9: left(9) is the name to quote, and mid(9) the "[2]"
        // that stays outside the quotes. A key without a bracket gives -1 and is quoted whole.
        const QString key = bracket < 0 ? problem.key : problem.key.left(bracket);
        const QString index = bracket < 0 ? QString() : problem.key.mid(bracket);
        problems.add(place + QLatin1Char('.') + quoted(key) + index, problem.reason);
    }
    return found.isEmpty();
}

// The study's "feature_parameters" over the defaults in *parameters; false
// when any key is refused.
bool readFeatureParameters(const QJsonValue &value, tessela::FeatureParameters *parameters, Problems &problems)
{
    const QString place = QStringLiteral("\"feature_parameters\"");
    if (!value.isObject()) {
        problems.add(place, QStringLiteral("expected an object with resolution, seed and randomisations"));
        return false;
    }
    // Remembered because checkKeys returns nothing: a rise in the count also shows that there was
    // an unknown key.
    const int before = problems.count;
    const QJsonObject object = value.toObject();
    checkKeys(object, {QStringLiteral("resolution"), QStringLiteral("seed"), QStringLiteral("randomisations")}, place,
              problems);
    // The ranges are the graph library's, through the core.
    core::FeatureChoice chosen;
    // The numbers are read into a copy, and the caller's parameters change at the end or not at
    // all.
    chosen.parameters = *parameters;
    NumberKeys numbers(object);
    numbers.read("resolution", core::ChoiceField::Resolution, &chosen.parameters.resolution);
    numbers.read("seed", core::ChoiceField::FeatureSeed, &chosen.parameters.seed);
    numbers.read("randomisations", core::ChoiceField::Randomisations, &chosen.parameters.randomisations);
    // Comes after the three reads, since validate judges the values they put into `chosen`.
    numbers.report(core::validate(chosen), [&](const char *key, const QString &reason) {
        problems.add(place + QStringLiteral(".\"%1\"").arg(QLatin1String(key)), reason);
    });
    if (problems.count != before)
        return false;
    *parameters = chosen.parameters;
    return true;
}

// The file keys of one subject: those of one kind, host files or NIfTI (the
// kind any of its keys belongs to), each a path; and a confounds table,
// given exactly when the study chooses confound columns (checked only when
// the study's "denoise" could be read).
void readFiles(const QJsonObject &object, const QDir &base, const QString &place, bool denoiseRead,
               StudySubject *subject, Problems &problems)
{
    // The keys found of each kind, kept as lists because the message below names them.
    QStringList host;
    QStringList nifti;
    for (const FileKey &key : HostFileKeys) {
        if (object.contains(QLatin1String(key.key)))
            host.append(QLatin1String(key.key));
    }
    for (const FileKey &key : NiftiFileKeys) {
        if (object.contains(QLatin1String(key.key)))
            nifti.append(QLatin1String(key.key));
    }
    if (!host.isEmpty() && !nifti.isEmpty()) {
        // The problem concerns the subject as a whole, so chopped(2) takes off the ": " that
        // readStudy put at the end of the place; add writes its own. Callers must pass a place
        // that ends in those two characters.
        problems.add(place.chopped(2), QStringLiteral("gives host files (%1) and NIfTI files (%2); a subject is read "
                                                      "from one kind or the other")
                                           .arg(host.join(QStringLiteral(", ")), nifti.join(QStringLiteral(", "))));
        return;
    }
    // A subject with no file keys at all counts as host files, and the loop below then asks it for
    // "vmr", "vtc" and "voi".
    subject->kind = nifti.isEmpty() ? InputKind::HostFiles : InputKind::Nifti;
    // A surface run or atlas: a CIFTI file, or GIFTI files as [left, right].
    const auto surfaceValue = [&](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isArray() || core::surface::isGiftiPath(value.toString()) || core::surface::isCiftiPath(value.toString());
    };
    const bool surfaceAtlas = surfaceValue("atlas");
    // The run decides between NIfTI and surface. An array counts as surface whatever it holds, so
    // a malformed pair is reported as a bad pair further down, not as a bad NIfTI path.
    if (subject->kind == InputKind::Nifti && surfaceValue("bold"))
        subject->kind = InputKind::Surface;
    // Run and atlas must be of the same sort. A missing atlas is let through here and reported in
    // the loop as a required file; without the test for the key, a surface run lacking its atlas
    // would be told the wrong thing.
    if (subject->kind != InputKind::HostFiles && object.contains(QLatin1String("atlas"))
        && surfaceAtlas != (subject->kind == InputKind::Surface)) {
        problems.add(place + quoted(QStringLiteral("atlas")),
                     subject->kind == InputKind::Surface
                         ? QStringLiteral("a surface run needs a surface atlas: a dlabel.nii, or the two hemispheres' label.gii files")
                         : QStringLiteral("a NIfTI run needs a NIfTI atlas on its grid; a surface atlas labels a surface run"));
        return;
    }
    QVector<FileKey> keys;
    if (subject->kind != InputKind::HostFiles) {
        for (const FileKey &key : NiftiFileKeys)
            keys.append(key);
    } else {
        for (const FileKey &key : HostFileKeys)
            keys.append(key);
    }
    // Added for both kinds. Whether the table should be there at all is settled after the loop,
    // once its path has been read.
    keys.append(ConfoundsKey);
    for (const FileKey &key : qAsConst(keys)) {
        const QJsonValue value = object.value(QLatin1String(key.key));
        const QLatin1String name(key.key);
        // Must come before the test for required keys: "labels" is required in the table, but not
        // with a surface atlas, where giving it is the mistake.
        if (surfaceAtlas && name == QLatin1String("labels")) {
            if (!value.isUndefined())
                problems.add(place + quoted(name), QStringLiteral("a surface atlas names its regions in its label "
                                                                  "table; leave the key out"));
            continue;
        }
        if (value.isArray() && (name == QLatin1String("bold") || name == QLatin1String("atlas"))) {
            const QJsonArray pair = value.toArray();
            if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString() || pair.at(0).toString().isEmpty()
                || pair.at(1).toString().isEmpty()) {
                problems.add(place + quoted(name), QStringLiteral("expected a file path, or the left and the right "
                                                                  "hemisphere's GIFTI files as an array of two paths"));
                continue;
            }
            // The condition above admits just "bold" and "atlas", so false means the atlas.
            const bool run = name == QLatin1String("bold");
            // The left hemisphere goes into the fields a single file would use, and the right one
            // into fields of its own. For ["l.gii", "r.gii"] under "bold", bold is l.gii and
            // boldRight is r.gii, both resolved.
            subject->*key.given = pair.at(0).toString();
            subject->*key.path = resolve(base, pair.at(0).toString());
            (run ? subject->boldRightGiven : subject->atlasRightGiven) = pair.at(1).toString();
            (run ? subject->boldRight : subject->atlasRight) = resolve(base, pair.at(1).toString());
            continue;
        }
        // An optional key may be absent, but once present it is held to the same form as a
        // required one: "events": 5 is refused.
        if (value.isUndefined() && !key.required)
            continue;
        // Also catches a required key that is missing, as an undefined value is not a string.
        if (!value.isString() || value.toString().isEmpty()) {
            problems.add(place + quoted(QLatin1String(key.key)), QStringLiteral("expected a file path"));
            continue;
        }
        subject->*key.given = value.toString();
        subject->*key.path = resolve(base, value.toString());
    }

    // These are the study's options, copied into the subject with the defaults, as "denoise" is no
    // key of a subject. readStudy must therefore copy the defaults before it calls this function.
    const core::denoise::DenoiseOptions &denoise = subject->analysis.denoise;
    const bool columnsChosen = !denoise.confounds.isEmpty();
    // A strategy's columns and censoring read the table too.
    const bool tableRead = core::denoise::readsConfounds(denoise);
    const QJsonValue confounds = object.value(QLatin1String(ConfoundsKey.key));
    // After a refused "denoise" the options say nothing reliable about the table, and each subject
    // would add a misleading problem to the one already reported.
    if (!denoiseRead)
        return;
    if (tableRead && confounds.isUndefined())
        problems.add(place + quoted(QLatin1String(ConfoundsKey.key)),
                     columnsChosen ? QStringLiteral("expected a file path: \"denoise\" chooses confound columns")
                                   : QStringLiteral("expected a file path: \"denoise\" chooses a strategy or "
                                                    "censoring, which read the confounds table"));
    else if (!tableRead && !confounds.isUndefined())
        problems.add(place + quoted(QLatin1String(ConfoundsKey.key)),
                     QStringLiteral("the study chooses no confound columns; list them in \"denoise\": "
                                    "{\"confounds\": [...]} or choose a \"strategy\", or leave the key out"));
}

// Why a subject's name cannot name its output folder: the names the tool
// writes beside the subject folders, its own hidden files, and names longer
// than a folder name may be once the tool's staging prefix is added.
QString folderNameRefusal(const QString &name)
{
    // Judges the name the folder will have, not the one in the study, since the two can differ
    // after safePart.
    const QString folder = exportnames::safePart(name);
    for (const char *reserved :
         {"study-results.json", "group-distances.csv", "group-statistics", "group-maps", "qc", "report"}) {
        // Compared without case because some file systems do not tell cases apart: a folder "QC"
        // would be the tool's "qc" there.
        if (folder.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return QStringLiteral("is the name of a file the tool writes into the output folder");
    }
    if (folder.startsWith(QLatin1Char('.')))
        return QStringLiteral("starts with \".\", which the tool keeps for its own hidden files in the output folder");
    const int bytes = folder.toUtf8().size();
    if (bytes > MaxFolderNameBytes)
        return QStringLiteral("is %1 bytes long as a folder name; at most %2 fit (a file system allows 255, and the "
                              "tool's staging folder adds to the name)")
            .arg(bytes)
            .arg(MaxFolderNameBytes);
    // Empty means the name is accepted; the caller puts any other text after the quoted name.
    return QString();
}

} // namespace

// The seeds come as indices from the caller because the analysis may hold them as names, which
// have to be resolved against a subject's regions. readAnalysis, which needs just their count,
// passes that many zeros.
core::AnalysisChoice analysisChoice(const Analysis &analysis, const QVector<int> &seeds)
{
    core::AnalysisChoice choice;
    choice.seeds = seeds;
    choice.measure = analysis.measure;
    choice.values = analysis.values;
    // Windows take precedence over the protocol. With both chosen, the scope is Windows and the
    // protocol lives on in windowConditions below; without windows, the scope is passed on as it
    // is.
    choice.scope = analysis.dynamic ? core::Scope::Windows : analysis.scope;
    choice.spanningTrees = analysis.computeMst;
    choice.ledoitWolf = analysis.ledoitWolf;
    choice.fisherZ = analysis.fisherZ;
    choice.windows = analysis.windows;
    choice.windowConditions = analysis.scope == core::Scope::PerInterval;
    return choice;
}

core::FeatureChoice featureChoice(const Analysis &analysis)
{
    core::FeatureChoice choice;
    choice.features = analysis.features;
    choice.densitySweep = analysis.densitySweep;
    // Filled in with or without a sweep; densitySweep tells whether the range is in use.
    choice.densities = core::DensityRange{analysis.densityFrom, analysis.densityTo, analysis.densityStep};
    choice.parameters = analysis.featureParameters;
    return choice;
}

// Compares the exact name, case included, and gives -1 when there is none. In a study from
// readStudy at most one subject can match, as duplicates are refused. The search is linear, so a
// loop over all subjects should not call it for each one.
int Study::indexOf(const QString &name) const
{
    for (int i = 0; i < subjects.size(); ++i) {
        if (subjects.at(i).name == name)
            return i;
    }
    return -1;
}

// Writes the choices under the study's key names, as a record and not as a study to read back:
// seeds left out become the text "all", which readAnalysisKeys does not take. Seeds, measure,
// values, "mst", "use_protocol" and the features are written even at their defaults. A key added
// here without a condition would change the record of every analysis.
QJsonObject analysisToJson(const Analysis &analysis)
{
    QJsonObject object;
    if (analysis.maps.requested)
        object.insert(QStringLiteral("maps"), mapsToJson(analysis.maps));
    if (analysis.seedsGiven) {
        QJsonArray seeds;
        // An index from 0 marks a seed chosen by number; any other seed is recorded by its name.
        for (const SeedChoice &seed : analysis.seeds)
            seeds.append(seed.index >= 0 ? QJsonValue(seed.index) : QJsonValue(seed.name));
        object.insert(QStringLiteral("seeds"), seeds);
    } else {
        object.insert(QStringLiteral("seeds"), QStringLiteral("all"));
    }
    object.insert(QStringLiteral("measure"), core::measureName(analysis.measure));
    object.insert(QStringLiteral("values"), core::valuesName(analysis.values));
    object.insert(QStringLiteral("mst"), analysis.computeMst);
    object.insert(QStringLiteral("use_protocol"), analysis.scope == core::Scope::PerInterval);
    // Recorded only when chosen, so that records of studies without them stay as they were.
    if (analysis.ledoitWolf)
        object.insert(QStringLiteral("shrinkage"), core::shrinkageName(true));
    if (analysis.fisherZ)
        object.insert(QStringLiteral("fisher_z"), true);
    if (analysis.dynamic) {
        QJsonObject windows;
        windows.insert(QStringLiteral("window"), analysis.windows.length);
        windows.insert(QStringLiteral("step"), analysis.windows.step);
        windows.insert(QStringLiteral("taper"), core::taperName(analysis.windows.taper));
        object.insert(QStringLiteral("dynamic"), windows);
    }
    object.insert(QStringLiteral("features"), QJsonArray::fromStringList(analysis.features));
    if (analysis.densitySweep) {
        QJsonObject range;
        range.insert(QStringLiteral("from"), analysis.densityFrom);
        range.insert(QStringLiteral("to"), analysis.densityTo);
        range.insert(QStringLiteral("step"), analysis.densityStep);
        object.insert(QStringLiteral("densities"), range);
    }
    if (analysis.denoise.any())
        object.insert(QStringLiteral("denoise"), core::denoise::denoiseKeys(analysis.denoise));
    // Only the parameters some chosen feature reads, and only away from their
    // defaults: outputs that would not change keep matching their records.
    const tessela::FeatureParameters defaults;
    const tessela::FeatureParameters &chosen = analysis.featureParameters;
    // The union of the parameter bits of the chosen features. If one reads the resolution and
    // another the seed, a changed number of randomisations stays out of the record. A key
    // findFeature does not know adds nothing.
    unsigned read = 0;
    for (const QString &key : analysis.features) {
        if (const tessela::Feature *feature = tessela::findFeature(key.toStdString()))
            read |= feature->parameters;
    }
    QJsonObject parameters;
    if ((read & tessela::UsesResolution) && chosen.resolution != defaults.resolution)
        parameters.insert(QStringLiteral("resolution"), chosen.resolution);
    if ((read & tessela::UsesSeed) && chosen.seed != defaults.seed)
        parameters.insert(QStringLiteral("seed"), double(chosen.seed));
    if ((read & tessela::UsesRandomisations) && chosen.randomisations != defaults.randomisations)
        parameters.insert(QStringLiteral("randomisations"), chosen.randomisations);
    // An empty object is left out, so an analysis with defaults alone has no such key in its
    // record.
    if (!parameters.isEmpty())
        object.insert(QStringLiteral("feature_parameters"), parameters);
    return object;
}

// Lists the files the subject has, in the order of the tables. An empty path means the file was
// not given, such as a missing "events" or the "labels" of a surface atlas, and is skipped.
QVector<InputFile> StudySubject::namedFiles() const
{
    QVector<InputFile> files;
    const auto add = [&](const FileKey &key) {
        if (!(this->*key.path).isEmpty())
            files.append(InputFile{QLatin1String(key.key), this->*key.given, this->*key.path});
    };
    if (kind != InputKind::HostFiles) {
        for (const FileKey &key : NiftiFileKeys) {
            add(key);
            // The right hemisphere follows its left one directly. "bold_right" and "atlas_right"
            // are names for this list; in the study both files stand under one key.
            if (QLatin1String(key.key) == QLatin1String("bold") && !boldRight.isEmpty())
                files.append(InputFile{QStringLiteral("bold_right"), boldRightGiven, boldRight});
            if (QLatin1String(key.key) == QLatin1String("atlas") && !atlasRight.isEmpty())
                files.append(InputFile{QStringLiteral("atlas_right"), atlasRightGiven, atlasRight});
        }
    } else {
        for (const FileKey &key : HostFileKeys)
            add(key);
    }
    add(ConfoundsKey);
    return files;
}

// Derived from the run's path, not read from the study. For a pair of hemispheres the left file
// gives the path; host files have no sidecar, and the result is then an empty InputFile.
InputFile StudySubject::sidecar() const
{
    if (kind == InputKind::HostFiles)
        return InputFile();
    return InputFile{QStringLiteral("sidecar"), core::bids::sidecarPath(boldGiven), core::bids::sidecarPath(bold)};
}

// Returns at once where nothing further could be read: a file that cannot be read, text that is
// not JSON, a top that is not an object, or no subjects. Other problems are gathered, so one call
// can report mistakes in several subjects. The lines are appended to *errors, which is not emptied
// first.
bool readStudy(const QString &path, Study *study, QStringList *errors)
{
    Problems problems(path, errors);
    const core::Result<QByteArray> bytes = core::inputs::readWhole(path, core::inputs::StudyFile);
    if (!bytes) {
        problems.add(QString(), bytes.error().reason);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.value(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        problems.add(QStringLiteral("byte %1").arg(parseError.offset),
                     QStringLiteral("not valid JSON: %1").arg(parseError.errorString()));
        return false;
    }
    if (!document.isObject()) {
        problems.add(QString(), QStringLiteral("expected a JSON object at the top"));
        return false;
    }
    const QJsonObject top = document.object();
    checkKeys(top, AnalysisKeys + groupTopKeys() + QStringList{QStringLiteral("subjects"), QStringLiteral("group"),
                                                               QStringLiteral("denoise"),
                                                               QStringLiteral("feature_parameters"),
                                                               QStringLiteral("maps")},
              QString(), problems);

    Study result;
    result.path = QFileInfo(path).absoluteFilePath();
    // The absolute folder of the study file, so the paths resolved from it hold whatever the
    // working directory is later.
    const QDir base = QFileInfo(path).absoluteDir();

    Analysis defaults;
    // Must be complete before the loop over the subjects, which copies `defaults` for each of
    // them.
    readAnalysis(top, QString(), &defaults, problems);
    // A study without "denoise" counts as read: its default options are known, and the checks on
    // confounds tables and maps can go ahead.
    const bool denoiseRead =
        !top.contains(QLatin1String("denoise")) || readDenoise(top.value(QLatin1String("denoise")), &defaults.denoise, problems);
    // The result is not needed: a refusal has already raised the count, and the defaults stay as
    // they were.
    if (top.contains(QLatin1String("feature_parameters")))
        readFeatureParameters(top.value(QLatin1String("feature_parameters")), &defaults.featureParameters, problems);
    if (top.contains(QLatin1String("maps")))
        readMaps(top.value(QLatin1String("maps")), base, &defaults.maps,
                 [&](const QString &place, const QString &text) { problems.add(place, text); });
    if (defaults.maps.requested && denoiseRead) {
        // A map's pass over the voxels regresses one design out of its sums.
        const core::denoise::DenoiseOptions &denoise = defaults.denoise;
        // Asks filters() as well, so the Butterworth kind alone, with no filter in use, does not
        // refuse the maps.
        if (denoise.filter == core::denoise::FilterKind::Butterworth && denoise.filters())
            problems.add(QStringLiteral("\"maps\""), QStringLiteral("take a denoising that is one least-squares fit "
                                                                    "(confounds, a trend, cosine filters); a "
                                                                    "Butterworth filter needs each voxel's whole time "
                                                                    "course: choose \"filter\": \"cosine\""));
        if (denoise.censoring.any())
            problems.add(QStringLiteral("\"maps\""), QStringLiteral("take every volume of the run; censoring "
                                                                    "(\"fd_threshold\", \"std_dvars_threshold\") "
                                                                    "leaves some out"));
    }

    if (top.contains(QLatin1String("group"))) {
        const QJsonValue value = top.value(QLatin1String("group"));
        if (!value.isObject()) {
            problems.add(QStringLiteral("\"group\""), QStringLiteral("expected an object"));
        } else {
            const QJsonObject group = value.toObject();
            checkKeys(group, {QStringLiteral("distance"), QStringLiteral("filtered")}, QStringLiteral("\"group\""),
                      problems);
            result.group.requested = true;
            // A value of the wrong type is an error, not the default.
            const QJsonValue distance = group.value(QLatin1String("distance"));
            // An empty object asks for the comparison with its defaults: spectral_euclidean, not
            // filtered. A distance that is a number turns into an empty text and fails the next
            // test.
            result.group.distance = distance.isUndefined() ? QStringLiteral("spectral_euclidean") : distance.toString();
            if (result.group.distance != QLatin1String("spectral_euclidean"))
                problems.add(QStringLiteral("\"group\": \"distance\""), QStringLiteral("expected spectral_euclidean"));
            const QJsonValue filtered = group.value(QLatin1String("filtered"));
            if (!filtered.isUndefined() && !filtered.isBool())
                problems.add(QStringLiteral("\"group\": \"filtered\""), QStringLiteral("expected true or false"));
            result.group.filtered = filtered.toBool(false);
        }
    }

    const QJsonValue subjectsValue = top.value(QLatin1String("subjects"));
    if (!subjectsValue.isArray() || subjectsValue.toArray().isEmpty()) {
        problems.add(QStringLiteral("\"subjects\""), QStringLiteral("expected a non-empty list of subjects"));
        return false;
    }
    const QJsonArray subjects = subjectsValue.toArray();
    QSet<QString> names;   // sets, not searches of the list: a study may have 100,000 subjects
    QSet<QString> folders;
    for (int i = 0; i < subjects.size(); ++i) {
        // The place grows in steps: subjects[2], then subjects[2] (ann), then a ": " so that a
        // quoted key can follow. checkKeys is called before the last step, because add puts a
        // colon after the place itself.
        QString place = QStringLiteral("subjects[%1]").arg(i);
        if (!subjects.at(i).isObject()) {
            problems.add(place, QStringLiteral("expected an object"));
            continue;
        }
        const QJsonObject object = subjects.at(i).toObject();
        StudySubject subject;
        // A name that is not text comes out empty and is refused below like a missing one.
        subject.name = object.value(QLatin1String("name")).toString();
        if (!subject.name.isEmpty())
            place += QStringLiteral(" (%1)").arg(subject.name);
        checkKeys(object, AnalysisKeys + FileKeys + QStringList{QStringLiteral("name"), groupSubjectKey()}, place,
                  problems);
        place += QStringLiteral(": ");

        const QString trimmed = subject.name.trimmed();
        // The first reason that applies is the one reported. Just the names that get past all of
        // them enter the sets, so a refused name does not make a later subject look like a
        // duplicate.
        if (subject.name.isEmpty()) {
            problems.add(place + QStringLiteral("\"name\""), QStringLiteral("expected a non-empty text"));
        } else if (const QString control = firstControlCharacter(subject.name); !control.isEmpty()) {
            // `list` prints one name per line for job arrays, and the name becomes a folder name.
            problems.add(place + QStringLiteral("\"name\""),
                         QStringLiteral("%1 holds %2; a subject's name is one line of `list` and names its output "
                                        "folder, so it holds no control characters")
                             .arg(quoted(subject.name), control));
        } else if (trimmed == QLatin1String(".") || trimmed == QLatin1String("..") || trimmed != subject.name) {
            // The name becomes a folder name: it must neither climb up nor
            // differ from another only by blanks.
            problems.add(place + QStringLiteral("\"name\""),
                         QStringLiteral("%1 cannot name an output folder").arg(quoted(subject.name)));
        } else if (const QString why = folderNameRefusal(subject.name); !why.isEmpty()) {
            problems.add(place + QStringLiteral("\"name\""), QStringLiteral("%1 %2").arg(quoted(subject.name), why));
        } else if (names.contains(subject.name)) {
            problems.add(place + QStringLiteral("\"name\""),
                         QStringLiteral("duplicate subject name %1").arg(quoted(subject.name)));
        } else {
            names.insert(subject.name);
            subject.folder = exportnames::safePart(subject.name);
            // Different names can still share a folder, because safePart may change them or
            // because they differ in case alone. "Ann" and "ann" pass the test for duplicates but
            // clash here where their folders differ just in case.
            if (folders.contains(subject.folder.toLower()))
                problems.add(place + QStringLiteral("\"name\""),
                             QStringLiteral("%1 gives the same output folder as another subject")
                                 .arg(quoted(subject.name)));
            folders.insert(subject.folder.toLower());
        }

        // Runs for a subject with a refused name too, so that its other mistakes appear in the
        // same report. The copy comes first, then the subject's keys over it, then the files,
        // which need the copied denoising options.
        subject.analysis = defaults;
        readAnalysis(object, place, &subject.analysis, problems);
        readFiles(object, base, place, denoiseRead, &subject, problems);
        // Maps are chosen for the study, but the kind of files and the windows can differ between
        // subjects, so the clash is looked for in each one. This needs the kind that readFiles has
        // just set. The chain reports the first clash alone.
        if (subject.analysis.maps.requested && subject.kind == InputKind::HostFiles)
            problems.add(place.chopped(2), QStringLiteral("\"maps\" needs a NIfTI or surface run; the host's files "
                                                          "give no voxels to map"));
        else if (subject.analysis.maps.requested && subject.analysis.dynamic)
            problems.add(place.chopped(2), QStringLiteral("\"maps\" are made for the whole run or per protocol "
                                                          "interval, not for sliding windows (\"dynamic\")"));
        else if (subject.analysis.maps.requested && subject.kind == InputKind::Surface && !subject.analysis.maps.atlasMask)
            problems.add(QStringLiteral("\"maps\".\"mask\""), QStringLiteral("a mask file is for NIfTI runs; a "
                                                                             "surface run's maps cover the atlas's grayordinates"));
        result.subjects.append(subject);
    }

    // Taken from the JSON and not from result.subjects, which lacks the entries that are not
    // objects. This list has one name, possibly empty, for each entry, and so keeps the same
    // indices as `subjects`.
    QStringList given;
    for (const QJsonValue &subject : subjects)
        given.append(subject.toObject().value(QLatin1String("name")).toString());
    readGroupStatistics(top, subjects, given, &result.statistics,
                        [&](const QString &place, const QString &text) { problems.add(place, text); });
    // Waits for a study without problems: the model is read against the list of subjects, and one
    // with gaps or refused names would lead to problems that are mere consequences.
    if (top.contains(QLatin1String("model")) && problems.count == 0) {
        QVector<ModelSubject> modelSubjects;
        for (const StudySubject &subject : qAsConst(result.subjects))
            modelSubjects.append(ModelSubject{subject.name, subject.analysis.scope != core::Scope::WholeRun});
        readModel(top.value(QLatin1String("model")), base.absolutePath(), modelSubjects, &result.statistics.model,
                  [&](const QString &place, const QString &text) { problems.add(place, text); });
    }

    // Counts the entries in the JSON, so a pair with one broken entry is not also told that it is
    // too small.
    if (result.group.requested && subjects.size() < 2)
        problems.add(QStringLiteral("\"group\""), QStringLiteral("a comparison needs at least two subjects"));

    // The last gate. `result` has been filled along the way even where problems were found, and
    // must not reach the caller in that state.
    if (problems.count > 0)
        return false;
    *study = result;
    return true;
}

} // namespace batch

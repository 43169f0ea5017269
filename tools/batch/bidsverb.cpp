/*
 * Turns the command line of `bids` into a JSON study file with one subject per run. Some usage
 * errors end the command at once with UsageError, whereas problems with the atlas, the output path
 * and the runs are gathered in one list and reported together with Failed. The study file is
 * written, and its folder created, only when that list is empty. The denoising options are read
 * first, because they decide whether each run needs a confounds table.
 */
#include "tools/batch/bidsverb.h"

#include "tools/batch/bidslayout.h"
#include "tools/batch/messagetext.h"
#include "tools/batch/outputs.h"

#include "core/denoisekeys.h"
#include "core/denoise/strategy.h"
#include "core/files/savefile.h"
#include "core/surface/grayordinates.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace batch {

core::Error parseDenoiseOption(const QString &value, core::denoise::DenoiseOptions *options)
{
    // detrend,high_pass=0.01,trans_* turns detrending on, stores 0.01 as the cut-off and adds
    // trans_* to the confounds. Items are stored as they are read, so after an error those before
    // it are already in *options. An empty value splits into one empty item and is refused.
    const QStringList items = value.split(QLatin1Char(','));
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            return core::Error::plain(
                QStringLiteral("--denoise %1: an empty item; separate the items by single commas").arg(value));
        if (item == QLatin1String("detrend")) {
            options->detrend = true;
        } else if (item.startsWith(QLatin1String("high_pass="))) {
            bool ok = false;
            const double hz = item.mid(int(qstrlen("high_pass="))).toDouble(&ok);
            // !(hz > 0) also refuses NaN, for which hz <= 0 would be false; infinity passes that
            // test and is caught by isfinite.
            if (!ok || !(hz > 0) || !std::isfinite(hz))
                return core::Error::plain(QStringLiteral("--denoise %1: expected high_pass=F with a cut-off F above 0 "
                                                         "Hz, such as high_pass=0.01")
                                              .arg(item));
            // The last high_pass wins, also across several --denoise options.
            options->highPassHz = hz;
        } else if (item.contains(QLatin1Char('='))) {
            // Has to follow the high_pass= test. A mistyped setting such as highpass=0.01 ends
            // here and is not taken for a column name.
            return core::Error::plain(QStringLiteral("--denoise %1: unknown setting; the items are detrend, "
                                                     "high_pass=F and confound column names or patterns")
                                          .arg(item));
        } else if (!options->confounds.contains(item)) {
            // Other text counts as a column name or pattern and is not compared with a confounds
            // table here; a repeat is dropped.
            options->confounds.append(item);
        }
    }
    return core::Error();
}

int bidsCommand(const commandline::CommandLine &line, const LineSink &sink)
{
    core::denoise::DenoiseOptions denoising;
    if (line.isSet(QStringLiteral("strategy"))) {
        // The parser checked the name.
        core::denoise::StrategyName name = core::denoise::StrategyName::None;
        core::denoise::strategyNamed(line.value(QStringLiteral("strategy")), &name);
        denoising.strategy = core::denoise::presetStrategy(name);
        denoising.censoring = core::denoise::presetCensoring(name);
    }
    // The items go into the same options as the strategy, so --denoise can be repeated and
    // combined with --strategy.
    for (const QString &value : line.values(QStringLiteral("denoise"))) {
        if (const core::Error refused = parseDenoiseOption(value, &denoising); refused.isSet()) {
            sink(refused.toString());
            return UsageError;
        }
    }

    const QString root = QFileInfo(line.arguments.at(0)).absoluteFilePath();
    if (!QFileInfo(root).isDir()) {
        sink(QStringLiteral("error: %1: not a folder").arg(shown(line.arguments.at(0))));
        return UsageError;
    }
    // From here on problems are gathered and not returned one at a time, so that the user sees
    // them together.
    QStringList problems;
    // A surface atlas names its regions itself, and labels surface runs.
    const QStringList atlasFiles = line.values(QStringLiteral("atlas"));
    // The first atlas file alone decides this, and with it the form of the runs that are looked
    // for.
    const bool surface = !atlasFiles.isEmpty()
                         && (core::surface::isGiftiPath(atlasFiles.first()) || core::surface::isCiftiPath(atlasFiles.first()));
    if (!surface && !line.isSet(QStringLiteral("labels"))) {
        sink(QStringLiteral("bids needs --labels for a NIfTI atlas"));
        return UsageError;
    }
    // Made absolute against the working folder, because relativeFilePath below would read a
    // relative path as starting at the study folder. From /data, atlas/a.nii with the output
    // out/study.json is written as ../atlas/a.nii.
    const QString atlasPath = QFileInfo(atlasFiles.first()).absoluteFilePath();
    const QString atlasRight = atlasFiles.size() > 1 ? QFileInfo(atlasFiles.at(1)).absoluteFilePath() : QString();
    // Empty for a surface atlas, so a --labels given by mistake is reported once and its file is
    // not checked.
    const QString labelsPath = surface ? QString() : QFileInfo(line.value(QStringLiteral("labels"))).absoluteFilePath();
    const bool giftiAtlas = core::surface::isGiftiPath(atlasPath);
    // Two files and a GIFTI atlas have to go together: one label.gii gives false != true and two
    // NIfTI files give true != false, so both are refused. More than two files are refused for
    // either kind.
    if (atlasFiles.size() > 2 || (atlasFiles.size() == 2) != giftiAtlas)
        problems.append(giftiAtlas ? QStringLiteral("--atlas: a GIFTI atlas is two label.gii files, the left hemisphere's "
                                                    "then the right's: give --atlas twice")
                                   : QStringLiteral("--atlas: give one atlas file (twice only for the two hemispheres' "
                                                    "label.gii)"));
    if (surface && line.isSet(QStringLiteral("labels")))
        problems.append(QStringLiteral("--labels: a surface atlas names its regions in its label table; leave it out"));
    QStringList checked{atlasPath};
    if (!atlasRight.isEmpty())
        checked.append(atlasRight);
    if (!labelsPath.isEmpty())
        checked.append(labelsPath);
    for (const QString &file : qAsConst(checked)) {
        if (!QFileInfo(file).isFile())
            problems.append(QStringLiteral("%1: %2").arg(shown(file), QFileInfo::exists(file)
                                                                          ? QStringLiteral("not a file")
                                                                          : QStringLiteral("file not found")));
    }
    const QString studyPath = QFileInfo(line.value(QStringLiteral("output"))).absoluteFilePath();
    // --force replaces a study file, never a device, a pipe or a folder, nor
    // a file a link leads to outside the study file's folder.
    const QString studyFolder = QFileInfo(studyPath).absolutePath();
    // --force is looked at only when this check has passed, so it cannot override a refusal.
    if (const core::Error refusal = core::checkReplaceable(studyPath, studyFolder); refusal.isSet())
        problems.append(refusal.toString());
    else if (QFileInfo::exists(studyPath) && !line.isSet(QStringLiteral("force")))
        problems.append(QStringLiteral("%1: exists; give --force to replace it").arg(shown(studyPath)));

    const bids::RunFilter filter{line.value(QStringLiteral("task")), line.value(QStringLiteral("space")),
                                 line.value(QStringLiteral("desc")),
                                 !surface     ? bids::RunFilter::Form::Volume
                                 : giftiAtlas ? bids::RunFilter::Form::Gifti
                                              : bids::RunFilter::Form::Cifti};
    QVector<bids::RunFiles> runs;
    QStringList leftOut;
    // The result can be ignored because findRuns adds its problems to those above, and the whole
    // list is tested before anything is written.
    bids::findRuns(root, filter, &runs, &problems, &leftOut);
    for (const QString &warning : qAsConst(leftOut))
        sink(QStringLiteral("warning: ") + warning);
    // Said only when nothing else is wrong, since a problem such as a missing hemisphere may be
    // what left the list empty.
    if (runs.isEmpty() && problems.isEmpty()) {
        QStringList taken;
        if (!filter.task.isEmpty())
            taken.append(QStringLiteral("task-") + filter.task);
        if (!filter.space.isEmpty())
            taken.append(QStringLiteral("space-") + filter.space);
        if (!filter.desc.isEmpty())
            taken.append(QStringLiteral("desc-") + filter.desc);
        // With --task rest and --space MNI the message ends in "with task-rest, space-MNI below
        // it".
        problems.append(QStringLiteral("%1: no runs found: no %2%3 below it")
                            .arg(shown(root),
                                 !surface     ? QStringLiteral("*_bold.nii or *_bold.nii.gz")
                                 : giftiAtlas ? QStringLiteral("*_hemi-L_*_bold.func.gii with its hemi-R file (for a label.gii atlas)")
                                              : QStringLiteral("*_bold.dtseries.nii (for a dlabel.nii atlas)"),
                                 taken.isEmpty() ? QString()
                                                              : QStringLiteral(" with ") + taken.join(QStringLiteral(", "))));
    }
    const bool needsEvents = line.isSet(QStringLiteral("use-protocol"));
    // Asked once --strategy and --denoise have both been read, since either can bring in confound
    // columns.
    const bool needsConfounds = core::denoise::readsConfounds(denoising);
    // The runs findRuns could settle are checked even if others had problems, so their missing
    // files appear in the same report.
    for (const bids::RunFiles &run : qAsConst(runs)) {
        if (needsEvents && run.events.isEmpty())
            problems.append(QStringLiteral("%1: %2 has no *_events.tsv, which --use-protocol needs")
                                .arg(run.name, shown(QDir(root).relativeFilePath(run.bold))));
        if (needsConfounds && run.confounds.isEmpty())
            problems.append(QStringLiteral("%1: %2 has no *_desc-confounds_timeseries.tsv, which the confound columns "
                                           "of --denoise and --strategy need")
                                .arg(run.name, shown(QDir(root).relativeFilePath(run.bold))));
    }
    if (!problems.isEmpty()) {
        for (const QString &problem : qAsConst(problems))
            sink(QStringLiteral("error: ") + problem);
        return Failed;
    }

    // Paths relative to the study file, as the study file reads them.
    const QDir base = QFileInfo(studyPath).absoluteDir();
    QJsonArray subjects;
    for (const bids::RunFiles &run : qAsConst(runs)) {
        // A volume or CIFTI run becomes a plain string, a GIFTI pair an array with the left
        // hemisphere first. The atlas goes through the same choice and is repeated in each
        // subject.
        const auto fileOrPair = [&](const QString &first, const QString &second) {
            return second.isEmpty() ? QJsonValue(base.relativeFilePath(first))
                                    : QJsonValue(QJsonArray{base.relativeFilePath(first), base.relativeFilePath(second)});
        };
        QJsonObject subject{{QStringLiteral("name"), run.name},
                            {QStringLiteral("bold"), fileOrPair(run.bold, run.boldRight)},
                            {QStringLiteral("atlas"), fileOrPair(atlasPath, atlasRight)}};
        if (!surface)
            subject.insert(QStringLiteral("labels"), base.relativeFilePath(labelsPath));
        // Events are written whenever they were found, even without --use-protocol. Confounds are
        // written only when the denoising reads them, and the check above has then made sure that
        // each run has a table.
        if (!run.events.isEmpty())
            subject.insert(QStringLiteral("events"), base.relativeFilePath(run.events));
        if (needsConfounds)
            subject.insert(QStringLiteral("confounds"), base.relativeFilePath(run.confounds));
        subjects.append(subject);
    }
    QJsonObject study{{QStringLiteral("subjects"), subjects}};
    // Both settings apply to the whole study, so they stand beside the subjects, and each is left
    // out when not in use.
    if (needsEvents)
        study.insert(QStringLiteral("use_protocol"), true);
    if (denoising.any())
        study.insert(QStringLiteral("denoise"), core::denoise::denoiseKeys(denoising));
    // Created only now, so that a command refused above leaves no new folder behind.
    if (!QDir().mkpath(base.absolutePath())) {
        sink(QStringLiteral("error: %1: the folder cannot be created").arg(shown(base.absolutePath())));
        return Failed;
    }
    if (const core::Error failure = core::saveWholeFile(studyPath, jsonBytes(study), studyFolder); failure.isSet()) {
        sink(QStringLiteral("error: ") + failure.toString());
        return Failed;
    }
    // Counts the runs with events in the study file, whether or not use_protocol is set.
    int withEvents = 0;
    for (const bids::RunFiles &run : qAsConst(runs))
        withEvents += run.events.isEmpty() ? 0 : 1;
    sink(QStringLiteral("wrote %1: %2 run%3 (%4 with events)")
             .arg(shown(studyPath))
             .arg(runs.size())
             .arg(runs.size() == 1 ? "" : "s")
             .arg(withEvents));
    return Success;
}

} // namespace batch

#include "tools/batch/bidsverb.h"

#include "tools/batch/bidslayout.h"
#include "tools/batch/messagetext.h"
#include "tools/batch/outputs.h"

#include "core/denoise/denoisekeys.h"
#include "core/denoise/strategy.h"
#include "core/files/savefile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace batch {

core::Error parseDenoiseOption(const QString &value, core::denoise::DenoiseOptions *options)
{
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
            if (!ok || !(hz > 0) || !std::isfinite(hz))
                return core::Error::plain(QStringLiteral("--denoise %1: expected high_pass=F with a cut-off F above 0 "
                                                         "Hz, such as high_pass=0.01")
                                              .arg(item));
            options->highPassHz = hz;
        } else if (item.contains(QLatin1Char('='))) {
            return core::Error::plain(QStringLiteral("--denoise %1: unknown setting; the items are detrend, "
                                                     "high_pass=F and confound column names or patterns")
                                          .arg(item));
        } else if (!options->confounds.contains(item)) {
            options->confounds.append(item);
        }
    }
    return core::Error();
}

int bidsCommand(const QStringList &arguments, const LineSink &sink, const LineSink &out)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a study file with one subject per run of a BIDS folder: its *_bold.nii[.gz], the events and the "
        "confounds table that belong to it, and the atlas given."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    const QCommandLineOption atlas(QStringLiteral("atlas"), QStringLiteral("the label atlas, on the runs' grid"),
                                   QStringLiteral("file"));
    const QCommandLineOption labels(QStringLiteral("labels"), QStringLiteral("the atlas's labels file"),
                                    QStringLiteral("file"));
    const QCommandLineOption task(QStringLiteral("task"), QStringLiteral("only runs of this task"),
                                  QStringLiteral("name"));
    const QCommandLineOption space(QStringLiteral("space"), QStringLiteral("only runs in this space (space-NAME)"),
                                   QStringLiteral("name"));
    const QCommandLineOption desc(QStringLiteral("desc"), QStringLiteral("only runs with this desc-NAME"),
                                  QStringLiteral("name"));
    const QCommandLineOption denoise(QStringLiteral("denoise"),
                                     QStringLiteral("comma-separated: confound column names or patterns "
                                                    "(trans_*), detrend, high_pass=F (Hz); may be repeated"),
                                     QStringLiteral("layout"));
    const QCommandLineOption strategy(QStringLiteral("strategy"),
                                      QStringLiteral("a confound strategy: %1 (docs/denoising.md)")
                                          .arg(core::denoise::strategyNames().join(QStringLiteral(", "))),
                                      QStringLiteral("name"));
    const QCommandLineOption useProtocol(QStringLiteral("use-protocol"),
                                         QStringLiteral("one matrix per event interval; every run needs events"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("the study file to write"), QStringLiteral("file"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("replace the study file if it exists"));
    parser.addOptions({help, atlas, labels, task, space, desc, denoise, strategy, useProtocol, output, force});
    parser.addPositionalArgument(QStringLiteral("bids"), QStringLiteral("the command"));
    parser.addPositionalArgument(QStringLiteral("dir"), QStringLiteral("the BIDS folder"));

    const QString usage = QStringLiteral("usage: weftmap-batch bids DIR --atlas FILE --labels FILE [--task NAME] "
                                         "[--space NAME] [--desc NAME] [--denoise ITEMS]... [--strategy NAME] [--use-protocol] "
                                         "-o STUDY.json [--force]");
    if (!parser.parse(arguments)) {
        sink(parser.errorText());
        sink(usage);
        return UsageError;
    }
    if (parser.isSet(help)) {
        out(parser.helpText());
        return Success;
    }
    const QStringList positional = parser.positionalArguments();
    QStringList missing;
    for (const QCommandLineOption *required : {&atlas, &labels, &output}) {
        if (!parser.isSet(*required))
            missing.append(QStringLiteral("--") + required->names().last());
    }
    if (positional.size() != 2 || !missing.isEmpty()) {
        if (!missing.isEmpty())
            sink(QStringLiteral("bids needs %1").arg(missing.join(QStringLiteral(", "))));
        sink(usage);
        return UsageError;
    }
    core::denoise::DenoiseOptions denoising;
    if (parser.isSet(strategy)) {
        core::denoise::StrategyName name = core::denoise::StrategyName::None;
        if (!core::denoise::strategyNamed(parser.value(strategy), &name)) {
            sink(QStringLiteral("--strategy %1: expected one of %2")
                     .arg(parser.value(strategy), core::denoise::strategyNames().join(QStringLiteral(", "))));
            return UsageError;
        }
        denoising.strategy = core::denoise::presetStrategy(name);
        denoising.censoring = core::denoise::presetCensoring(name);
    }
    for (const QString &value : parser.values(denoise)) {
        if (const core::Error refused = parseDenoiseOption(value, &denoising); refused.isSet()) {
            sink(refused.toString());
            return UsageError;
        }
    }

    const QString root = QFileInfo(positional.at(1)).absoluteFilePath();
    if (!QFileInfo(root).isDir()) {
        sink(QStringLiteral("error: %1: not a folder").arg(shown(positional.at(1))));
        return UsageError;
    }
    QStringList problems;
    const QString atlasPath = QFileInfo(parser.value(atlas)).absoluteFilePath();
    const QString labelsPath = QFileInfo(parser.value(labels)).absoluteFilePath();
    for (const QString &file : {atlasPath, labelsPath}) {
        if (!QFileInfo(file).isFile())
            problems.append(QStringLiteral("%1: %2").arg(shown(file), QFileInfo::exists(file)
                                                                          ? QStringLiteral("not a file")
                                                                          : QStringLiteral("file not found")));
    }
    const QString studyPath = QFileInfo(parser.value(output)).absoluteFilePath();
    // --force replaces a study file, never a device, a pipe or a folder, nor
    // a file a link leads to outside the study file's folder.
    const QString studyFolder = QFileInfo(studyPath).absolutePath();
    if (const core::Error refusal = core::checkReplaceable(studyPath, studyFolder); refusal.isSet())
        problems.append(refusal.toString());
    else if (QFileInfo::exists(studyPath) && !parser.isSet(force))
        problems.append(QStringLiteral("%1: exists; give --force to replace it").arg(shown(studyPath)));

    const bids::RunFilter filter{parser.value(task), parser.value(space), parser.value(desc)};
    QVector<bids::RunFiles> runs;
    QStringList leftOut;
    bids::findRuns(root, filter, &runs, &problems, &leftOut);
    for (const QString &line : qAsConst(leftOut))
        sink(QStringLiteral("warning: ") + line);
    if (runs.isEmpty() && problems.isEmpty()) {
        QStringList taken;
        if (!filter.task.isEmpty())
            taken.append(QStringLiteral("task-") + filter.task);
        if (!filter.space.isEmpty())
            taken.append(QStringLiteral("space-") + filter.space);
        if (!filter.desc.isEmpty())
            taken.append(QStringLiteral("desc-") + filter.desc);
        problems.append(QStringLiteral("%1: no runs found: no *_bold.nii or *_bold.nii.gz%2 below it")
                            .arg(shown(root), taken.isEmpty() ? QString()
                                                              : QStringLiteral(" with ") + taken.join(QStringLiteral(", "))));
    }
    const bool needsEvents = parser.isSet(useProtocol);
    const bool needsConfounds = core::denoise::readsConfounds(denoising);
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
        QJsonObject subject{{QStringLiteral("name"), run.name},
                            {QStringLiteral("bold"), base.relativeFilePath(run.bold)},
                            {QStringLiteral("atlas"), base.relativeFilePath(atlasPath)},
                            {QStringLiteral("labels"), base.relativeFilePath(labelsPath)}};
        if (!run.events.isEmpty())
            subject.insert(QStringLiteral("events"), base.relativeFilePath(run.events));
        if (needsConfounds)
            subject.insert(QStringLiteral("confounds"), base.relativeFilePath(run.confounds));
        subjects.append(subject);
    }
    QJsonObject study{{QStringLiteral("subjects"), subjects}};
    if (needsEvents)
        study.insert(QStringLiteral("use_protocol"), true);
    if (denoising.any())
        study.insert(QStringLiteral("denoise"), core::denoise::denoiseKeys(denoising));
    if (!QDir().mkpath(base.absolutePath())) {
        sink(QStringLiteral("error: %1: the folder cannot be created").arg(shown(base.absolutePath())));
        return Failed;
    }
    if (const core::Error failure = core::saveWholeFile(studyPath, jsonBytes(study), studyFolder); failure.isSet()) {
        sink(QStringLiteral("error: ") + failure.toString());
        return Failed;
    }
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

/*
 * Walks a folder tree once, sorts its files by their parsed names into bold files, events and
 * confounds, and then builds one entry per run from them. The walk recurses through linked
 * folders, and parseName decides for each file whether its name can be used. The bold files are
 * grouped by their entities without space, desc and hemi; a group must come down to one file, or
 * to a left and right pair, before closest looks up its events and confounds. Problems and
 * left-out files are collected instead of ending the walk, but only problems make findRuns return
 * false.
 */
#include "tools/batch/bidslayout.h"

#include "tools/batch/messagetext.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace batch::bids {
namespace {

// What tells the images of one run apart, not the run.
bool describesImage(const QString &key)
{
    // sub-01_space-MNI and sub-01_space-T1w are therefore two images of the run sub-01, and
    // findRuns asks for a choice between them.
    return key == QLatin1String("space") || key == QLatin1String("desc") || key == QLatin1String("hemi");
}

struct Found
{
    QString path;
    BidsName name;
};

// Whether every entity of `file` (but those in `ignored`) is in `run` with the same value.
bool belongsTo(const BidsName &file, const BidsName &run, const QStringList &ignored = {})
{
    for (const auto &[key, value] : file.entities) {
        // Values in a valid name are never empty, so an entity the run lacks reads as empty here
        // and fails the comparison. With desc ignored, desc-confounds_timeseries.tsv has nothing
        // left to compare and belongs to every run.
        if (!ignored.contains(key) && run.value(key) != value)
            return false;
    }
    return true;
}

QString shown(const QString &root, const QString &path)
{
    return printable(QDir::toNativeSeparators(QDir(root).relativeFilePath(path)));
}

bool alphanumeric(const QString &text)
{
    // Only ASCII counts; accented letters and other scripts are refused.
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
              || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return !text.isEmpty();
}

// The first character of `text` that is not a letter or digit, as a message names it.
QString firstForeign(const QString &text)
{
    for (const QChar c : text) {
        if (alphanumeric(QString(c)))
            continue;
        if (c == QLatin1Char(' '))
            return QStringLiteral("a space");
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return QStringLiteral("a quote (%1)").arg(c);
        if (c.category() == QChar::Other_Control)
            return firstControlCharacter(QString(c));
        return QStringLiteral("\"%1\"").arg(c);
    }
    return QString();
}

// Whether a file name ends as a run's does, in any case: what a user meant as one.
bool looksLikeRun(const QString &fileName)
{
    for (const char *ending : {"bold.nii", "bold.nii.gz", "bold.func.gii"}) {
        // Only the ending is compared, so sub-01_mybold.nii and sub-01_Bold.NII match too;
        // whyNotARun then says what keeps them out.
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Whether the file would be read as a run, its events, confounds or sidecar.
bool looksLikeInput(const QString &fileName)
{
    return looksLikeRun(fileName) || fileName.endsWith(QLatin1String("bold.json"), Qt::CaseInsensitive)
           || fileName.endsWith(QLatin1String("events.tsv"), Qt::CaseInsensitive)
           || fileName.endsWith(QLatin1String("timeseries.tsv"), Qt::CaseInsensitive);
}

// Whether the name is one of a subject's or session's folder.
bool looksLikeFolder(const QString &fileName)
{
    // The dot test keeps files such as sub-01_events.tsv from counting as folders.
    return (fileName.startsWith(QLatin1String("sub-")) || fileName.startsWith(QLatin1String("ses-")))
           && !fileName.contains(QLatin1Char('.'));
}

bool isSurfaceExtension(const QString &extension)
{
    return extension == QLatin1String(".func.gii") || extension == QLatin1String(".dtseries.nii");
}

bool isRunExtension(const QString &extension)
{
    return extension == QLatin1String(".nii") || extension == QLatin1String(".nii.gz") || isSurfaceExtension(extension);
}

bool isRun(const BidsName &name, RunFilter::Form form)
{
    if (!name.valid || name.suffix != QLatin1String("bold"))
        return false;
    switch (form) {
    case RunFilter::Form::Gifti: return name.extension == QLatin1String(".func.gii");
    case RunFilter::Form::Cifti: return name.extension == QLatin1String(".dtseries.nii");
    case RunFilter::Form::Volume: break;
    }
    // The extension starts at the first dot of the name, so .dtseries.nii is not taken for a .nii
    // volume.
    return name.extension == QLatin1String(".nii") || name.extension == QLatin1String(".nii.gz");
}

bool takes(const RunFilter &filter, const BidsName &name)
{
    // An entity the name lacks reads as empty, so a filter that is set refuses it: with task rest,
    // sub-01_bold.nii is not taken.
    return (filter.task.isEmpty() || name.value(QStringLiteral("task")) == filter.task)
           && (filter.space.isEmpty() || name.value(QStringLiteral("space")) == filter.space)
           && (filter.desc.isEmpty() || name.value(QStringLiteral("desc")) == filter.desc);
}

// Why a file that looks like a run is not one; empty when it is.
QString whyNotARun(const BidsName &name)
{
    // The fault comes first: an invalid name may have an empty suffix and has no entities, so the
    // tests below would give misleading reasons.
    if (!name.valid)
        return name.fault;
    if (name.suffix != QLatin1String("bold"))
        return QStringLiteral("the suffix is \"%1\"; a run's is \"bold\", in lower case").arg(printable(name.suffix));
    if (!isRunExtension(name.extension))
        return QStringLiteral("the extension is \"%1\"; a run's is \".nii\", \".nii.gz\", \".func.gii\" or "
                              "\".dtseries.nii\", in lower case")
            .arg(printable(name.extension));
    // findRuns pairs the hemispheres by this entity; without it a file could be put on neither
    // side.
    if (name.extension == QLatin1String(".func.gii") && name.value(QStringLiteral("hemi")) != QLatin1String("L")
        && name.value(QStringLiteral("hemi")) != QLatin1String("R"))
        return QStringLiteral("a func.gii run needs the entity hemi-L or hemi-R");
    return QString();
}

struct Walk
{
    QString root;
    RunFilter filter;
    QVector<Found> bolds;
    QVector<Found> events;
    QVector<Found> confounds;
    // Each entry makes findRuns return false.
    QStringList problems;
    // Files passed over with a reason, which do not make findRuns fail.
    QStringList leftOut;
    QSet<QString> above; // canonical paths of the folders being walked, against link loops

    void file(const QFileInfo &info);
    void folder(const QString &path);
};

void Walk::file(const QFileInfo &info)
{
    const QString path = info.absoluteFilePath();
    const QString fileName = info.fileName();
    const BidsName name = parseName(fileName);
    // A run the filter leaves out is left out on purpose.
    const bool filteredOut = name.valid && !takes(filter, name);
    // Comes before the isFile test, which is false for a dangling link as well and would report it
    // as a pipe or device. A folder name such as sub-01 has no "_" and so is not a valid name,
    // which means that the filter does not hide a missing subject folder.
    if (info.isSymLink() && !info.exists()) {
        if ((looksLikeInput(fileName) || looksLikeFolder(fileName)) && !filteredOut)
            problems.append(QStringLiteral("%1: a symbolic link to %2, which does not exist (an annexed file not "
                                           "fetched, a folder not mounted?); fetch it or remove the link")
                                .arg(shown(root, path), printable(info.symLinkTarget())));
        return;
    }
    if (!info.isFile()) {
        if (looksLikeRun(fileName) && !filteredOut)
            leftOut.append(QStringLiteral("%1: left out: a pipe, device or socket, not a regular file")
                               .arg(shown(root, path)));
        return;
    }
    // An invalid name never counts as filtered out, so a misspelt run is reported even when a
    // filter is set.
    if (looksLikeRun(fileName) && !filteredOut) {
        const QString why = whyNotARun(name);
        if (!why.isEmpty()) {
            leftOut.append(QStringLiteral("%1: left out: %2").arg(shown(root, path), why));
            return;
        }
    }
    if (!name.valid)
        return;
    // The form decides what a run is: with Volume, a well-named hemi-L func.gii file is passed
    // over without a message.
    if (isRun(name, filter.form)) {
        // A run the filter refuses gets this far without a message and is dropped here. Events and
        // confounds below are kept whatever the filter says, since their names need not carry the
        // image's space or desc.
        if (takes(filter, name))
            bolds.append({path, name});
    } else if (name.suffix == QLatin1String("events") && name.extension == QLatin1String(".tsv")
               && !name.value(QStringLiteral("task")).isEmpty()) {
        // The task is required because sub-01_events.tsv would otherwise belong to the subject's
        // runs of every task.
        events.append({path, name});
    } else if (name.suffix == QLatin1String("timeseries") && name.extension == QLatin1String(".tsv")
               && name.value(QStringLiteral("desc")) == QLatin1String("confounds")) {
        confounds.append({path, name});
    }
}

// Hidden files and folders (.git, .datalad) are not entered; System lists
// pipes and dangling links, so that they can be named.
void Walk::folder(const QString &path)
{
    // Links are resolved, so a folder has the same entry in `above` whichever way it was reached.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    above.insert(canonical);
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // isDir follows links: a linked folder is entered like a real one, while a dangling link
        // gives false and goes to file().
        if (entry.isDir()) {
            if (above.contains(entry.canonicalFilePath()))
                leftOut.append(QStringLiteral("%1: left out: a link back to a folder above it")
                                   .arg(shown(root, entry.absoluteFilePath())));
            else
                folder(entry.absoluteFilePath());
        } else {
            file(entry);
        }
    }
    // Only the folders above the current one stay in the set, so a folder linked from two places
    // side by side is walked both times and not taken for a loop.
    above.remove(canonical);
}

// Of `files`, the one that belongs to `run` with most entities; empty when
// none does, and a problem when two are equally close.
QString closest(const QString &root, const QVector<Found> &files, const BidsName &run, const QString &runName,
                const QString &what, const QStringList &ignored, QStringList *problems)
{
    const Found *best = nullptr;
    const Found *tie = nullptr;
    for (const Found &file : files) {
        if (!belongsTo(file.name, run, ignored))
            continue;
        // For the run sub-01_task-rest, task-rest_events.tsv matches with one entity and
        // sub-01_task-rest_events.tsv with two, so the second wins in either order. A closer file
        // also clears a tie between files it beats.
        if (!best || file.name.entities.size() > best->name.entities.size()) {
            best = &file;
            tie = nullptr;
        } else if (file.name.entities.size() == best->name.entities.size()) {
            tie = &file;
        }
    }
    if (tie) {
        problems->append(QStringLiteral("%1: %2 and %3 are both its %4; keep one")
                             .arg(runName, shown(root, best->path), shown(root, tie->path), what));
        return QString();
    }
    return best ? best->path : QString();
}

// Why `part`, an entity of a name, is not one; empty when it is.
QString entityFault(const QString &part)
{
    // The first dash splits the part, so sub-01-02 has the value 01-02 and is refused below for
    // its second dash. Without a dash, left(-1) gives the whole part, but the function returns
    // before key and value are used.
    const int dash = part.indexOf(QLatin1Char('-'));
    const QString key = part.left(dash);
    const QString value = part.mid(dash + 1);
    if (part.isEmpty())
        return QStringLiteral("an empty part (two \"_\" in a row, or one at the start)");
    if (dash < 0)
        return QStringLiteral("the part \"%1\" is not KEY-VALUE").arg(printable(part));
    if (key.isEmpty() || value.isEmpty())
        return QStringLiteral("the part \"%1\" has no %2")
            .arg(printable(part), key.isEmpty() ? QStringLiteral("key") : QStringLiteral("value"));
    if (!alphanumeric(key) || !alphanumeric(value))
        return QStringLiteral("the part \"%1\" holds %2").arg(printable(part), firstForeign(alphanumeric(key) ? value : key));
    return QString();
}

} // namespace

QString BidsName::value(const QString &key) const
{
    // parseName refuses a repeated entity, so a valid name has at most one match.
    for (const auto &[k, v] : entities) {
        if (k == key)
            return v;
    }
    return QString();
}

BidsName parseName(const QString &fileName)
{
    static const QString rule = QStringLiteral("; a BIDS name is KEY-VALUE parts of letters and digits joined by "
                                               "\"_\", then the suffix");
    BidsName name;
    // Starting at the first dot keeps .nii.gz whole. It also means that an entity cannot hold a
    // dot: sub-01_run-1.5_bold.nii has the stem sub-01_run-1, and its last part, run-1, is refused
    // as a suffix for its dash.
    const int dot = fileName.indexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    name.extension = dot < 0 ? QString() : fileName.mid(dot);
    const QStringList parts = stem.split(QLatin1Char('_'));
    // At least one entity and a suffix are needed, so plain bold.nii is not valid.
    if (parts.size() < 2) {
        name.fault = QStringLiteral("no \"_\" before the suffix") + rule;
        return name;
    }
    name.suffix = parts.last();
    if (!alphanumeric(name.suffix)) {
        name.fault = (name.suffix.isEmpty() ? QStringLiteral("the suffix is empty")
                                            : QStringLiteral("the suffix \"%1\" holds %2")
                                                  .arg(printable(name.suffix), firstForeign(name.suffix)))
                     + rule;
        return name;
    }
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString fault = entityFault(parts.at(i));
        const QString key = parts.at(i).section(QLatin1Char('-'), 0, 0);
        // A part that passed entityFault has a non-empty value, so a value already stored under
        // this key means a repeat.
        if (!fault.isEmpty() || !name.value(key).isEmpty()) {
            name.fault = fault.isEmpty()
                             ? QStringLiteral("the entity \"%1\" is given twice; a BIDS name gives each entity once")
                                   .arg(key)
                             : fault + rule;
            // A refused name keeps no entities, so value() gives empty for each key and not half
            // of a name.
            name.entities.clear();
            return name;
        }
        name.entities.append(qMakePair(key, parts.at(i).mid(key.size() + 1)));
    }
    name.valid = true;
    return name;
}

bool findRuns(const QString &root, const RunFilter &filter, QVector<RunFiles> *runs, QStringList *problems,
              QStringList *leftOut)
{
    // The caller's list may already hold entries, so success is judged by whether it grew.
    const int before = problems->size();
    Walk walk;
    walk.root = root;
    walk.filter = filter;
    walk.folder(root);
    leftOut->append(walk.leftOut);
    problems->append(walk.problems);
    const QVector<Found> &bolds = walk.bolds;
    const QVector<Found> &events = walk.events;
    const QVector<Found> &confounds = walk.confounds;

    // One run per name: the entities without those that describe the image.
    QMap<QString, QVector<Found>> byRun;
    for (const Found &bold : qAsConst(bolds)) {
        QStringList parts;
        for (const auto &[key, value] : bold.name.entities) {
            // sub-01_task-rest_space-MNI_desc-preproc gives the key sub-01_task-rest. The entities
            // keep the order of the file name, which is therefore part of the key.
            if (!describesImage(key))
                parts.append(key + QLatin1Char('-') + value);
        }
        byRun[parts.join(QLatin1Char('_'))].append(bold);
    }
    QVector<RunFiles> found;
    for (auto run = byRun.cbegin(); run != byRun.cend(); ++run) {
        // The two hemispheres of one surface run.
        const auto hemisphere = [&](int i) { return run.value().at(i).name.value(QStringLiteral("hemi")); };
        // The size is tested first because hemisphere() reads by index. Space and desc have to
        // agree as well, so a left file in one space is not joined to a right file in another.
        const bool pair = run.value().size() == 2 && !hemisphere(0).isEmpty() && !hemisphere(1).isEmpty()
                          && hemisphere(0) != hemisphere(1)
                          && run.value().at(0).name.value(QStringLiteral("space")) == run.value().at(1).name.value(QStringLiteral("space"))
                          && run.value().at(0).name.value(QStringLiteral("desc")) == run.value().at(1).name.value(QStringLiteral("desc"));
        const bool lone = run.value().size() == 1 && !run.value().first().name.value(QStringLiteral("hemi")).isEmpty();
        if (lone) {
            problems->append(QStringLiteral("%1: %2 has no file of the other hemisphere")
                                 .arg(run.key(), shown(root, run.value().first().path)));
            // The run is dropped but the loop goes on, so one call reports the problems of the
            // other runs too.
            continue;
        }
        // Both hemispheres in two spaces make four files of one run and end here as well.
        if (run.value().size() > 1 && !pair) {
            QStringList files;
            for (const Found &bold : run.value())
                files.append(shown(root, bold.path));
            std::sort(files.begin(), files.end());
            problems->append(QStringLiteral("%1: %2 files are this run (%3); choose one with --space NAME or "
                                            "--desc NAME")
                                 .arg(run.key())
                                 .arg(files.size())
                                 .arg(files.join(QStringLiteral(", "))));
            continue;
        }
        // The walk may meet the right hemisphere first, for instance in a folder that sorts
        // earlier. Then the left file is at index 1 and the right one at 1 - 1 = 0. A single file
        // is at index 0.
        const int left = pair && hemisphere(1) == QLatin1String("L") ? 1 : 0;
        const Found &bold = run.value().at(left);
        RunFiles files;
        files.name = run.key();
        files.bold = bold.path;
        if (pair)
            files.boldRight = run.value().at(1 - left).path;
        files.events = closest(root, events, bold.name, run.key(), QStringLiteral("events file"), {}, problems);
        // desc is ignored because the table's own is confounds while the image's may be preproc;
        // comparing them would turn the table down.
        files.confounds = closest(root, confounds, bold.name, run.key(), QStringLiteral("confounds table"),
                                  {QStringLiteral("desc")}, problems);
        found.append(files);
    }
    // The map orders its keys as text, with run-10 before run-2; numeric mode compares the digits
    // as numbers and puts run-2 first.
    QCollator natural;
    natural.setNumericMode(true);
    std::sort(found.begin(), found.end(),
              [&natural](const RunFiles &a, const RunFiles &b) { return natural.compare(a.name, b.name) < 0; });
    *runs = found;
    // The runs that could be settled are handed over even after a problem, so a caller has to look
    // at this result or at the list before relying on them.
    return problems->size() == before;
}

} // namespace batch::bids

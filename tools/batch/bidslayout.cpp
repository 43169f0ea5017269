/*
 * Walks a folder tree, parses the file names and sorts the files it can use into images, events
 * files and confounds tables. Images are then grouped by their name without space and desc, and a
 * group of exactly one becomes a run, to which the closest matching events file and confounds
 * table are added. Names that do not parse are passed over in silence, but a choice between equals
 * is never made: it becomes a line in `problems`, and the result tells whether this search added
 * such lines.
 */
#include "tools/batch/bidslayout.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace batch::bids {
namespace {

// What tells the images of one run apart, not the run.
bool describesImage(const QString &key)
{
    return key == QLatin1String("space") || key == QLatin1String("desc");
}

struct Found
{
    QString path;
    BidsName name;
};

// Whether every entity of `file` (but those in `ignored`) is in `run` with the same value.
bool belongsTo(const BidsName &file, const BidsName &run, const QStringList &ignored = {})
{
    // The test goes one way: a file may have fewer entities than the run, so task-rest fits
    // sub-01_task-rest, but not more. An entity the run lacks reads as empty, which differs from a
    // parsed value, as those have at least one character.
    for (const auto &[key, value] : file.entities) {
        if (!ignored.contains(key) && run.value(key) != value)
            return false;
    }
    return true;
}

QString shown(const QString &root, const QString &path)
{
    return QDir::toNativeSeparators(QDir(root).relativeFilePath(path));
}

// Of `files`, the one that belongs to `run` with most entities; empty when
// none does, and a problem when two are equally close.
QString closest(const QString &root, const QVector<Found> &files, const BidsName &run, const QString &runName,
                const QString &what, const QStringList &ignored, QStringList *problems)
{
    // Both point into `files`, which must not change while they are in use.
    const Found *best = nullptr;
    const Found *tie = nullptr;
    for (const Found &file : files) {
        if (!belongsTo(file.name, run, ignored))
            continue;
        // A closer file also clears a tie among less close ones: with 1, 1 and 2 entities the
        // third wins and no problem is reported. The order of the files does not matter.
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

} // namespace

QString BidsName::value(const QString &key) const
{
    for (const auto &[k, v] : entities) {
        if (k == key)
            return v;
    }
    return QString();
}

// Fields are filled as the name is read, so a result that is not valid may still hold some of
// them; check `valid` first.
BidsName parseName(const QString &fileName)
{
    static const QRegularExpression alphanumeric(QStringLiteral("^[A-Za-z0-9]+$"));
    BidsName name;
    // Cuts at the first dot, so that .nii.gz stays whole.
    const int dot = fileName.indexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    name.extension = dot < 0 ? QString() : fileName.mid(dot);
    const QStringList parts = stem.split(QLatin1Char('_'));
    // A valid name needs at least one entity and a suffix.
    if (parts.size() < 2)
        return name;
    name.suffix = parts.last();
    if (!alphanumeric.match(name.suffix).hasMatch())
        return name;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const int dash = parts.at(i).indexOf(QLatin1Char('-'));
        const QString key = parts.at(i).left(dash);
        const QString value = parts.at(i).mid(dash + 1);
        // The split is at the first dash, so a second one lands in the value and fails the check:
        // desc-a-b is refused. A repeated key is refused too, so value() has a single answer.
        if (dash < 0 || !alphanumeric.match(key).hasMatch() || !alphanumeric.match(value).hasMatch()
            || !name.value(key).isEmpty())
            return name;
        name.entities.append(qMakePair(key, value));
    }
    name.valid = true;
    return name;
}

bool findRuns(const QString &root, const RunFilter &filter, QVector<RunFiles> *runs, QStringList *problems)
{
    QVector<Found> bolds;
    QVector<Found> events;
    QVector<Found> confounds;
    // Without QDir::Hidden, hidden folders (.git, .datalad) are not entered.
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QFileInfo(it.next()).absoluteFilePath();
        const BidsName name = parseName(it.fileName());
        if (!name.valid)
            continue;
        if (name.suffix == QLatin1String("bold")
            && (name.extension == QLatin1String(".nii") || name.extension == QLatin1String(".nii.gz"))) {
            // The filter applies to images alone; events files and confounds tables are matched to
            // the chosen images later.
            if ((filter.task.isEmpty() || name.value(QStringLiteral("task")) == filter.task)
                && (filter.space.isEmpty() || name.value(QStringLiteral("space")) == filter.space)
                && (filter.desc.isEmpty() || name.value(QStringLiteral("desc")) == filter.desc))
                bolds.append({path, name});
        } else if (name.suffix == QLatin1String("events") && name.extension == QLatin1String(".tsv")
                   && !name.value(QStringLiteral("task")).isEmpty()) {
            events.append({path, name});
        } else if (name.suffix == QLatin1String("timeseries") && name.extension == QLatin1String(".tsv")
                   && name.value(QStringLiteral("desc")) == QLatin1String("confounds")) {
            confounds.append({path, name});
        }
    }

    // One run per name: the entities without those that describe the image.
    QMap<QString, QVector<Found>> byRun;
    for (const Found &bold : qAsConst(bolds)) {
        QStringList parts;
        for (const auto &[key, value] : bold.name.entities) {
            if (!describesImage(key))
                parts.append(key + QLatin1Char('-') + value);
        }
        // Images that differ just in space or desc meet under one key here.
        byRun[parts.join(QLatin1Char('_'))].append(bold);
    }
    // The caller may pass in a list that already has entries, so success is measured by its
    // growth.
    const int before = problems->size();
    QVector<RunFiles> found;
    for (auto run = byRun.cbegin(); run != byRun.cend(); ++run) {
        if (run.value().size() > 1) {
            QStringList files;
            for (const Found &bold : run.value())
                files.append(shown(root, bold.path));
            // The folder walk has no fixed order; sorting keeps the message the same from one call
            // to the next.
            std::sort(files.begin(), files.end());
            problems->append(QStringLiteral("%1: %2 files are this run (%3); choose one with --space NAME or "
                                            "--desc NAME")
                                 .arg(run.key())
                                 .arg(files.size())
                                 .arg(files.join(QStringLiteral(", "))));
            continue;
        }
        const Found &bold = run.value().first();
        RunFiles files;
        files.name = run.key();
        files.bold = bold.path;
        files.events = closest(root, events, bold.name, run.key(), QStringLiteral("events file"), {}, problems);
        // desc is left out of the comparison because a table has desc-confounds, while the image
        // has another desc or none.
        files.confounds = closest(root, confounds, bold.name, run.key(), QStringLiteral("confounds table"),
                                  {QStringLiteral("desc")}, problems);
        // A run with a tie is kept, with that path empty; the tie is already in `problems`.
        found.append(files);
    }
    // Compares digits as numbers, so run-2 comes before run-10, unlike in the map's order.
    QCollator natural;
    natural.setNumericMode(true);
    std::sort(found.begin(), found.end(),
              [&natural](const RunFiles &a, const RunFiles &b) { return natural.compare(a.name, b.name) < 0; });
    *runs = found;
    return problems->size() == before;
}

} // namespace batch::bids

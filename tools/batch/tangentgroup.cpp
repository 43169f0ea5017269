/*
 * Finishes the tangent measure for a whole study from what the subjects' jobs left on disk. The
 * covariances of every tangent subject are read back through its record and handed to the core in
 * one call, since the mapping needs them all together. What comes back is written in two passes,
 * first a complete staging folder per subject, then the publishing. The lists of members, names,
 * results, staged folders and updated records share one order, so a position in one holds for the
 * others; Member::index leads back to the study and to `records`.
 */
#include "tools/batch/tangentgroup.h"

#include "tools/batch/outputfolder.h"
#include "tools/batch/outputs.h"
#include "tools/batch/resultfiles.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/subjectjob.h"

#include "core/files/inputfile.h"
#include "core/intervaltable.h"
#include "core/pipeline.h"

#include <QDir>
#include <QJsonArray>

#include <memory>
#include <vector>

namespace batch {
namespace {

struct Member
{
    // Differs from the position among the members when other measures are mixed in: if subjects 0
    // and 2 are tangent, members 0 and 1 have index 0 and 2.
    int index = 0;             // in the study
    QString folder;            // absolute
    // Moved out when the core call is prepared; after that only index and folder are still used.
    core::Estimates estimates; // the covariances read back
};

// The labels the subject's job wrote its files with: each segment's, from the
// record's intervals (windows are labelled by their volumes).
SegmentNames segmentNames(const StudySubject &plan, const QJsonObject &record)
{
    SegmentNames names;
    for (const QJsonValue &value : record.value(QLatin1String("intervals")).toArray()) {
        const QJsonObject interval = value.toObject();
        core::Interval segment;
        segment.firstVolume = interval.value(QLatin1String("first")).toInt();
        segment.lastVolume = interval.value(QLatin1String("last")).toInt();
        segment.conditionName = interval.value(QLatin1String("condition")).toString();
        // Comes from the study, not from the record, and has to be set before label() is asked for
        // the name.
        segment.window = plan.analysis.dynamic;
        names.segments.append(segment.label());
    }
    for (const QJsonValue &seed : record.value(QLatin1String("seeds")).toArray())
        names.seeds.append(seed.toObject().value(QLatin1String("label")).toString());
    return names;
}

// Stops at the subject's first problem. Every false return must also append a line, because the
// caller ignores the result and counts the lines.
bool readCovariances(const StudySubject &plan, const QJsonObject &record, Member *member, QStringList *errors)
{
    const QJsonArray files =
        record.value(QLatin1String("outputs")).toObject().value(QLatin1String("covariance")).toArray();
    // A record without "outputs" or "covariance" ends up here too, as a missing JSON value reads
    // as an empty array.
    if (files.isEmpty()) {
        errors->append(QStringLiteral("%1: %2: lists no covariance files; run the subject again")
                           .arg(plan.name, QDir::toNativeSeparators(QDir(member->folder).filePath(subjectRecordFile()))));
        return false;
    }
    for (int k = 0; k < files.size(); ++k) {
        core::Result<Eigen::MatrixXf> read = readMatrixFile(QDir(member->folder).filePath(files.at(k).toString()));
        if (!read) {
            errors->append(QStringLiteral("%1: %2").arg(plan.name, read.error().toString()));
            return false;
        }
        Eigen::MatrixXf covariance = std::move(read).value();
        // The job leaves a segment that gives no sound covariance as NaN.
        if (!covariance.allFinite()) {
            estimators::EmptySegment empty;
            empty.index = k;
            empty.seeds = int(covariance.rows());
            empty.refusal = estimators::Refusal::NotPositiveDefinite;
            member->estimates.empty.append(empty);
        }
        // Appended for an empty segment as well, so that place k stays segment k: with three files
        // and NaN in the second, matrices holds three entries and empty holds one with index 1.
        member->estimates.matrices.append(std::move(covariance));
    }
    return true;
}

// Copies a file of the earlier folder into the staging folder, whole.
core::Error copyInto(const QString &from, const QString &to)
{
    const core::Result<QByteArray> read = core::inputs::readWhole(from, core::inputs::MatrixFile);
    if (!read)
        return core::Error::inFile(QDir::toNativeSeparators(from), read.error().reason);
    return writeFileAtomically(to, read.value());
}

} // namespace

bool completeTangentGroup(const Study &study, const QString &outDir, QVector<QJsonObject> &records,
                          TangentGroup *group, QStringList *errors)
{
    std::vector<Member> members;
    for (int i = 0; i < study.subjects.size(); ++i) {
        if (study.subjects.at(i).analysis.measure == core::Measure::Tangent)
            members.push_back({i, QDir(outDir).absoluteFilePath(study.subjects.at(i).folder), {}});
    }
    // Set before anything can fail, so it is true even when the step returns false; summary and
    // description are filled only on success.
    group->used = !members.empty();
    if (members.empty())
        return true;
    // The list may already hold lines from earlier work, so only growth counts as failure. All
    // members are read before the check, which reports every subject with a problem in one go.
    const int problems = errors->size();
    for (Member &member : members)
        readCovariances(study.subjects.at(member.index), records.at(member.index), &member, errors);
    if (errors->size() > problems)
        return false;

    // Each subject's pipeline ends here, from what its job wrote: the seeds,
    // their labels and the covariances.
    std::vector<core::TangentMember> tangentMembers;
    QStringList names;
    for (Member &member : members) {
        const StudySubject &plan = study.subjects.at(member.index);
        const QJsonObject &record = records.at(member.index);
        core::MeasureInput input;
        for (const QJsonValue &seed : record.value(QLatin1String("seeds")).toArray()) {
            input.seeds.append(seed.toObject().value(QLatin1String("index")).toInt());
            input.nodeLabels.append(seed.toObject().value(QLatin1String("label")).toString());
        }
        // Only the name is filled in: the covariances are already estimated, so no time courses
        // are loaded again.
        core::SubjectData subject;
        subject.name = plan.name;
        tangentMembers.push_back({core::Pipeline(subject, analysisChoice(plan.analysis, input.seeds)), input,
                         std::move(member.estimates)});
        names.append(plan.name);
    }
    const core::Result<core::TangentGroup> mapped = core::finishTangentGroup(std::move(tangentMembers));
    if (!mapped) {
        errors->append(QStringLiteral("tangent: no tangent space of %1. %2")
                           .arg(names.join(QStringLiteral(", ")), mapped.error().reason));
        return false;
    }
    // Refers into `mapped`, which therefore has to live until the summary is written at the end.
    const core::TangentReference &reference = mapped.value().reference;

    // Every folder is staged before any is replaced, so that a failure to
    // write one leaves all of them as they were.
    std::vector<std::unique_ptr<StagingFolder>> staged;
    QVector<QJsonObject> updated;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const Member &member = members[m];
        const StudySubject &plan = study.subjects.at(member.index);
        // A copy, so that `records` keeps the old entry until the subject's folder is in place.
        QJsonObject record = records.at(member.index);
        auto staging = std::make_unique<StagingFolder>(outDir, plan.folder);
        const auto fail = [&](const core::Error &failed) {
            QString why = failed.toString();
            // Messages show the folder the user knows instead of the temporary one.
            why.replace(staging->path(), staging->finalPath());
            errors->append(QStringLiteral("%1: %2").arg(plan.name, QDir::toNativeSeparators(why)));
            return false;
        };
        if (!staging->isValid())
            return fail(staging->error());
        QJsonObject outputs = record.value(QLatin1String("outputs")).toObject();
        // The new folder replaces the old one whole, so the time series and covariances must be
        // carried over or they would be lost.
        QStringList kept{outputs.value(QLatin1String("timeseries")).toString()};
        for (const QJsonValue &file : outputs.value(QLatin1String("covariance")).toArray())
            kept.append(file.toString());
        for (const QString &file : qAsConst(kept)) {
            const core::Error failed = copyInto(QDir(member.folder).filePath(file), QDir(staging->path()).filePath(file));
            if (failed.isSet())
                return fail(failed);
        }
        const core::AnalysisResult &result = mapped.value().results.at(int(m));
        // Receives the existing outputs and adds to them, so the entries for the copied files stay
        // listed. Without trees it gets a null pointer.
        if (const core::Error failed = writeConnectivityFiles(staging->path(), segmentNames(plan, record),
                                                              result.matrices, result.hasTrees ? &result.trees : nullptr,
                                                              plan.analysis, &outputs);
            failed.isSet())
            return fail(failed);
        record.insert(QStringLiteral("outputs"), outputs);
        // Written after "outputs" is updated, so that the record on disk names the new files too.
        if (const core::Error failed =
                writeFileAtomically(QDir(staging->path()).filePath(subjectRecordFile()), jsonBytes(record));
            failed.isSet())
            return fail(failed);
        staged.push_back(std::move(staging));
        updated.append(record);
    }
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (const core::Error failed = staged[m]->publish(); failed.isSet()) {
            errors->append(QStringLiteral("%1: %2").arg(study.subjects.at(members[m].index).name, failed.toString()));
            return false;
        }
        // Changed only once the folder is published, so record and folder agree even if a later
        // member fails: when the second of three fails, the first has both new and the other two
        // keep their old records.
        records[members[m].index] = updated.at(int(m));
    }

    // The reference numbers its subjects by their position among the members, not in the study,
    // which is why the names are looked up in `names`.
    QStringList referenceSubjects;
    for (const int s : reference.subjects)
        referenceSubjects.append(names.value(s));
    group->summary.insert(QStringLiteral("subjects"), QJsonArray::fromStringList(referenceSubjects));
    group->summary.insert(QStringLiteral("matrices"), reference.matrices);
    group->summary.insert(QStringLiteral("iterations"), reference.iterations);
    group->summary.insert(QStringLiteral("gradient_norm"), reference.gradientNorm);
    group->description = core::describeTangentReference(reference, names);
    return true;
}

} // namespace batch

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
    int index = 0;             // in the study
    QString folder;            // absolute
    core::Estimates estimates; // covariances, then tangent vectors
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
        segment.window = plan.analysis.dynamic;
        names.segments.append(segment.label());
    }
    for (const QJsonValue &seed : record.value(QLatin1String("seeds")).toArray())
        names.seeds.append(seed.toObject().value(QLatin1String("label")).toString());
    return names;
}

bool readCovariances(const StudySubject &plan, const QJsonObject &record, Member *member, QStringList *errors)
{
    const QJsonArray files =
        record.value(QLatin1String("outputs")).toObject().value(QLatin1String("covariance")).toArray();
    if (files.isEmpty()) {
        errors->append(QStringLiteral("%1: %2: lists no covariance files; run the subject again")
                           .arg(plan.name, QDir::toNativeSeparators(QDir(member->folder).filePath(subjectRecordFile()))));
        return false;
    }
    for (int k = 0; k < files.size(); ++k) {
        Eigen::MatrixXf covariance;
        QString error;
        if (!readMatrixFile(QDir(member->folder).filePath(files.at(k).toString()), &covariance, &error)) {
            errors->append(QStringLiteral("%1: %2").arg(plan.name, error));
            return false;
        }
        // The job leaves a segment that gives no sound covariance as NaN.
        if (!covariance.allFinite()) {
            estimators::EmptySegment empty;
            empty.index = k;
            empty.seeds = int(covariance.rows());
            empty.refusal = estimators::Refusal::NotPositiveDefinite;
            member->estimates.empty.append(empty);
        }
        member->estimates.matrices.append(std::move(covariance));
    }
    return true;
}

// Copies a file of the earlier folder into the staging folder, whole.
bool copyInto(const QString &from, const QString &to, QString *error)
{
    const core::Result<QByteArray> read = core::inputs::readWhole(from, core::inputs::MatrixFile);
    if (!read) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(from), read.error().reason);
        return false;
    }
    return writeFileAtomically(to, read.value(), error);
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
    group->used = !members.empty();
    if (members.empty())
        return true;
    const int problems = errors->size();
    for (Member &member : members)
        readCovariances(study.subjects.at(member.index), records.at(member.index), &member, errors);
    if (errors->size() > problems)
        return false;

    QVector<core::Estimates *> estimates;
    QStringList names;
    for (Member &member : members) {
        estimates.append(&member.estimates);
        names.append(study.subjects.at(member.index).name);
    }
    const core::Result<core::TangentReference> reference = core::completeTangent(estimates);
    if (!reference) {
        errors->append(QStringLiteral("tangent: no tangent space of %1. %2")
                           .arg(names.join(QStringLiteral(", ")), reference.error().reason));
        return false;
    }

    // Every folder is staged before any is replaced, so that a failure to
    // write one leaves all of them as they were.
    std::vector<std::unique_ptr<StagingFolder>> staged;
    QVector<QJsonObject> updated;
    for (Member &member : members) {
        const StudySubject &plan = study.subjects.at(member.index);
        QJsonObject record = records.at(member.index);
        auto staging = std::make_unique<StagingFolder>(outDir, plan.folder);
        const auto fail = [&](QString why) {
            why.replace(staging->path(), staging->finalPath());
            errors->append(QStringLiteral("%1: %2").arg(plan.name, QDir::toNativeSeparators(why)));
            return false;
        };
        if (!staging->isValid())
            return fail(staging->errorString());
        QJsonObject outputs = record.value(QLatin1String("outputs")).toObject();
        QStringList kept{outputs.value(QLatin1String("timeseries")).toString()};
        for (const QJsonValue &file : outputs.value(QLatin1String("covariance")).toArray())
            kept.append(file.toString());
        QString error;
        for (const QString &file : qAsConst(kept)) {
            if (!copyInto(QDir(member.folder).filePath(file), QDir(staging->path()).filePath(file), &error))
                return fail(error);
        }
        QVector<Eigen::MatrixXf> matrices = std::move(member.estimates.matrices);
        core::treatMatrices(matrices, plan.analysis.values);
        QVector<Eigen::MatrixXf> trees;
        if (plan.analysis.computeMst)
            trees = core::spanningTrees(matrices).weights;
        if (!writeConnectivityFiles(staging->path(), segmentNames(plan, record), matrices,
                                    plan.analysis.computeMst ? &trees : nullptr, plan.analysis, &outputs,
                                    &error))
            return fail(error);
        record.insert(QStringLiteral("outputs"), outputs);
        if (!writeFileAtomically(QDir(staging->path()).filePath(subjectRecordFile()), jsonBytes(record), &error))
            return fail(error);
        staged.push_back(std::move(staging));
        updated.append(record);
    }
    for (std::size_t m = 0; m < members.size(); ++m) {
        QString error;
        if (!staged[m]->publish(&error)) {
            errors->append(QStringLiteral("%1: %2").arg(study.subjects.at(members[m].index).name, error));
            return false;
        }
        records[members[m].index] = updated.at(int(m));
    }

    QStringList referenceSubjects;
    for (const int s : reference.value().subjects)
        referenceSubjects.append(names.value(s));
    group->summary.insert(QStringLiteral("subjects"), QJsonArray::fromStringList(referenceSubjects));
    group->summary.insert(QStringLiteral("matrices"), reference.value().matrices);
    group->summary.insert(QStringLiteral("iterations"), reference.value().iterations);
    group->summary.insert(QStringLiteral("gradient_norm"), reference.value().gradientNorm);
    group->description = core::describeTangentReference(reference.value(), names);
    return true;
}

} // namespace batch

#pragma once

#include "core/groupmodel.h"
#include "core/modeldesign.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The study file's "model": a general linear model between subjects (a
// design from the BIDS participants table) or within subjects (over the
// conditions of the per-interval results or over a BIDS entity such as ses),
// and its contrasts.
namespace batch {

struct ModelChoice
{
    bool given = false;

    // Within subjects: "condition" (the segments' conditions) or a BIDS
    // entity of the subjects' names ("ses", "task", ...).
    bool within = false;
    QString withinKey;
    QStringList conditions;
    QVector<QString> participantOf; // per study subject: its participant (sub- entity or name)
    QVector<QString> conditionOf;   // per study subject: its entity's value (within an entity); empty: takes no part

    // Between subjects.
    QString participantsGiven, participantsPath;  // as written, and resolved; empty without a table
    core::ParticipantsTable table;
    QVector<int> rows;               // per study subject: its row of the table, or -1 without a table
    QString formula;                 // as given, or empty for "columns"
    QStringList columnsGiven;        // "columns" as given
    core::DesignRecipe recipe;
    QStringList qcColumns;           // columns read from each subject's QC ("qc" of its record)
    QStringList designColumns;       // the design's columns, as far as the study file tells them
    core::ModelExchange exchange = core::ModelExchange::Automatic;

    QVector<core::ModelContrast> contrasts;
};

// Columns a model may take from a subject's QC values when the participants
// table has no column of that name (the denoising's "qc" of a subject record).
QStringList qcColumnNames();

using ModelProblemSink = std::function<void(const QString &place, const QString &text)>;

// Per study subject: its name and whether it computes one matrix per
// protocol interval.
struct ModelSubject
{
    QString name;
    bool perInterval = false;
};

// Reads "model" (the participants table with it, relative to `base`),
// checking every subject against the table, the columns, the design and the
// contrasts' widths.
void readModel(const QJsonValue &value, const QString &base, const QVector<ModelSubject> &subjects,
               ModelChoice *choice, const ModelProblemSink &problem);

// The values of every column the design reads, for the study subjects given
// (indices), from the table or from their records' QC; the error names the
// subject and what is missing.
core::Result<QVector<core::ColumnValues>> modelValues(const ModelChoice &choice, const QVector<int> &subjects,
                                                      const QStringList &names, const QVector<QJsonObject> &records);

// The model as study-results.json records it.
QJsonObject modelToJson(const ModelChoice &choice);

// A contrast's weights as JSON: a list of numbers (t) or of lists (F).
QJsonValue weightsToJson(const core::ModelContrast &contrast);

} // namespace batch

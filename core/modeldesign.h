#pragma once

#include "core/base/error.h"

#include <Eigen/Dense>

#include <QString>
#include <QStringList>
#include <QVector>

#include "core/groupstatistics.h"

// A general linear model's design from subject information: the BIDS
// participants table, the terms chosen from its columns (a list or a formula
// such as "group + age + sex"), numeric columns as they are and categorical
// ones as indicator columns with one level left out, and an intercept.
namespace core {

// A BIDS participants table (participants.tsv): tab-separated, a header row
// whose first column is participant_id, one row per participant; "n/a" or
// an empty cell is a missing value.
struct ParticipantsTable
{
    QString path;
    QStringList columns;            // the header, participant_id first
    QVector<QStringList> rows;      // as many cells as columns each
    QVector<int> lines;             // each row's line in the file, from 1

    int rowOf(const QString &participant) const; // -1 when no row names it
    int columnOf(const QString &column) const;   // -1 when there is none
};

// Fails, naming the file and the line, for a file that cannot be read, no
// header, a first column other than participant_id, a row with another number
// of cells than the header, an empty participant_id or one given twice, and a
// column name given twice.
Result<ParticipantsTable> readParticipants(const QString &path);

// The value of a BIDS entity in a name ("2" for "ses" in
// "sub-01_ses-2_task-rest_run-1"), or an empty text.
QString bidsEntity(const QString &name, const QString &key);

// The participant a result named `name` belongs to in the table: the row
// whose participant_id is the name, or else the row of the name's sub-
// entity ("sub-01" for "sub-01_ses-2_task-rest"); -1 when there is none.
int participantRow(const ParticipantsTable &table, const QString &name);

// A term of the design: one column, or an interaction of several (a:b).
struct DesignTerm
{
    QStringList columns;
};

struct DesignRecipe
{
    bool intercept = true;
    QVector<DesignTerm> terms;
    QStringList categorical; // columns read as categories even when every value is a number
};

// "group + age + sex + group:age", with "a*b" for a + b + a:b, "C(site)" for a
// column read as categories, and "1", "0" or "- 1" (or a leading "~") for the
// intercept. Fails with the place of the first thing it cannot read.
Result<DesignRecipe> parseFormula(const QString &formula);

// The terms of a list of column names, each name a column or an interaction "a:b".
Result<DesignRecipe> termsOf(const QStringList &columns);

// Every column a design reads, each once, in the order of the terms.
QStringList columnsRead(const DesignRecipe &recipe);

// One column's values for the subjects, as text, and where each came from
// for messages ("participants.tsv line 4 (sub-03)").
struct ColumnValues
{
    QString column;
    QStringList cells;
    QStringList places;
};

// The values of `columns` for the results named `names` (in that order),
// from their rows of the table (participantRow); fails, naming the file,
// for a result without a row, two results of one participant, or a column
// the table lacks.
Result<QVector<ColumnValues>> participantValues(const ParticipantsTable &table, const QStringList &names,
                                               const QStringList &columns);

struct Design
{
    QStringList columns;     // "intercept", "age", "sex[M]", "group[patients]:age", ...
    Eigen::MatrixXd matrix;  // one row per subject
};

// The design for `subjects` rows from the values of every column the recipe
// reads. A column is numeric when every value is a number (and it is not
// listed as categorical), else categorical: its levels sorted (as numbers
// when they all are), the first left out, the rest an indicator column each
// ("sex[M]"); without an intercept the first categorical term keeps every
// level. An interaction is the product of its columns' columns. Fails, with
// the place, for a missing value (empty or n/a), a categorical column with a
// single level, and (with checkIndependence) columns that are not independent.
Result<Design> buildDesign(const DesignRecipe &recipe, const QVector<ColumnValues> &values, int subjects,
                           bool checkIndependence = true);

// A contrast written as text: weights separated by blanks or commas ("0 1 0",
// a t contrast), rows separated by ";" ("0 1 0; 0 0 1", an F contrast).
// Fails unless every row has a weight per column and some weight is not 0.
Result<ModelContrast> parseContrast(const QString &name, const QString &text, const QStringList &columns);

} // namespace core

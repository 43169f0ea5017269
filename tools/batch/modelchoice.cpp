/*
 * Turns the "model" object of a study file into a ModelChoice, gathers the column values its
 * design needs and writes the choice back as JSON. readModel takes one of two paths: readWithin
 * when the key "within" is there, else readBetween; both end in readContrasts once the number of
 * weights is known. Faults go to the problem sink as place and text, and reading goes on where
 * later checks do not depend on the faulty part. modelValues serves twice: readBetween calls it
 * with trial QC values to learn the design's columns, and callers use it with real records. It
 * relies on the rows and recipe that readBetween stored.
 */
#include "tools/batch/modelchoice.h"

#include "tools/batch/messagetext.h"

#include "core/exportnames.h"
#include "core/validation.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace batch {
namespace {

const QString Place = QStringLiteral("\"model\"");
const QString Condition = QStringLiteral("condition");

QString at(const QString &key)
{
    return Place + QLatin1Char('.') + quoted(key);
}

// One table serves both directions: readBetween looks a word up to get the value, exchangeName
// looks the value up to get the word. A new kind of exchange needs its entry here, or it can be
// neither chosen nor recorded by name.
struct ExchangeName
{
    const char *name;
    core::ModelExchange exchange;
};
const ExchangeName ExchangeNames[] = {{"automatic", core::ModelExchange::Automatic},
                                      {"permutations", core::ModelExchange::Permutations},
                                      {"sign_flips", core::ModelExchange::SignFlips}};

QString exchangeName(core::ModelExchange exchange)
{
    for (const ExchangeName &entry : ExchangeNames) {
        if (entry.exchange == exchange)
            return QLatin1String(entry.name);
    }
    // A value without an entry in the table gives a null string.
    return QString();
}

// *out is set only when every item is a string, so on failure the caller's list stays as it was.
// An empty array succeeds with an empty list; callers that need entries must check the size
// themselves, as readWithin does.
bool readStrings(const QJsonValue &value, QStringList *out)
{
    if (!value.isArray())
        return false;
    QStringList strings;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return false;
        strings.append(item.toString());
    }
    *out = strings;
    return true;
}

// A list of numbers (a t contrast) or a list of equally long lists (F).
bool readWeights(const QJsonValue &value, core::ModelContrast *contrast)
{
    if (!value.isArray() || value.toArray().isEmpty())
        return false;
    const QJsonArray array = value.toArray();
    // The first item decides the kind for the whole list, so a mixture such as [1, [2, 3]] is
    // refused in the loop.
    const bool matrix = array.first().isArray();
    QVector<QVector<double>> rows;
    for (const QJsonValue &item : array) {
        if (item.isArray() != matrix)
            return false;
        QVector<double> row;
        // A plain number is wrapped in a list of its own, so that both kinds go through the same
        // checks. For a t contrast each number thus becomes a row of one cell until the rows are
        // joined below.
        for (const QJsonValue &cell : matrix ? item.toArray() : QJsonArray{item}) {
            if (!cell.isDouble() || !std::isfinite(cell.toDouble()))
                return false;
            row.append(cell.toDouble());
        }
        // Refuses empty rows and rows of unequal length. The matrix is sized from the first row,
        // so a longer row would be written past its columns.
        if (row.isEmpty() || (!rows.isEmpty() && row.size() != rows.first().size()))
            return false;
        rows.append(row);
    }
    // Joins the one-cell rows of a t contrast into a single row: [0, 0, 1] was read as {0}, {0},
    // {1} and becomes {0, 0, 1}. The lambda has finished reading rows before the assignment
    // replaces it.
    if (!matrix)
        rows = {[&] {
            QVector<double> all;
            for (const QVector<double> &one : qAsConst(rows))
                all += one;
            return all;
        }()};
    // Set from the form of the JSON and not from the number of rows, so [[1, -1]] stays an F
    // contrast of one row, while [1, -1] is a t contrast.
    contrast->f = matrix;
    contrast->weights.resize(rows.size(), rows.first().size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            contrast->weights(r, c) = rows.at(r).at(c);
    return true;
}

// Appends each contrast that passes all checks and tells at most one problem for each that does
// not. `columns` are the names the weights belong to, and `of` is the word for one of them in the
// messages. A QJsonObject keeps its keys sorted, so the contrasts end up in the order of their
// names, not in that of the file.
void readContrasts(const QJsonValue &value, const QStringList &columns, const QString &of, ModelChoice *choice,
                   const ModelProblemSink &problem)
{
    if (!value.isObject() || value.toObject().isEmpty()) {
        problem(at(QStringLiteral("contrasts")),
                QStringLiteral("expected {\"NAME\": [a weight per %1], ...}; a list of lists is an F contrast").arg(of));
        return;
    }
    const QJsonObject object = value.toObject();
    // Too many contrasts are told once for the whole object, and each is still checked, so that
    // its own faults show in the same run.
    if (object.size() > core::limits::MostContrasts)
        problem(at(QStringLiteral("contrasts")), core::expectation(core::ChoiceField::Contrasts));
    // From the file name part to the contrast that took it first, so that a clash can name the
    // other one.
    QHash<QString, QString> files;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString place = at(QStringLiteral("contrasts")) + QLatin1Char('.') + quoted(it.key());
        core::ModelContrast contrast;
        contrast.name = it.key();
        if (it.key().trimmed().isEmpty() || !firstControlCharacter(it.key()).isEmpty() || it.key().size() > 100) {
            problem(place, QStringLiteral("a contrast needs a name of one line, at most 100 characters"));
            continue;
        }
        // The name goes into file names: two must not give the same.
        const QString file = exportnames::safePart(it.key()).toLower();
        // The comparison is in lower case, so names whose file parts differ only in case clash
        // too; on a file system that ignores case, one's files would replace the other's.
        if (files.contains(file)) {
            problem(place, QStringLiteral("gives the same file names as the contrast %1").arg(quoted(files.value(file))));
            continue;
        }
        // The name is taken before the weights are read, so a contrast with bad weights still
        // counts when a later name clashes with it.
        files.insert(file, it.key());
        if (!readWeights(it.value(), &contrast)) {
            problem(place, QStringLiteral("expected a list of numbers (a t contrast) or a list of equally long lists "
                                          "of numbers (an F contrast)"));
            continue;
        }
        // The weights are matched to the columns by position, so their number must agree exactly.
        // Three weights over Motor and Rest give "3 weights for the 2 conditions Motor, Rest". An
        // empty list of columns skips the check.
        if (!columns.isEmpty() && contrast.weights.cols() != columns.size()) {
            problem(place, QStringLiteral("%1 weights for the %2 %3s %4")
                               .arg(contrast.weights.cols())
                               .arg(columns.size())
                               .arg(of, columns.join(QStringLiteral(", "))));
            continue;
        }
        // Weights that are all zero compare nothing, whatever the data.
        if (contrast.weights.isZero()) {
            problem(place, QStringLiteral("every weight is 0"));
            continue;
        }
        choice->contrasts.append(contrast);
    }
}

// Fills participantOf and conditionOf with one entry for each study subject, in the order of
// `subjects`, so both can be indexed like the study. A bad key or bad conditions end the reading
// early and leave them empty.
void readWithin(const QJsonObject &object, const QVector<ModelSubject> &subjects, ModelChoice *choice,
                const ModelProblemSink &problem)
{
    // Set before any check, so that even a faulty choice is known as one within subjects.
    choice->within = true;
    const QJsonValue within = object.value(QLatin1String("within"));
    static const QRegularExpression entity(QStringLiteral("^[A-Za-z0-9]+$"));
    // "sub" is refused because it tells the participants apart, as participantOf below shows; it
    // cannot also be what varies within one.
    if (!within.isString() || !entity.match(within.toString()).hasMatch() || within.toString() == QLatin1String("sub")) {
        problem(at(QStringLiteral("within")), QStringLiteral("expected \"condition\" (the conditions of the protocol "
                                                             "intervals) or a BIDS entity of the subjects' names, "
                                                             "such as \"ses\""));
        return;
    }
    choice->withinKey = within.toString();
    // These keys are told but not read, and the reading goes on, so each misplaced key shows up in
    // one run.
    for (const char *key : {"participants", "columns", "formula", "intercept", "categorical", "exchange"}) {
        if (object.contains(QLatin1String(key)))
            problem(at(QLatin1String(key)), QStringLiteral("belongs to a model between subjects; a model \"within\" "
                                                           "subjects compares each participant's conditions"));
    }
    QStringList conditions;
    // The order of the tests matters: the list is only looked into once readStrings has filled it.
    // removeDuplicates returns how many names it took out, so more than 0 means a repeated name.
    // An empty name is refused because an empty entry in conditionOf means that the subject takes
    // no part.
    if (!readStrings(object.value(QLatin1String("conditions")), &conditions) || conditions.size() < 2
        || conditions.removeDuplicates() > 0 || conditions.contains(QString())) {
        problem(at(QStringLiteral("conditions")),
                QStringLiteral("expected the names of at least two conditions, each once, such as [\"Motor\", "
                               "\"Rest\"]%1")
                    .arg(choice->withinKey == Condition ? QString() : QStringLiteral(" (the values of the %1 entity, "
                                                                                     "such as [\"1\", \"2\"])")
                                                                          .arg(choice->withinKey)));
        return;
    }
    choice->conditions = conditions;
    for (int s = 0; s < subjects.size(); ++s) {
        const QString &name = subjects.at(s).name;
        const QString subject = core::bidsEntity(name, QStringLiteral("sub"));
        // Subjects with the same sub entity get the same participant: if it is 01, each becomes
        // "sub-01" whatever else the name holds. A name without the entity stands for a
        // participant of its own.
        choice->participantOf.append(subject.isEmpty() ? name : QStringLiteral("sub-") + subject);
        if (choice->withinKey == Condition) {
            // With "condition" one subject holds several conditions, one for each interval, so no
            // single value fits here. The empty entry keeps the list in step with `subjects`.
            choice->conditionOf.append(QString());
            if (!subjects.at(s).perInterval)
                problem(at(QStringLiteral("within")),
                        QStringLiteral("%1 computes its whole run; conditions within subjects need one matrix per "
                                       "protocol interval (\"use_protocol\": true)")
                            .arg(quoted(name)));
            continue;
        }
        const QString value = core::bidsEntity(name, choice->withinKey);
        if (value.isEmpty())
            problem(at(QStringLiteral("within")), QStringLiteral("%1 has no %2- entity in its name; a design within "
                                                                 "subjects over %2 reads it from there")
                                                      .arg(quoted(name), choice->withinKey));
        // A value that is not among the listed conditions is no fault: with conditions ["1", "2"],
        // a subject of session 3 gets an empty entry and is left out. A missing entity also ends
        // up empty, but was told above.
        choice->conditionOf.append(conditions.contains(value) ? value : QString());
    }
    if (object.contains(QLatin1String("contrasts"))) {
        readContrasts(object.value(QLatin1String("contrasts")), conditions, QStringLiteral("condition"), choice,
                      problem);
        return;
    }
    // By default two conditions' difference, or an F of all of them.
    core::ModelContrast contrast;
    const int k = conditions.size();
    if (k == 2) {
        contrast.name = conditions.at(0) + QLatin1Char('-') + conditions.at(1);
        // The first condition minus the second, in the order of "conditions", which the name
        // repeats: ["Motor", "Rest"] gives "Motor-Rest", positive where Motor is larger.
        contrast.weights = Eigen::RowVector2d(1.0, -1.0);
    } else {
        contrast.name = QStringLiteral("conditions");
        contrast.f = true;
        // Each row compares one condition with the last. For k = 3 the rows are [1, 0, -1] and [0,
        // 1, -1]; both differences are zero exactly when all three conditions are equal, so k - 1
        // rows are enough.
        contrast.weights = Eigen::MatrixXd::Zero(k - 1, k);
        for (int c = 0; c < k - 1; ++c) {
            contrast.weights(c, c) = 1.0;
            contrast.weights(c, k - 1) = -1.0;
        }
    }
    choice->contrasts.append(contrast);
}

// Works in steps that need each other: the table, the recipe from "formula" or "columns", the
// subjects' rows, the source of each column, a trial design and at last the contrasts, whose width
// is that of the design.
void readBetween(const QJsonObject &object, const QString &base, const QVector<ModelSubject> &subjects,
                 ModelChoice *choice, const ModelProblemSink &problem)
{
    // Notes a fault that makes the later steps pointless without returning at once, so that the
    // formula, the categorical columns and the exchange are still checked.
    bool ok = true;
    if (object.contains(QLatin1String("participants"))) {
        const QJsonValue value = object.value(QLatin1String("participants"));
        if (!value.isString() || value.toString().isEmpty()) {
            problem(at(QStringLiteral("participants")), QStringLiteral("expected the path of a participants.tsv"));
            ok = false;
        } else {
            choice->participantsGiven = value.toString();
            // A relative path counts from `base`, not from the directory the process runs in.
            // participantsGiven keeps the text as written for modelToJson.
            choice->participantsPath = QDir::cleanPath(QFileInfo(value.toString()).isAbsolute()
                                                           ? value.toString()
                                                           : QDir(base).absoluteFilePath(value.toString()));
            core::Result<core::ParticipantsTable> read = core::readParticipants(choice->participantsPath);
            if (!read) {
                problem(at(QStringLiteral("participants")), read.error().toString());
                ok = false;
            } else {
                choice->table = std::move(read).value();
            }
        }
    }
    const bool hasFormula = object.contains(QLatin1String("formula"));
    const bool hasColumns = object.contains(QLatin1String("columns"));
    if (hasFormula && hasColumns) {
        problem(Place, QStringLiteral("gives both \"formula\" and \"columns\"; give one"));
        return;
    }
    if (hasFormula) {
        const QJsonValue value = object.value(QLatin1String("formula"));
        // A value of the wrong type is made into an error of the same kind as a failed parse, so
        // that one branch below tells both.
        core::Result<core::DesignRecipe> parsed = value.isString()
                                                    ? core::parseFormula(value.toString())
                                                    : core::Result<core::DesignRecipe>(core::Error::plain(
                                                          QStringLiteral("expected a formula such as \"group + age\"")));
        if (!parsed) {
            problem(at(QStringLiteral("formula")), parsed.error().reason);
            return;
        }
        choice->formula = value.toString();
        choice->recipe = parsed.value();
        // The key is told but not applied: the recipe keeps the intercept the formula gave it.
        if (object.contains(QLatin1String("intercept")))
            problem(at(QStringLiteral("intercept")), QStringLiteral("the formula says whether there is an intercept "
                                                                    "(\"0 + ...\" or \"... - 1\" for none)"));
    } else {
        if (hasColumns) {
            QStringList columns;
            core::Result<core::DesignRecipe> parsed =
                readStrings(object.value(QLatin1String("columns")), &columns)
                    ? core::termsOf(columns)
                    : core::Result<core::DesignRecipe>(core::Error::plain(
                          QStringLiteral("expected a list of column names, such as [\"group\", \"age\"]")));
            if (!parsed) {
                problem(at(QStringLiteral("columns")), parsed.error().reason);
                return;
            }
            choice->columnsGiven = columns;
            choice->recipe = parsed.value();
        }
        // Read even without "columns", so a model may consist of its intercept alone. A value that
        // is not a bool counts as true after it is told.
        if (object.contains(QLatin1String("intercept"))) {
            if (!object.value(QLatin1String("intercept")).isBool())
                problem(at(QStringLiteral("intercept")), QStringLiteral("expected true or false"));
            choice->recipe.intercept = object.value(QLatin1String("intercept")).toBool(true);
        }
    }
    if (object.contains(QLatin1String("categorical"))) {
        QStringList categorical;
        if (!readStrings(object.value(QLatin1String("categorical")), &categorical))
            problem(at(QStringLiteral("categorical")), QStringLiteral("expected a list of column names"));
        // After a malformed list `categorical` is still empty and the loop does nothing. A column
        // named twice is entered once.
        for (const QString &column : qAsConst(categorical)) {
            if (!core::columnsRead(choice->recipe).contains(column))
                problem(at(QStringLiteral("categorical")),
                        QStringLiteral("%1 is not a column of the model").arg(quoted(column)));
            else if (!choice->recipe.categorical.contains(column))
                choice->recipe.categorical.append(column);
        }
    }
    if (object.contains(QLatin1String("exchange"))) {
        // toString gives an empty string for a value that is not a string; it matches no entry, so
        // wrong types and unknown words get the same message.
        const QString name = object.value(QLatin1String("exchange")).toString();
        bool found = false;
        for (const ExchangeName &entry : ExchangeNames) {
            if (name == QLatin1String(entry.name)) {
                choice->exchange = entry.exchange;
                found = true;
            }
        }
        if (!found)
            problem(at(QStringLiteral("exchange")), QStringLiteral("expected automatic, permutations or sign_flips"));
    }
    if (!ok)
        return;

    // The subjects' rows, and each column from the table or from the QC.
    const QString file = QDir::toNativeSeparators(choice->participantsPath);
    const bool hasTable = !choice->participantsPath.isEmpty();
    // From a table row to the first subject found in it, to notice a second subject of the same
    // participant and name both.
    QHash<int, QString> nameOfRow;
    for (const ModelSubject &subject : subjects) {
        const int row = hasTable ? core::participantRow(choice->table, subject.name) : -1;
        // Appended for every subject, also when no row was found, because modelValues indexes rows
        // by the subject's place in the study.
        choice->rows.append(row);
        if (!hasTable)
            continue;
        // A missing row or a repeated participant is told without clearing `ok`, so the columns
        // are still checked. The message adds the "sub-" form only where it differs from the name.
        if (row < 0) {
            const QString entity = core::bidsEntity(subject.name, QStringLiteral("sub"));
            problem(at(QStringLiteral("participants")),
                    QStringLiteral("%1: no row for the subject %2 (no participant_id %3%4)")
                        .arg(file, quoted(subject.name), subject.name,
                             entity.isEmpty() || QStringLiteral("sub-") + entity == subject.name
                                 ? QString()
                                 : QStringLiteral(" nor sub-%1").arg(entity)));
        } else if (nameOfRow.contains(row)) {
            problem(at(QStringLiteral("participants")),
                    QStringLiteral("%1 line %2: the subjects %3 and %4 are both participant %5; a model between "
                                   "subjects takes one result per participant (\"within\" compares a participant's "
                                   "results)")
                        .arg(file)
                        .arg(choice->table.lines.at(row))
                        .arg(quoted(nameOfRow.value(row)), quoted(subject.name), choice->table.rows.at(row).value(0)));
        } else {
            nameOfRow.insert(row, subject.name);
        }
    }
    for (const QString &column : core::columnsRead(choice->recipe)) {
        // Column 0 holds the participant ids, so it is not accepted as a column of the model;
        // hence > 0 and not >= 0. A table column is taken before a QC value of the same name.
        if (hasTable && choice->table.columnOf(column) > 0)
            continue;
        if (qcColumnNames().contains(column)) {
            choice->qcColumns.append(column);
            continue;
        }
        problem(hasFormula ? at(QStringLiteral("formula")) : at(QStringLiteral("columns")),
                hasTable ? QStringLiteral("%1 line 1: no column %2; the columns are %3")
                               .arg(file, column, choice->table.columns.mid(1).join(QStringLiteral(", ")))
                         : QStringLiteral("no column %1: give the participants table that has it (\"participants\")")
                               .arg(column));
        ok = false;
    }
    if (!ok)
        return;

    // The design's columns (and its independence, unless a QC column is
    // only known once the subjects are computed).
    QVector<int> all;
    QStringList names;
    for (int s = 0; s < subjects.size(); ++s) {
        all.append(s);
        names.append(subjects.at(s).name);
    }
    // The QC values are not known before the subjects are computed, so subject s gets s + 1 for
    // each QC column: 1, 2, 3 and so on. That is enough to build the design and learn its columns;
    // nothing but their names is kept from it.
    QVector<QJsonObject> records(subjects.size());
    for (int s = 0; s < subjects.size(); ++s) {
        QJsonObject qc;
        for (const QString &column : qAsConst(choice->qcColumns))
            qc.insert(column, double(s + 1));
        records[s].insert(QStringLiteral("qc"), qc);
    }
    const core::Result<QVector<core::ColumnValues>> values = modelValues(*choice, all, names, records);
    if (!values) {
        problem(at(QStringLiteral("participants")), values.error().toString());
        return;
    }
    const core::Result<core::Design> design =
        core::buildDesign(choice->recipe, values.value(), subjects.size(), choice->qcColumns.isEmpty());
    if (!design) {
        // A missing value names its row of the file; the design's other faults name the file first.
        const QString why = design.error().toString();
        problem(Place, hasTable && !why.contains(file) ? file + QStringLiteral(": ") + why : why);
        return;
    }
    // Kept before the size check, which tells its problem without returning: the contrasts can
    // still be checked against these columns.
    choice->designColumns = design.value().columns;
    if (const QVector<core::ChoiceProblem> size =
            core::validateModel(subjects.size(), choice->designColumns.size(), 1);
        !size.isEmpty())
        problem(Place, size.first().reason);
    // Unlike a model within subjects, this one has no default contrast. The message lists the
    // design's columns so that the user can see how many weights to give and in what order.
    if (!object.contains(QLatin1String("contrasts"))) {
        problem(at(QStringLiteral("contrasts")), QStringLiteral("expected {\"NAME\": [a weight per design column], "
                                                                "...}; the design's columns are %1")
                                                     .arg(choice->designColumns.join(QStringLiteral(", "))));
        return;
    }
    readContrasts(object.value(QLatin1String("contrasts")), choice->designColumns, QStringLiteral("design column"),
                  choice, problem);
}

} // namespace

// The names must equal the keys of "qc" in a subject's record, because modelValues looks a value
// up by the column's name.
QStringList qcColumnNames()
{
    return {QStringLiteral("mean_fd"),        QStringLiteral("max_fd"),           QStringLiteral("censored"),
            QStringLiteral("censored_share"), QStringLiteral("mean_dvars_before"), QStringLiteral("mean_dvars_after"),
            QStringLiteral("mean_tsnr")};
}

// Builds the choice in a local object and assigns it whole, so nothing of an earlier *choice
// remains. `given` is true for a faulty model as well; whether the choice can be used shows only
// in the problems told.
void readModel(const QJsonValue &value, const QString &base, const QVector<ModelSubject> &subjects,
               ModelChoice *choice, const ModelProblemSink &problem)
{
    ModelChoice result;
    result.given = true;
    if (!value.isObject()) {
        problem(Place, QStringLiteral("expected an object such as {\"participants\": \"participants.tsv\", "
                                      "\"columns\": [\"group\", \"age\"], \"contrasts\": {\"age\": [0, 0, 1]}}"));
        *choice = result;
        return;
    }
    const QJsonObject object = value.toObject();
    const QStringList known{QStringLiteral("participants"), QStringLiteral("columns"),  QStringLiteral("formula"),
                            QStringLiteral("intercept"),    QStringLiteral("categorical"), QStringLiteral("contrasts"),
                            QStringLiteral("exchange"),     QStringLiteral("within"),    QStringLiteral("conditions")};
    // An unknown key is told and then ignored, so a misspelt key does not hide the faults of the
    // others.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!known.contains(it.key()))
            problem(Place, QStringLiteral("unknown key %1; known are %2").arg(quoted(it.key()), known.join(QStringLiteral(", "))));
    }
    // The presence of the key decides, not its value: "within": null also goes to readWithin,
    // which refuses it.
    if (object.contains(QLatin1String("within"))) {
        readWithin(object, subjects, &result, problem);
    } else {
        if (object.contains(QLatin1String("conditions")))
            problem(at(QStringLiteral("conditions")), QStringLiteral("belongs to a model \"within\" subjects"));
        readBetween(object, base, subjects, &result, problem);
    }
    *choice = result;
}

// `subjects` holds indices into the study, and names, records and choice.rows are indexed by them;
// cells and places follow the order of `subjects`. For {0, 2}, cells[1] belongs to study subject
// 2. The first missing row or QC value ends the call with an error.
core::Result<QVector<core::ColumnValues>> modelValues(const ModelChoice &choice, const QVector<int> &subjects,
                                                      const QStringList &names, const QVector<QJsonObject> &records)
{
    QVector<core::ColumnValues> values;
    const QString file = QDir::toNativeSeparators(choice.participantsPath);
    for (const QString &column : core::columnsRead(choice.recipe)) {
        core::ColumnValues one;
        one.column = column;
        // Without a table c is -1, and the id column would be 0; in both cases the values are
        // taken from the QC, as readBetween decided.
        const int c = choice.participantsPath.isEmpty() ? -1 : choice.table.columnOf(column);
        for (const int s : subjects) {
            const QString &name = names.value(s);
            if (c > 0) {
                const int row = choice.rows.value(s, -1);
                if (row < 0)
                    return core::Error::inFile(file, QStringLiteral("no row for the subject %1").arg(quoted(name)));
                one.cells.append(choice.table.rows.at(row).value(c));
                one.places.append(QStringLiteral("%1 line %2 (%3)")
                                      .arg(file)
                                      .arg(choice.table.lines.at(row))
                                      .arg(choice.table.rows.at(row).value(0)));
                continue;
            }
            // A record that is absent, or one without "qc", yields an undefined value here and so
            // reaches the error below instead of needing a check of its own.
            const QJsonValue qc = records.value(s).value(QLatin1String("qc")).toObject().value(column);
            if (!qc.isDouble())
                return core::Error::plain(QStringLiteral("%1: its record has no QC value %2 (\"qc\": {\"%2\": ...} "
                                                         "in subject.json); the model's column %2 comes from the "
                                                         "denoising's quality control")
                                              .arg(name, column));
            // QC values become text like the cells of the table. 17 significant digits bring a
            // double back exactly when it is parsed; a value that is not finite becomes "n/a",
            // which BIDS tables use for a missing one.
            one.cells.append(std::isfinite(qc.toDouble()) ? QString::number(qc.toDouble(), 'g', 17)
                                                          : QStringLiteral("n/a"));
            one.places.append(QStringLiteral("%1 (its QC in subject.json)").arg(name));
        }
        values.append(one);
    }
    return values;
}

QJsonValue weightsToJson(const core::ModelContrast &contrast)
{
    QJsonArray rows;
    for (Eigen::Index r = 0; r < contrast.weights.rows(); ++r) {
        QJsonArray row;
        for (Eigen::Index c = 0; c < contrast.weights.cols(); ++c)
            row.append(contrast.weights(r, c));
        rows.append(row);
    }
    // The counterpart of readWeights: a t contrast has one row, written as a plain list, while an
    // F contrast of one row keeps its outer list. It needs at least one row, which readWeights and
    // the default contrasts give.
    return contrast.f ? QJsonValue(rows) : rows.first();
}

// Records what was chosen, not a "model" to read back: qc_columns is no key that readModel knows,
// and readBetween refuses an intercept beside a formula, whereas both are written here.
QJsonObject modelToJson(const ModelChoice &choice)
{
    QJsonObject object;
    if (choice.within) {
        object.insert(QStringLiteral("within"), choice.withinKey);
        object.insert(QStringLiteral("conditions"), QJsonArray::fromStringList(choice.conditions));
    } else {
        if (!choice.participantsGiven.isEmpty())
            object.insert(QStringLiteral("participants"), choice.participantsGiven);
        if (!choice.formula.isEmpty())
            object.insert(QStringLiteral("formula"), choice.formula);
        else
            object.insert(QStringLiteral("columns"), QJsonArray::fromStringList(choice.columnsGiven));
        // Taken from the recipe, so it shows what holds in the end, also where a formula or the
        // default decided it.
        object.insert(QStringLiteral("intercept"), choice.recipe.intercept);
        if (!choice.recipe.categorical.isEmpty())
            object.insert(QStringLiteral("categorical"), QJsonArray::fromStringList(choice.recipe.categorical));
        if (!choice.qcColumns.isEmpty())
            object.insert(QStringLiteral("qc_columns"), QJsonArray::fromStringList(choice.qcColumns));
        object.insert(QStringLiteral("exchange"), exchangeName(choice.exchange));
    }
    // The default contrasts of a model within subjects are listed too, though the study file does
    // not name them.
    QJsonObject contrasts;
    for (const core::ModelContrast &contrast : choice.contrasts)
        contrasts.insert(contrast.name, weightsToJson(contrast));
    object.insert(QStringLiteral("contrasts"), contrasts);
    return object;
}

} // namespace batch

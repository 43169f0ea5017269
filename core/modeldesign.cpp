/*
 * Turns a participants table and a description of a model into a numeric design matrix, and
 * contrast text into weights for its columns. readParticipants checks the table, parseFormula or
 * termsOf gives the recipe, columnsRead names the columns it needs, participantValues picks their
 * cells in the order of the results, and buildDesign codes them and multiplies out the
 * interactions. parseContrast needs the finished design's column names, so it follows buildDesign.
 * Cells stay text until buildDesign, which judges a column numeric or categorical from the
 * subjects taking part alone, not from the whole table.
 */
#include "core/modeldesign.h"

#include "core/bids/tsvtable.h"
#include "core/groupmodel.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace core {
namespace {

const QString ParticipantId = QStringLiteral("participant_id");

// The comparison is case-sensitive: " n/a " is missing, "N/A" is a value like another.
bool missing(const QString &cell)
{
    return cell.trimmed().isEmpty() || cell.trimmed() == QLatin1String("n/a");
}

// An infinity or NaN that parses is still refused, so such a cell makes its column categorical
// instead of putting a non-finite number into the design.
bool numberOf(const QString &cell, double *value)
{
    return bids::parseNumber(cell, value) && std::isfinite(*value);
}

// A column name as a formula writes it: letters, digits, '_' and '.', not
// starting with a digit.
bool isName(const QString &text)
{
    // Narrower than what a table may hold: a column called "reaction time" cannot be written in a
    // formula, but termsOf accepts it.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_.][A-Za-z0-9_.]*$"));
    return name.match(text).hasMatch();
}

// One column's coded columns: itself when numeric, else an indicator per level.
struct Coded
{
    // Runs parallel to columns: names[k] labels columns[k], which holds one entry per subject.
    QStringList names;
    QVector<Eigen::VectorXd> columns;
};

} // namespace

int ParticipantsTable::rowOf(const QString &participant) const
{
    // The match is exact. readParticipants has refused repeated ids, so in a table it made the
    // first hit is the sole one.
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).value(0) == participant)
            return r;
    }
    return -1;
}

int ParticipantsTable::columnOf(const QString &column) const
{
    // participant_id counts as index 0, which participantValues relies on to keep it out of a
    // model.
    return columns.indexOf(column);
}

Result<ParticipantsTable> readParticipants(const QString &path)
{
    Result<bids::TsvTable> read = bids::readTsv(path, inputs::ParticipantsTable);
    if (!read)
        return read.error();
    const bids::TsvTable &tsv = read.value();
    // value(0) is an empty text when there are no columns, so a table without a header ends here
    // too.
    if (tsv.columns.value(0) != ParticipantId)
        return Error::atLine(path, 1, QStringLiteral("the first column is \"%1\"; a participants table begins with "
                                                     "participant_id")
                                          .arg(tsv.columns.value(0)));
    // columnOf finds just the first of two equal names, so a repeated one would hide the second
    // column's data. "Age" and "age" are different names.
    QSet<QString> names;
    for (const QString &column : tsv.columns) {
        if (column.isEmpty())
            return Error::atLine(path, 1, QStringLiteral("a column without a name"));
        if (names.contains(column))
            return Error::atLine(path, 1, QStringLiteral("the column %1 is named twice").arg(column));
        names.insert(column);
    }
    // Keeps the file line of each id rather than its row index, so that the message about a second
    // row can point to the first in the file.
    QHash<QString, int> lineOf;
    for (int r = 0; r < tsv.rows.size(); ++r) {
        const QString id = tsv.rows.at(r).value(0);
        if (missing(id))
            return Error::atLine(path, tsv.lines.at(r), QStringLiteral("no participant_id"));
        if (lineOf.contains(id))
            return Error::atLine(path, tsv.lines.at(r), QStringLiteral("%1 has a row already, on line %2")
                                                            .arg(id)
                                                            .arg(lineOf.value(id)));
        lineOf.insert(id, tsv.lines.at(r));
    }
    ParticipantsTable table;
    table.path = path;
    table.columns = tsv.columns;
    table.rows = tsv.rows;
    table.lines = tsv.lines;
    return table;
}

QString bidsEntity(const QString &name, const QString &key)
{
    const QString prefix = key + QLatin1Char('-');
    // The key must open a part between underscores: "ses" finds "2" in "sub-01_ses-2", but "es"
    // finds nothing. The first part that fits wins, and one with nothing after the dash ("ses-")
    // is passed over.
    for (const QString &part : name.split(QLatin1Char('_'))) {
        if (part.startsWith(prefix) && part.size() > prefix.size())
            return part.mid(prefix.size());
    }
    return QString();
}

int participantRow(const ParticipantsTable &table, const QString &name)
{
    // The whole name goes first, so a table with a row per session ("sub-01_ses-2") is matched
    // exactly before the subject's own row is tried. The fallback looks for the id with its "sub-"
    // prefix; a row called just "01" is not found by it.
    const int row = table.rowOf(name);
    if (row >= 0)
        return row;
    const QString subject = bidsEntity(name, QStringLiteral("sub"));
    return subject.isEmpty() ? -1 : table.rowOf(QStringLiteral("sub-") + subject);
}

Result<QVector<ColumnValues>> participantValues(const ParticipantsTable &table, const QStringList &names,
                                               const QStringList &columns)
{
    QVector<int> rows;
    // Remembers which result took a row. "sub-01_ses-1" and "sub-01_ses-2" can both fall back to
    // the row sub-01, and the second is then refused, as the design would count one person as two
    // subjects.
    QHash<int, QString> nameOfRow;
    for (const QString &name : names) {
        const int row = participantRow(table, name);
        if (row < 0)
            return Error::inFile(table.path, QStringLiteral("no row for the subject %1 (no participant_id %1)").arg(name));
        if (nameOfRow.contains(row))
            return Error::atLine(table.path, table.lines.at(row),
                                 QStringLiteral("the subjects %1 and %2 are both participant %3; a model between "
                                                "subjects takes one result per participant")
                                     .arg(nameOfRow.value(row), name, table.rows.at(row).value(0)));
        nameOfRow.insert(row, name);
        rows.append(row);
    }
    QVector<ColumnValues> values;
    for (const QString &column : columns) {
        const int c = table.columnOf(column);
        // Refuses -1, an absent column, and also 0, participant_id, which identifies a subject and
        // is no covariate; the message leaves it out of the columns on offer for the same reason.
        if (c <= 0)
            return Error::atLine(table.path, 1, QStringLiteral("no column %1; the columns are %2")
                                                    .arg(column, table.columns.mid(1).join(QStringLiteral(", "))));
        ColumnValues one;
        one.column = column;
        // Cells and places grow together, in the order of names, so entry s of both belongs to
        // subject s. buildDesign uses that s as the row of the matrix.
        for (const int row : qAsConst(rows)) {
            one.cells.append(table.rows.at(row).value(c));
            one.places.append(QStringLiteral("%1 line %2 (%3)").arg(table.path).arg(table.lines.at(row)).arg(table.rows.at(row).value(0)));
        }
        values.append(one);
    }
    return values;
}

Result<ModelContrast> parseContrast(const QString &name, const QString &text, const QStringList &columns)
{
    ModelContrast contrast;
    contrast.name = name;
    QVector<QVector<double>> rows;
    // Empty rows are kept by this split: "0 1 0;" gives a second row of no weights, which fails
    // the count below rather than being ignored.
    for (const QString &rowText : text.split(QLatin1Char(';'))) {
        QVector<double> row;
        // A run of blanks and commas is one separator, so "0, 1  0" reads as three weights.
        static const QRegularExpression separator(QStringLiteral("[\\s,]+"));
        for (const QString &cell : rowText.split(separator, Qt::SkipEmptyParts)) {
            bool ok = false;
            const double weight = cell.toDouble(&ok);
            if (!ok || !std::isfinite(weight))
                return Error::plain(QStringLiteral("contrast %1: \"%2\" is not a number").arg(name, cell));
            row.append(weight);
        }
        if (row.size() != columns.size())
            return Error::plain(QStringLiteral("contrast %1 has %2 weights for the %3 design columns %4")
                                    .arg(name)
                                    .arg(row.size())
                                    .arg(columns.size())
                                    .arg(columns.join(QStringLiteral(", "))));
        rows.append(row);
    }
    // The number of rows alone decides: one makes a t contrast, two or more an F contrast.
    contrast.f = rows.size() > 1;
    contrast.weights.resize(rows.size(), columns.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            contrast.weights(r, c) = rows.at(r).at(c);
    // Looks at the matrix as a whole, and with Eigen's tolerance, so weights no larger than about
    // 1e-12 count as 0 as well.
    if (contrast.weights.isZero())
        return Error::plain(QStringLiteral("contrast %1: every weight is 0").arg(name));
    return contrast;
}

Result<DesignRecipe> parseFormula(const QString &formula)
{
    DesignRecipe recipe;
    QString text = formula.trimmed();
    // Just a leading tilde is dropped. With a response in front, as in "y ~ x", the text stays one
    // item and is refused as a column name.
    if (text.startsWith(QLatin1Char('~')))
        text = text.mid(1).trimmed();
    if (text.isEmpty())
        return Error::plain(QStringLiteral("the formula is empty; write the columns joined by +, such as \"group + age\""));
    // Split at the top level into signed items: "a + b - 1".
    QStringList items;
    QVector<bool> negative;
    QString current;
    bool minus = false;
    // Signs inside parentheses do not split, so "C(a-b)" stays whole and is refused by name as one
    // term. With an unbalanced parenthesis the depth stays off 0 and the rest of the text ends up
    // in one refused item.
    int depth = 0;
    // minus is the sign in front of the item being collected, so it must be pushed before the next
    // sign is stored. For "a + b - 1" the '+' pushes a, the '-' pushes b as positive and then sets
    // minus, and the last push after the loop adds 1 as negative. Blank items are skipped, so a
    // leading '+' does no harm.
    const auto push = [&] {
        if (!current.trimmed().isEmpty()) {
            items.append(current.trimmed());
            negative.append(minus);
        }
        current.clear();
    };
    for (const QChar ch : text) {
        depth += ch == QLatin1Char('(') ? 1 : ch == QLatin1Char(')') ? -1 : 0;
        if (depth == 0 && (ch == QLatin1Char('+') || ch == QLatin1Char('-'))) {
            push();
            minus = ch == QLatin1Char('-');
        } else {
            current += ch;
        }
    }
    push();
    if (items.isEmpty())
        return Error::plain(QStringLiteral("the formula \"%1\" has no terms").arg(formula));

    QSet<QString> seen;
    // The key is sorted so that a:b and b:a count as one term; the term itself keeps the order in
    // which it was first written, which also orders the names in the design's columns.
    const auto addTerm = [&](const QStringList &columns) {
        QStringList sorted = columns;
        sorted.sort();
        sorted.removeDuplicates();
        const QString key = sorted.join(QLatin1Char(':'));
        if (!seen.contains(key)) {
            seen.insert(key);
            recipe.terms.append(DesignTerm{columns});
        }
    };
    for (int k = 0; k < items.size(); ++k) {
        const QString item = items.at(k);
        const QString where = QStringLiteral("the formula's term \"%1\"").arg(item);
        if (item == QLatin1String("1") || item == QLatin1String("0")) {
            // The last such item decides: "0 + age + 1" has an intercept.
            recipe.intercept = item == QLatin1String("1") && !negative.at(k);
            continue;
        }
        if (negative.at(k))
            return Error::plain(where + QStringLiteral(": only the intercept can be taken away (\"- 1\")"));
        // a*b*c: every product of the factors, each a single column or C(column).
        QVector<QStringList> parts; // per '*' factor, its ':' columns
        // ':' binds tighter than '*': "a*b:c" has the two factors a and b:c. An empty factor, as
        // in "a**b", gives an empty column name and is refused below.
        for (const QString &factor : item.split(QLatin1Char('*'))) {
            QStringList columns;
            for (QString column : factor.split(QLatin1Char(':'))) {
                column = column.trimmed();
                static const QRegularExpression categorical(QStringLiteral("^C\\(\\s*(.*?)\\s*\\)$"));
                const QRegularExpressionMatch match = categorical.match(column);
                if (match.hasMatch()) {
                    // The wrapper goes and the column is marked for the whole recipe, so in
                    // "C(site) + site:age" site is read as categories in both terms.
                    column = match.captured(1);
                    if (!recipe.categorical.contains(column))
                        recipe.categorical.append(column);
                }
                if (!isName(column))
                    return Error::plain(where + QStringLiteral(": \"%1\" is not a column name (letters, digits, _ "
                                                               "and ., not starting with a digit)")
                                                    .arg(column));
                columns.append(column);
            }
            parts.append(columns);
        }
        const int count = int(parts.size());
        // Each mask is a non-empty subset of the factors, bit b standing for factor b. For "a*b"
        // mask 1 gives a, 2 gives b and 3 gives a:b; three factors give seven terms.
        for (int mask = 1; mask < (1 << count); ++mask) {
            QStringList columns;
            for (int b = 0; b < count; ++b) {
                if (mask & (1 << b))
                    columns += parts.at(b);
            }
            // A column crossed with itself counts once, so "a*a" comes down to the single term a.
            columns.removeDuplicates();
            addTerm(columns);
        }
    }
    // Terms of fewer columns first, as a formula's expansion orders them.
    std::stable_sort(recipe.terms.begin(), recipe.terms.end(),
                     [](const DesignTerm &a, const DesignTerm &b) { return a.columns.size() < b.columns.size(); });
    return recipe;
}

Result<DesignRecipe> termsOf(const QStringList &columns)
{
    // The intercept keeps its default, true, and no column is marked categorical. Unlike
    // parseFormula this drops no repeated term: a column listed twice enters the design twice,
    // where the independence check meets it.
    DesignRecipe recipe;
    for (const QString &item : columns) {
        DesignTerm term;
        for (const QString &part : item.split(QLatin1Char(':'))) {
            const QString column = part.trimmed();
            if (column.isEmpty())
                return Error::plain(QStringLiteral("\"%1\" is not a column name, nor an interaction of names joined "
                                                   "by :")
                                        .arg(item));
            term.columns.append(column);
        }
        recipe.terms.append(term);
    }
    return recipe;
}

QStringList columnsRead(const DesignRecipe &recipe)
{
    QStringList columns;
    for (const DesignTerm &term : recipe.terms) {
        for (const QString &column : term.columns) {
            if (!columns.contains(column))
                columns.append(column);
        }
    }
    return columns;
}

Result<Design> buildDesign(const DesignRecipe &recipe, const QVector<ColumnValues> &values, int subjects,
                           bool checkIndependence)
{
    // Holds pointers into values, which must stay unchanged while the design is built.
    QHash<QString, const ColumnValues *> byName;
    for (const ColumnValues &column : values)
        byName.insert(column.column, &column);
    // Every column coded once: numeric, or indicators of its levels.
    QHash<QString, Coded> coded, codedFull;
    // Found before any coding. Without an intercept, leaving out a level would give its subjects a
    // row of zeros in that factor, with no mean of their own, so one factor keeps all its levels.
    // Not more than one: the indicators of a full factor add up to 1 for every subject, and two
    // such sets would be dependent. Columns that occur just in interactions are not considered.
    // Missing cells are left to the next loop, which fails on them before this name is used.
    QString firstCategorical;
    for (const DesignTerm &term : recipe.terms) {
        if (term.columns.size() == 1 && firstCategorical.isEmpty() && !recipe.intercept) {
            const ColumnValues *column = byName.value(term.columns.first());
            bool numeric = column && !recipe.categorical.contains(column->column);
            for (int s = 0; numeric && column && s < subjects; ++s) {
                double v = 0;
                numeric = numberOf(column->cells.value(s), &v);
            }
            if (column && !numeric)
                firstCategorical = column->column;
        }
    }
    for (const QString &name : columnsRead(recipe)) {
        const ColumnValues *column = byName.value(name);
        if (!column)
            return Error::plain(QStringLiteral("no values of the column %1").arg(name));
        for (int s = 0; s < subjects; ++s) {
            if (missing(column->cells.value(s)))
                return Error::plain(QStringLiteral("%1: no value of %2 (%3); every subject taking part needs a value "
                                                   "of each column the model reads")
                                        .arg(column->places.value(s), name,
                                             column->cells.value(s).trimmed().isEmpty() ? QStringLiteral("empty")
                                                                                        : column->cells.value(s).trimmed()));
        }
        // One cell that is no number makes the whole column categorical: 34, 29, "unknown" becomes
        // three levels. The loop stops there and the half-filled numbers are not used.
        bool numeric = !recipe.categorical.contains(name);
        Eigen::VectorXd numbers(subjects);
        for (int s = 0; numeric && s < subjects; ++s)
            numeric = numberOf(column->cells.value(s), &numbers[s]);
        Coded one;
        if (numeric) {
            one.names.append(name);
            one.columns.append(numbers);
            coded.insert(name, one);
            continue;
        }
        QStringList levels;
        for (int s = 0; s < subjects; ++s)
            levels.append(column->cells.value(s).trimmed());
        // Levels are told apart as trimmed text, so "1" and "1.0" are two.
        levels.removeDuplicates();
        bool allNumbers = true;
        for (const QString &level : qAsConst(levels)) {
            double v = 0;
            allNumbers = allNumbers && numberOf(level, &v);
        }
        // The order decides which level is left out as the reference. Sites 10, 2 and 1 sort as 1,
        // 2, 10, where text order would give 1, 10, 2.
        std::sort(levels.begin(), levels.end(), [allNumbers](const QString &a, const QString &b) {
            return allNumbers ? a.toDouble() < b.toDouble() : a < b;
        });
        // With one level the indicator would be 1 throughout, the same as an intercept, and
        // leaving out the first level would leave no column at all.
        if (levels.size() < 2)
            return Error::plain(QStringLiteral("the column %1 has the one value %2 for every subject taking part "
                                               "(%3 and the others); a categorical column needs two")
                                    .arg(name, levels.value(0), column->places.value(0)));
        // Both codings are kept: for the levels F and M, full has sex[F] and sex[M], and the
        // reduced one just sex[M].
        Coded full;
        for (int l = 0; l < levels.size(); ++l) {
            Eigen::VectorXd indicator(subjects);
            for (int s = 0; s < subjects; ++s)
                indicator[s] = column->cells.value(s).trimmed() == levels.at(l) ? 1.0 : 0.0;
            full.names.append(QStringLiteral("%1[%2]").arg(name, levels.at(l)));
            full.columns.append(indicator);
        }
        codedFull.insert(name, full);
        one.names = full.names.mid(1);
        one.columns = full.columns.mid(1);
        coded.insert(name, one);
    }

    Design design;
    QVector<Eigen::VectorXd> columns;
    if (recipe.intercept) {
        design.columns.append(QStringLiteral("intercept"));
        columns.append(Eigen::VectorXd::Ones(subjects));
    }
    for (const DesignTerm &term : recipe.terms) {
        // Starts as a single unnamed column of ones, which changes nothing when multiplied, so a
        // single column and an interaction take the same path. Each further column multiplies the
        // set: group with levels a, b, c and sex with F, M give group[b]:sex[M] and
        // group[c]:sex[M], the earlier column varying slowest.
        Coded product;
        product.names.append(QString());
        product.columns.append(Eigen::VectorXd::Ones(subjects));
        for (const QString &name : term.columns) {
            // Interactions use the reduced coding even for the column that keeps every level in
            // its own term.
            const bool full = term.columns.size() == 1 && name == firstCategorical;
            const Coded &part = full ? codedFull.value(name) : coded.value(name);
            Coded next;
            for (int a = 0; a < product.names.size(); ++a) {
                for (int b = 0; b < part.names.size(); ++b) {
                    next.names.append(product.names.at(a).isEmpty() ? part.names.at(b)
                                                                    : product.names.at(a) + QLatin1Char(':') + part.names.at(b));
                    next.columns.append(product.columns.at(a).cwiseProduct(part.columns.at(b)));
                }
            }
            product = next;
        }
        design.columns += product.names;
        columns += product.columns;
    }
    design.matrix.resize(subjects, columns.size());
    for (int c = 0; c < columns.size(); ++c)
        design.matrix.col(c) = columns.at(c);
    // Checked on the finished matrix, as dependence can arise between terms that are fine alone:
    // with groups a, a, b, b at sites x, x, y, y the columns group[b] and site[y] are equal, and
    // no fit could tell their effects apart.
    if (const QString problem = checkIndependence ? dependenceProblem(design.columns, design.matrix) : QString();
        !problem.isEmpty())
        return Error::plain(problem);
    return design;
}

} // namespace core

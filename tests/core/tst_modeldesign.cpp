// A model's design from subject information: the participants table, the
// formula, the coding of numeric and categorical columns, and what each
// refuses with the file and row.

#include "core/modeldesign.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Returns the path of a freshly written participants.tsv, or an empty string when the file cannot
// be opened or not all bytes are accepted. The QFile closes, and so flushes, when it goes out of
// scope, so the caller can read the file at once. The path is valid only while dir lives, because
// QTemporaryDir removes its folder on destruction.
QString writeTable(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("participants.tsv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

// The values of the named columns for the table's rows, as a front end gives them.
QVector<core::ColumnValues> valuesOf(const core::ParticipantsTable &table, const QStringList &columns)
{
    QVector<core::ColumnValues> values;
    for (const QString &name : columns) {
        core::ColumnValues column;
        column.column = name;
        for (int r = 0; r < table.rows.size(); ++r) {
            // value() gives an empty cell for an index outside the row, where at() would assert.
            // The cells stay in table order, so entry r of each column belongs to the same
            // subject.
            column.cells.append(table.rows.at(r).value(table.columnOf(name)));
            column.places.append(QStringLiteral("participants.tsv line %1 (%2)").arg(table.lines.at(r)).arg(table.rows.at(r).value(0)));
        }
        values.append(column);
    }
    return values;
}

// Six subjects whose columns are independent of each other: group alternates, sex does not follow
// it, and site runs 1, 2, 3 twice. The refusal rows edit copies of this text by exact byte
// patterns, so a changed cell or tab here can stop a replacement from matching.
const QByteArray Table = "participant_id\tage\tsex\tgroup\tsite\n"
                         "sub-01\t31\tF\tpatients\t1\n"
                         "sub-02\t45\tM\tcontrols\t2\n"
                         "sub-03\t28\tM\tpatients\t3\n"
                         "sub-04\t52\tF\tcontrols\t1\n"
                         "sub-05\t39\tF\tpatients\t2\n"
                         "sub-06\t47\tM\tcontrols\t3\n";

} // namespace

// Each test is a slot run once for each row of the _data slot of the same name, except
// participantsOfResults, which has no rows. A failed QVERIFY or QCOMPARE leaves the slot at once,
// so the checks on a Result come before its value or error is used.
class TestModelDesign : public QObject
{
    Q_OBJECT

private slots:
    void formulas_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("terms"); // the terms joined by " + ", "!" before an intercept left out; or the error
        QTest::newRow("columns") << "group + age + sex" << "group + age + sex";
        // The tilde is optional, and 0 removes the intercept just as "- 1" does in the next row.
        QTest::newRow("a tilde and no intercept") << "~ 0 + group" << "! group";
        QTest::newRow("minus one") << "age + sex - 1" << "! age + sex";
        // The product stands for both columns and their interaction, so three terms come out of
        // one.
        QTest::newRow("a product") << "group*age" << "group + age + group:age";
        // A repeated term is dropped and the first spelling kept: sex:age and age:sex are the same
        // interaction, whichever column is written first.
        QTest::newRow("a term twice") << "age + sex + age + sex:age + age:sex" << "age + sex + sex:age";
        // C() leaves no trace in the term's name. That site is to be read as categories is
        // recorded apart, in the recipe's categorical list, which formulas() checks for this row.
        QTest::newRow("a categorical number") << "C(site) + age" << "site + age";
        QTest::newRow("nothing") << "  ~ " << "error: the formula is empty; write the columns joined by +, such as \"group + age\"";
        QTest::newRow("a function") << "log(age)"
                                    << "error: the formula's term \"log(age)\": \"log(age)\" is not a column name "
                                       "(letters, digits, _ and ., not starting with a digit)";
        QTest::newRow("a column taken away") << "age - sex"
                                             << "error: the formula's term \"sex\": only the intercept can be taken "
                                                "away (\"- 1\")";
    }

    void formulas()
    {
        QFETCH(QString, formula);
        QFETCH(QString, terms);
        const core::Result<core::DesignRecipe> recipe = core::parseFormula(formula);
        // A row expecting an error must fail to parse with exactly the text after "error: ", whose
        // seven characters mid(7) cuts off.
        if (terms.startsWith(QLatin1String("error: "))) {
            QVERIFY(!recipe);
            QCOMPARE(recipe.error().reason, terms.mid(7));
            return;
        }
        QVERIFY2(recipe, qPrintable(recipe.error().reason));
        QStringList written;
        for (const core::DesignTerm &term : recipe.value().terms)
            written.append(term.columns.join(QLatin1Char(':')));
        // Writes the recipe back in the notation of the terms column. For "~ 0 + group" the
        // intercept is off and the single term is group, which gives "! group".
        QCOMPARE((recipe.value().intercept ? QString() : QStringLiteral("! ")) + written.join(QStringLiteral(" + ")), terms);
        if (formula.contains(QLatin1String("C(site)")))
            QCOMPARE(recipe.value().categorical, QStringList{"site"});
    }

    void coding_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QVector<double>>("secondRow"); // sub-02's row of the design
        // sub-02 is a 45-year-old male control. The first level in sorted order, controls or F, is
        // the baseline without a column of its own, so group[patients] is 0 and sex[M] is 1.
        QTest::newRow("numeric and categorical")
            << "group + age + sex" << QStringList{"intercept", "group[patients]", "age", "sex[M]"}
            << QVector<double>{1, 0, 45, 1};
        // The site cells look numeric, and C() makes them levels. Site 1 is the baseline, so
        // sub-02 at site 2 has 1 in site[2] and 0 in site[3].
        QTest::newRow("a number read as categories")
            << "C(site)" << QStringList{"intercept", "site[2]", "site[3]"} << QVector<double>{1, 1, 0};
        // Without an intercept there is no baseline to absorb a level, so group gets a column for
        // both of its levels.
        QTest::newRow("every level without an intercept")
            << "0 + group + age" << QStringList{"group[controls]", "group[patients]", "age"}
            << QVector<double>{1, 0, 45};
        // The interaction column is the product of its parts: sex[M] 1 times age 45 gives 45.
        QTest::newRow("an interaction") << "sex*age" << QStringList{"intercept", "sex[M]", "age", "sex[M]:age"}
                                        << QVector<double>{1, 1, 45, 45};
    }

    // Goes the whole way from file to matrix. The formula has to be parsed before the values are
    // collected, because columnsRead() tells from the recipe which columns of the table are
    // needed. The last argument, 6, is the number of subjects, and so of design rows.
    void coding()
    {
        QFETCH(QString, formula);
        QFETCH(QStringList, columns);
        QFETCH(QVector<double>, secondRow);
        QTemporaryDir dir;
        const core::Result<core::ParticipantsTable> table = core::readParticipants(writeTable(dir, Table));
        QVERIFY2(table, qPrintable(table.error().toString()));
        const core::Result<core::DesignRecipe> recipe = core::parseFormula(formula);
        QVERIFY(recipe);
        const core::Result<core::Design> design =
            core::buildDesign(recipe.value(), valuesOf(table.value(), core::columnsRead(recipe.value())), 6);
        QVERIFY2(design, qPrintable(design.error().reason));
        QCOMPARE(design.value().columns, columns);
        QCOMPARE(design.value().matrix.rows(), Eigen::Index(6));
        // Row 1 counts from zero and is sub-02. The column names were compared before, so a wrong
        // number of columns has already ended the test here.
        for (int c = 0; c < secondRow.size(); ++c)
            QCOMPARE(design.value().matrix(1, c), secondRow.at(c));
    }

    void designRefusals_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("reason");
        // QByteArray::replace changes its object in place, so the const Table is copied first.
        // "n/a" counts as missing, and the reason quotes the cell as it was written.
        QTest::newRow("a missing value")
            << QByteArray(Table).replace("sub-03\t28", "sub-03\tn/a") << "age + sex"
            << "participants.tsv line 4 (sub-03): no value of age (n/a); every subject taking part needs a value of "
               "each column the model reads";
        QTest::newRow("an empty cell")
            << QByteArray(Table).replace("\tM\tcontrols\t3", "\t\tcontrols\t3") << "sex"
            << "participants.tsv line 7 (sub-06): no value of sex (empty); every subject taking part needs a value of "
               "each column the model reads";
        // Every M becomes F, which leaves sex constant. A single level would give no column
        // besides the baseline.
        QTest::newRow("one level") << QByteArray(Table).replace("\tM\t", "\tF\t") << "sex + age"
                                   << "the column sex has the one value F for every subject taking part "
                                      "(participants.tsv line 2 (sub-01) and the others); a categorical column needs two";
        // Patients are all in arm A and controls all in arm B, so arm[B] equals the intercept
        // minus group[patients]: 1 - 1 = 0 for sub-01 and 1 - 0 = 1 for sub-02.
        QTest::newRow("the same split twice")
            << QByteArray("participant_id\tgroup\tarm\n"
                          "sub-01\tpatients\tA\nsub-02\tcontrols\tB\nsub-03\tpatients\tA\n"
                          "sub-04\tcontrols\tB\nsub-05\tpatients\tA\nsub-06\tcontrols\tB\n")
            << "group + arm"
            << "the design's columns are not independent: arm[B] is a combination of intercept and group[patients] "
               "for every subject taking part; leave one of them out";
        // Months is 12 times age in every row, such as 30 and 360, so two numeric columns carry
        // the same information and the wording names a multiple instead of a combination.
        QTest::newRow("a multiple")
            << QByteArray("participant_id\tage\tmonths\n"
                          "sub-01\t30\t360\nsub-02\t31\t372\nsub-03\t40\t480\n"
                          "sub-04\t22\t264\nsub-05\t35\t420\nsub-06\t50\t600\n")
            << "age + months"
            << "the design's columns are not independent: months is a multiple of age for every subject taking part; "
               "leave one of them out";
    }

    void designRefusals()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, formula);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The table and the formula must both be accepted, so that the refusal can only come from
        // buildDesign().
        const core::Result<core::ParticipantsTable> read = core::readParticipants(writeTable(dir, table));
        QVERIFY2(read, qPrintable(read.error().toString()));
        const core::Result<core::DesignRecipe> recipe = core::parseFormula(formula);
        QVERIFY(recipe);
        const core::Result<core::Design> design =
            core::buildDesign(recipe.value(), valuesOf(read.value(), core::columnsRead(recipe.value())), 6);
        QVERIFY(!design);
        QCOMPARE(design.error().reason, reason);
    }

    void tableRefusals_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("error"); // after the file's path
        QTest::newRow("another first column") << QByteArray("subject\tage\ns1\t30\n")
                                              << "line 1: the first column is \"subject\"; a participants table "
                                                 "begins with participant_id";
        QTest::newRow("a participant twice") << QByteArray("participant_id\tage\nsub-01\t30\nsub-02\t31\nsub-01\t32\n")
                                             << "line 4: sub-01 has a row already, on line 2";
        QTest::newRow("a short row") << QByteArray("participant_id\tage\tsex\nsub-01\t30\n")
                                     << "line 2: 2 cells, but the header line has 3 columns";
        QTest::newRow("a column twice") << QByteArray("participant_id\tage\tage\nsub-01\t30\t31\n")
                                        << "line 1: the column age is named twice";
        // "n/a" is no identifier: in the first column it counts as a missing one.
        QTest::newRow("no participant_id") << QByteArray("participant_id\tage\nn/a\t30\n") << "line 2: no participant_id";
    }

    void tableRefusals()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // The path is kept because the full error text begins with it, and the temporary folder
        // has another name on each run.
        const QString path = writeTable(dir, table);
        const core::Result<core::ParticipantsTable> read = core::readParticipants(path);
        QVERIFY(!read);
        QCOMPARE(read.error().toString(), path + QStringLiteral(": ") + error);
    }

    void participantsOfResults()
    {
        QTemporaryDir dir;
        const core::Result<core::ParticipantsTable> table = core::readParticipants(writeTable(dir, Table));
        QVERIFY(table);
        // Rows count from zero, so sub-03 is 2. A longer result name finds the same row through
        // its sub- part, while an unknown subject or a bare "03" without the prefix gives -1.
        QCOMPARE(core::participantRow(table.value(), "sub-03"), 2);
        QCOMPARE(core::participantRow(table.value(), "sub-03_ses-2_task-rest_run-1"), 2);
        QCOMPARE(core::participantRow(table.value(), "sub-07_ses-1"), -1);
        QCOMPARE(core::participantRow(table.value(), "03"), -1);
        // The value runs from after "ses-" to the next underscore. An absent entity gives an empty
        // string.
        QCOMPARE(core::bidsEntity("sub-03_ses-pre_task-rest", "ses"), QStringLiteral("pre"));
        QCOMPARE(core::bidsEntity("sub-03_task-rest", "ses"), QString());
    }
};

// No application object is created: the tests work on files and values and need no event loop.
QTEST_APPLESS_MAIN(TestModelDesign)
#include "tst_modeldesign.moc"

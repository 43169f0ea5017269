/*
 * Checks SubjectsModel through the Qt model interface and through its own subject accessors:
 * numbering, edits, flags, headers, shared handles and a table view. Each test builds its own
 * model, so no state passes from one to the next. The rows that setData_data() fills are fetched
 * by setData(), which Qt Test runs once per row.
 */
#include "data/subjectsmodel.h"

#include <QHeaderView>
#include <QTableView>
#include <QtTest>

class TestSubjectsModel : public QObject
{
    Q_OBJECT

private slots:
    void addAndRemove_numberTheNames();
    void setData_data();
    void setData();
    void flags_followNameEditable();
    void dataAndHeaders();
    void handles_outliveRemoval();
    void view_followsRows();
};

void TestSubjectsModel::addAndRemove_numberTheNames()
{
    SubjectsModel model;
    int layoutChanges = 0;
    connect(&model, &QAbstractItemModel::layoutChanged, this, [&layoutChanges] { ++layoutChanges; });
    // The return value is the count after the add, one more than the row of the new subject.
    QCOMPARE(model.addSubject(), 1);
    QCOMPARE(model.addSubject(), 2);
    QCOMPARE(model.addSubject(), 3);
    // One layoutChanged per add; the removal and the fourth add below bring it to 5.
    QCOMPARE(layoutChanges, 3);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.subject(2).name(), QStringLiteral("Subject 3"));

    // Removal does not renumber: the former row 1 moves to row 0 and is still "Subject 2".
    model.removeSubject(0);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.subject(0).name(), QStringLiteral("Subject 2"));
    // The default name follows the count, so it can repeat an existing one.
    QCOMPARE(model.addSubject(), 3);
    QCOMPARE(model.count(), 3);
    QCOMPARE(model.subject(1).name(), QStringLiteral("Subject 3"));
    QCOMPARE(model.subject(2).name(), QStringLiteral("Subject 3"));
    QCOMPARE(layoutChanges, 5);
}

void TestSubjectsModel::setData_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("edit role") << QVariant(QStringLiteral("Alice")) << int(Qt::EditRole) << "Alice" << true;
    QTest::newRow("empty text") << QVariant(QString()) << int(Qt::EditRole) << "Subject 2" << false;
    QTest::newRow("display role") << QVariant(QStringLiteral("Bob")) << int(Qt::DisplayRole) << "Subject 2"
                                  << false;
    // A number is taken through its text form, so 42 becomes the name "42".
    QTest::newRow("number as text") << QVariant(42) << int(Qt::EditRole) << "42" << true;
}

void TestSubjectsModel::setData()
{
    QFETCH(QVariant, value);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, emitted);
    SubjectsModel model;
    model.addSubject();
    model.addSubject();
    // Created after the two adds, so that it counts signals from the edit alone.
    QSignalSpy spy(&model, &SubjectsModel::subjectNameChanged);
    // True is expected even for the rows that change nothing, so the result does not tell whether
    // the name changed; the name and the signal count do.
    QVERIFY(model.setData(model.index(1, 0), value, role));
    QCOMPARE(model.subject(1).name(), name);
    QCOMPARE(model.data(model.index(1, 0), Qt::DisplayRole).toString(), name);
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    if (emitted) {
        QCOMPARE(spy.at(0).at(0).toString(), name);
        QCOMPARE(spy.at(0).at(1).toInt(), 1);
    }
}

void TestSubjectsModel::flags_followNameEditable()
{
    SubjectsModel model;
    model.addSubject();
    const QModelIndex name = model.index(0, 0);
    QVERIFY(model.flags(name) & Qt::ItemIsEditable);
    QVERIFY(model.flags(name) & Qt::ItemIsSelectable);
    // The index stays the same while the subject changes, so flags() must read the subject's
    // current state.
    model.subject(0).setNameEditable(false);
    QVERIFY(!(model.flags(name) & Qt::ItemIsEditable));
    QVERIFY(model.flags(name) & Qt::ItemIsEnabled);
    QCOMPARE(model.flags(model.index(0, 2)), model.flags(name));
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsEnabled);
}

void TestSubjectsModel::dataAndHeaders()
{
    SubjectsModel model;
    model.addSubject();
    QCOMPARE(model.columnCount(), 6);
    // A table: items have no children.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    const QStringList expected{"Subject", "VMR", "VTC", "VOI", "PRT", "Confounds"};
    for (int c = 0; c < expected.size(); ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), expected.at(c));
    QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Sections run from 0 to 5, so 6 is the first one past the end.
    QVERIFY(!model.headerData(6, Qt::Horizontal, Qt::DisplayRole).isValid());
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), QStringLiteral("Subject 1"));
    QVERIFY(!model.data(model.index(0, 1), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
}

void TestSubjectsModel::handles_outliveRemoval()
{
    SubjectsModel model;
    model.addSubject();
    model.addSubject();
    std::shared_ptr<Subject> second = model.subjectHandle(1);
    QCOMPARE(second.get(), &model.subject(1));
    model.removeSubject(0);
    QCOMPARE(second.get(), &model.subject(0)); // the same subject, moved up a row
    // The second subject leaves the model here; the shared handle must keep it alive with its
    // name, whatever is added later.
    model.removeSubject(0);
    model.addSubject();
    QCOMPARE(second->name(), QStringLiteral("Subject 2"));
    // A row past the end gives a null handle.
    QVERIFY(!model.subjectHandle(5));
}

void TestSubjectsModel::view_followsRows()
{
    SubjectsModel model;
    QTableView view;
    view.setModel(&model);
    model.addSubject();
    model.addSubject();
    QCOMPARE(view.verticalHeader()->count(), 2);
    // setIndexWidget() hands the widget to the view, which deletes it.
    auto *marker = new QWidget;
    view.setIndexWidget(model.index(1, 2), marker);
    // The view ties the widget to a persistent index, so the widget follows its subject from row 1
    // to row 0 only if the removal updates persistent indexes.
    model.removeSubject(0);
    QCOMPARE(view.verticalHeader()->count(), 1);
    // The row's widget moved up with its subject.
    QCOMPARE(view.indexWidget(model.index(0, 2)), marker);
}

// The view test needs a widget application, which this macro sets up.
QTEST_MAIN(TestSubjectsModel)
#include "tst_subjectsmodel.moc"

// Adding, filling, completing and removing subjects through the Data tab.

#include "dialogfixture.h"

#include <QLabel>
#include <QLineEdit>

using namespace fixture;

namespace {

// Runs the dialog's subject table the way a user would: rows are added, filled through scripted
// file dialogs, renamed and removed, and after each step the model, the row's widgets and the
// profile list must agree. A row completes once its VTC and VOI are accepted and, while protocols
// are in use, a PRT as well; completing disables its selector and buttons, loads its data and
// appends an entry to the profile list. That entry carries the subject's row in Qt::UserRole, so
// removals have to renumber it. Each test works on its own Session, and the removal button acts on
// the table's current row, so selectRow() comes before the click.
bool rowFrozen(const Session &s, int row)
{
    return !s.vmr(row)->isEnabled() && !s.button(row, Vtc)->isEnabled()
           && !s.button(row, Voi)->isEnabled() && !s.button(row, Prt)->isEnabled();
}

// Separate from rowFrozen() because a completed row can have either answer: in these tests the
// name is locked when the VOI choice completes the row, and stays editable when a PRT or the
// protocol check box does.
bool nameEditable(const Session &s, int row)
{
    return s.model()->flags(s.model()->index(row, Name)) & Qt::ItemIsEditable;
}

// The label's text is compared as it stands, so a counter that is not refreshed after adding or
// removing shows up even when the model is right.
QString counter(const Session &s)
{
    return s.find<QLabel>("lbl_SubjectsCounter")->text();
}

// Renames through the table's own editor, as a user would.
void rename(Session &s, int row, const QString &name)
{
    // The index is a plain QModelIndex, not a persistent one. It stays usable to the end of this
    // function because renaming neither inserts nor removes rows.
    QTableView *table = s.table();
    const QModelIndex index = table->model()->index(row, Name);
    table->setCurrentIndex(index);
    table->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(index));
    // If the view does not report the open editor as the cell's widget, it is looked up among the
    // viewport's children, where item views place their editors.
    if (!editor)
        editor = table->viewport()->findChild<QLineEdit *>();
    // In a helper a failed QVERIFY returns from the helper only; the failure is recorded, but the
    // calling test goes on with its next line.
    QVERIFY(editor);
    // Selecting the old text first makes the typed name replace it; otherwise the keys could be
    // added to the old name.
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from the event loop.
    QTRY_COMPARE(index.data().toString(), name);
}

// Makes the row current, which is what the removal button goes by. Row numbers are those at the
// moment of the call, so they shift after every removal.
void selectRow(Session &s, int row)
{
    s.table()->setCurrentIndex(s.table()->model()->index(row, Name));
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each of them and
// around each data row. A slot whose name ends in _data only fills the table for the test of the
// same name.
class TestWeftmapSubjects : public QObject
{
    Q_OBJECT

private slots:
    // A failure here keeps Qt Test from running the test function, so the tests can use the
    // session without checking it again.
    void init()
    {
        session = std::make_unique<Session>();
        QVERIFY(session->ready());
    }
    // The Session has to go before the next init(): make_unique builds the new object before the
    // assignment frees the old one, so without this two dialogs would exist side by side for a
    // while.
    void cleanup() { session.reset(); }

    void addedRowHasItsWidgets()
    {
        Session &s = *session;
        // Two rows are added and the second one is examined, because a missing "row" property
        // would read as 0 through toInt() and look right for row 0.
        s.addSubjects(2);
        QCOMPARE(counter(s), QStringLiteral("2"));
        QVERIFY(s.find<QPushButton>("btn_RemoveSubject")->isEnabled());
        QCOMPARE(s.model()->subject(1).name(), QStringLiteral("Subject 2"));
        QCOMPARE(s.model()->subject(1).plugin(), &s.plugin);

        QComboBox *vmr = s.vmr(1);
        QVERIFY(vmr);
        QCOMPARE(vmr->property("row").toInt(), 1);
        QCOMPARE(vmr->count(), 2);
        QCOMPARE(vmr->itemText(0), QStringLiteral("select"));
        // The placeholder entry carries no data, so it cannot be taken for a document; the real
        // entries hold the host's document id, not its index.
        QVERIFY(!vmr->itemData(0).isValid());
        QCOMPARE(vmr->itemText(1), QStringLiteral("anat.vmr"));
        QCOMPARE(vmr->itemData(1, Qt::ToolTipRole).toString(), fullPath(s.files.path("anat.vmr")));
        QCOMPARE(vmr->itemData(1).toInt(), corvana::Host::instance().documentId(0));
        for (int column : {Vtc, Voi, Prt}) {
            QPushButton *b = s.button(1, column);
            QVERIFY(b);
            QCOMPARE(b->text(), QStringLiteral("select"));
            QVERIFY(b->isFlat());
            QCOMPARE(b->property("row").toInt(), 1);
            // VTC and VOI can be chosen at once, while the PRT button is off because no protocol
            // is in use in a new session.
            QCOMPARE(b->isEnabled(), column != Prt);
        }
    }

    void choosingTheVmrMakesItCurrent()
    {
        Session &s = *session;
        // A second document is opened so that the selector offers the placeholder and two
        // documents, three entries in all. With a single one, the current document could match
        // even if the choice had no effect.
        QVERIFY(corvana::Host::instance().openDocument(s.files.path("anat.vmr")));
        s.addSubjects(1);
        QComboBox *vmr = s.vmr(0);
        QCOMPARE(vmr->count(), 3);
        vmr->setCurrentIndex(1);
        const int id = vmr->itemData(1).toInt();
        // The host reports the current document as an index, while the selector stores ids, so the
        // index is turned into an id before the two are compared.
        QCOMPARE(corvana::Host::instance().documentId(corvana::Host::instance().currentDocumentIndex()), id);
    }

    // Fills a row step by step without a protocol, checking before the last file that the
    // Connectivity tab is still closed and after it that everything depending on a complete
    // subject has opened.
    void completingWithoutProtocol()
    {
        Session &s = *session;
        s.addSubjects(1);
        s.choose(0, Vtc, s.files.path("plain.vtc"));
        QCOMPARE(s.button(0, Vtc)->text(), shownPath(s.files.path("plain.vtc")));
        QCOMPARE(s.button(0, Vtc)->toolTip(), fullPath(s.files.path("plain.vtc")));
        // No protocol is used: its button is not offered.
        QVERIFY(!s.button(0, Prt)->isEnabled());
        QCOMPARE(s.button(0, Prt)->text(), QStringLiteral("select"));
        QVERIFY(!s.find<QWidget>("tab_Connectivity")->isEnabled());

        s.vmr(0)->setCurrentIndex(1);
        // The log is emptied right before the file that completes the row, so the loading line
        // found below must come from this completion.
        corvana::Host::instance().clearLog();
        s.choose(0, Voi, s.files.path("three.voi"));
        QCOMPARE(s.button(0, Voi)->text(), shownPath(s.files.path("three.voi")));
        QCOMPARE(s.button(0, Voi)->toolTip(), fullPath(s.files.path("three.voi")));

        QVERIFY(rowFrozen(s, 0));
        QVERIFY(!nameEditable(s, 0));
        QVERIFY(s.find<QWidget>("tab_Connectivity")->isEnabled());
        QCOMPARE(s.profileTexts(), (QStringList{"All", "Subject 1"}));
        // Entry 0 is "All", so the first subject's entry is number 1, and its user data is the
        // subject's row, 0.
        QCOMPARE(s.profiles()->itemData(1, Qt::UserRole).toInt(), 0);
        QVERIFY(corvana::Host::instance().logLines().join(QString()).contains(
            QStringLiteral("** Loading subject data: Subject 1...")));

        const Subject &subject = s.model()->subject(0);
        QCOMPARE(subject.vtcPath(), s.files.path("plain.vtc"));
        QCOMPARE(subject.voiPath(), s.files.path("three.voi"));
        QCOMPARE(subject.vmrDocument(), corvana::Host::instance().documentId(0));
        QVERIFY(subject.loaded());
        // One time series is expected for each of the three regions in three.voi.
        QCOMPARE(subject.timeSeries().size(), 3);

        QVERIFY(s.find<QWidget>("rbtn_Covariance")->isEnabled());
        // "Compute All" has a complete subject to compute.
        QVERIFY(s.find<QWidget>("btn_Compute")->isEnabled());
        QVERIFY(s.find<QWidget>("btn_ConfigureVOIs")->isEnabled());
    }

    // The PRT is the last file here, so this also shows that choosing a protocol completes a row,
    // not just choosing a VOI.
    void protocolChosenByHandKeepsTheNameEditable()
    {
        Session &s = *session;
        s.setUseProtocol(true);
        s.addSubjects(1);
        s.fill(0, s.files.path("plain.vtc"), s.files.path("three.voi"));
        QVERIFY(s.vmr(0)->isEnabled());
        // VTC and VOI alone do not complete the row while a protocol is in use: the list still
        // holds nothing but "All".
        QCOMPARE(s.profiles()->count(), 1);

        s.choose(0, Prt, s.files.path("task.prt"));
        QCOMPARE(s.button(0, Prt)->text(), shownPath(s.files.path("task.prt")));
        QCOMPARE(s.button(0, Prt)->toolTip(), fullPath(s.files.path("task.prt")));
        QVERIFY(rowFrozen(s, 0));
        QVERIFY(nameEditable(s, 0));
        QCOMPARE(s.profileTexts(), (QStringList{"All", "Subject 1"}));
        const Subject &subject = s.model()->subject(0);
        QVERIFY(subject.hasProtocol());
        // The subject keeps just the file name of the protocol, unlike vtcPath() and voiPath(),
        // which give back the path that was chosen. The full path is found in the button's
        // tooltip.
        QCOMPARE(subject.prtPath(), QStringLiteral("task.prt"));
        QCOMPARE(subject.protocol().conditions.size(), 2);
        QVERIFY(subject.loaded());
    }

    // A VTC that names a protocol brings it along, so the row needs no PRT choice, and the VOI
    // that follows completes it.
    void linkedProtocolIsTakenOver()
    {
        Session &s = *session;
        s.setUseProtocol(true);
        s.addSubjects(1);
        s.choose(0, Vtc, s.files.path("linked.vtc"));
        QCOMPARE(s.button(0, Prt)->text(), QStringLiteral("ok - autoloaded"));
        QVERIFY(s.button(0, Prt)->toolTip().endsWith(QStringLiteral("task.prt")));
        // This flag tells a protocol that came with the VTC from one chosen by hand, and so
        // decides whether the next VTC may drop it.
        QVERIFY(s.model()->subject(0).protocolFromVtc());

        s.choose(0, Voi, s.files.path("three.voi"));
        QVERIFY(rowFrozen(s, 0));
        QVERIFY(!nameEditable(s, 0));
        QCOMPARE(s.profiles()->count(), 2);
    }

    // Qt Test calls the _data slots before init(), so there is no session here to ask for file
    // paths. The rows therefore hold bare names and the test builds full paths from them.
    void anotherVtcReplacesWhatTheFirstLinked_data()
    {
        QTest::addColumn<bool>("protocolByHand"); // a PRT chosen between the two VTCs
        QTest::addColumn<QString>("prtText");
        QTest::addColumn<QString>("prtPath");
        QTest::newRow("linked, then unlinked") << false << "select" << QString();
        QTest::newRow("linked, by hand, then unlinked") << true << "by hand" << "task.prt";
    }

    // Choosing a VTC drops the protocol the VTC before it linked, so that the
    // intervals computed are never those of another file; a protocol chosen
    // by hand is the user's and stays.
    void anotherVtcReplacesWhatTheFirstLinked()
    {
        QFETCH(bool, protocolByHand);
        QFETCH(QString, prtText);
        QFETCH(QString, prtPath);
        Session &s = *session;
        s.setUseProtocol(true);
        s.addSubjects(1);
        s.choose(0, Vtc, s.files.path("linked.vtc"));
        QCOMPARE(s.button(0, Prt)->text(), QStringLiteral("ok - autoloaded"));
        if (protocolByHand)
            s.choose(0, Prt, s.files.path("task.prt"));

        s.choose(0, Vtc, s.files.path("plain.vtc"));
        QCOMPARE(s.button(0, Vtc)->toolTip(), fullPath(s.files.path("plain.vtc")));
        // The text of a protocol chosen by hand depends on where the test files lie, so it is
        // worked out here; the column's value is compared just for the row without one.
        QCOMPARE(s.button(0, Prt)->text(), protocolByHand ? shownPath(s.files.path("task.prt")) : prtText);
        QCOMPARE(s.button(0, Prt)->toolTip(), protocolByHand ? fullPath(s.files.path("task.prt")) : QString());
        const Subject &subject = s.model()->subject(0);
        QCOMPARE(subject.vtcPath(), s.files.path("plain.vtc"));
        QCOMPARE(subject.hasProtocol(), protocolByHand);
        // False in both cases: either the linked protocol was dropped, or the one chosen by hand
        // took its place before the second VTC.
        QVERIFY(!subject.protocolFromVtc());
        QCOMPARE(subject.prtPath(), prtPath);
        QCOMPARE(subject.protocol().conditions.size(), protocolByHand ? 2 : 0);

        // Without a protocol the row waits for one.
        s.choose(0, Voi, s.files.path("three.voi"));
        // With the protocol chosen by hand the VOI is the last missing file, so the row freezes
        // and the list holds "All" and the subject. Without it the row stays open and the list
        // keeps its single entry.
        QCOMPARE(rowFrozen(s, 0), protocolByHand);
        QCOMPARE(s.profiles()->count(), protocolByHand ? 2 : 1);
    }

    // The three rows differ in what a refusal has to preserve: an empty cell, an accepted file,
    // and an accepted file together with the protocol it linked.
    void refusedVtcLeavesTheRowAsItWas_data()
    {
        QTest::addColumn<QString>("before"); // the VTC accepted before, or none
        QTest::addColumn<QString>("prtText");
        QTest::newRow("first choice") << QString() << "select";
        QTest::newRow("after a VTC") << "plain.vtc" << "select";
        QTest::newRow("after a linking VTC") << "linked.vtc" << "ok - autoloaded";
    }

    // The host refuses a VTC whose box reaches past the VMR. The button reads
    // "ok" only for a file the host took, the log gives the host's reason, and
    // the row completes only on a VTC that was taken.
    void refusedVtcLeavesTheRowAsItWas()
    {
        QFETCH(QString, before);
        QFETCH(QString, prtText);
        Session &s = *session;
        s.addSubjects(1);
        s.vmr(0)->setCurrentIndex(1);
        // An empty name must stay an empty path; passed to files.path() it could come back as a
        // folder and no longer match the subject's empty vtcPath().
        const QString accepted = before.isEmpty() ? QString() : s.files.path(qPrintable(before));
        if (!before.isEmpty())
            s.choose(0, Vtc, accepted);
        // Whatever an accepted VTC has logged is dropped, so the messages checked below belong to
        // the refused file.
        corvana::Host::instance().clearLog();

        s.choose(0, Vtc, s.files.path("wide.vtc"));
        const QString log = corvana::Host::instance().logLines().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral("wide.vtc: the box x 100-300")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("does not fit the current VMR")));
        QVERIFY(log.contains(QStringLiteral("Plugin> Failed to load VTC file. Please retry.")));
        // The last prompt is still the file dialog: the refusal is reported in the log and not in
        // a message box, unlike the unreadable files in badFilesAreRefused().
        QCOMPARE(s.prompts.seen().last().className, QStringLiteral("QFileDialog"));

        const Subject &subject = s.model()->subject(0);
        QCOMPARE(subject.vtcPath(), accepted);
        QCOMPARE(s.button(0, Vtc)->text(), before.isEmpty() ? QStringLiteral("select") : shownPath(accepted));
        QCOMPARE(s.button(0, Vtc)->toolTip(), before.isEmpty() ? QString() : fullPath(accepted));
        QVERIFY(!s.button(0, Prt)->isEnabled()); // no protocol is used
        QCOMPARE(s.button(0, Prt)->text(), prtText);
        // A linked protocol is recorded even while none is used and its button is disabled, and
        // the refused VTC must not clear it.
        QCOMPARE(subject.protocolFromVtc(), prtText == QLatin1String("ok - autoloaded"));

        s.choose(0, Voi, s.files.path("three.voi"));
        // The VOI completes the row just when an earlier VTC is still in place. After plain.vtc
        // the list has two entries; with no VTC before, it stays at one and nothing is loaded.
        QCOMPARE(rowFrozen(s, 0), !before.isEmpty());
        QCOMPARE(s.profiles()->count(), before.isEmpty() ? 1 : 2);
        QCOMPARE(subject.loaded(), !before.isEmpty());
    }

    // The enumerators are cast to int because the type streamed into a row has to match the type
    // given to addColumn().
    void fileDialogsAskForTheirKind_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("filter");
        QTest::newRow("VTC") << int(Vtc) << "Select VTC" << "Volume Time Course (*.vtc)";
        QTest::newRow("VOI") << int(Voi) << "Select VOI" << "Volume of Interest (*.voi)";
        QTest::newRow("PRT") << int(Prt) << "Select PRT" << "Protocol File (*.prt)";
    }

    // Cancelling changes nothing on an incomplete row.
    void fileDialogsAskForTheirKind()
    {
        QFETCH(int, column);
        QFETCH(QString, caption);
        QFETCH(QString, filter);
        Session &s = *session;
        s.addSubjects(1);
        // No protocol is in use, so the PRT button would be disabled and the click would open no
        // dialog; enabling it by hand lets all three columns share this test.
        s.button(0, Prt)->setEnabled(true);
        // An empty path stands for cancelling the file dialog.
        s.choose(0, column, QString());

        // Exactly one prompt means that cancelling is not treated as an unreadable file, which
        // would raise an error box as well.
        QCOMPARE(s.prompts.seen().size(), 1);
        QCOMPARE(s.prompts.seen().at(0).className, QStringLiteral("QFileDialog"));
        QCOMPARE(s.prompts.seen().at(0).title, caption);
        // For a file dialog the recorded text is its name filter.
        QCOMPARE(s.prompts.seen().at(0).text, filter);
        QCOMPARE(s.button(0, column)->text(), QStringLiteral("select"));
        const Subject &subject = s.model()->subject(0);
        QVERIFY(subject.vtcPath().isEmpty() && subject.voiPath().isEmpty() && !subject.hasProtocol());
        QCOMPARE(s.profiles()->count(), 1);
    }

    // Covers files that do not exist, files that exist but have the wrong content, and a file of
    // the wrong kind. A message with %1 is completed with the file's full path in the test.
    void badFilesAreRefused_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("buttonText");
        QTest::newRow("missing VTC") << int(Vtc) << "nowhere/gone.vtc" << "Unable to read the selected VTC."
                                     << "select";
        QTest::newRow("missing VOI") << int(Voi) << "nowhere/gone.voi" << "Unable to read the selected VOI."
                                     << "select";
        QTest::newRow("missing PRT") << int(Prt) << "nowhere/gone.prt" << "Unable to read the selected PRT."
                                     << "select";
        QTest::newRow("1.5 mm VOI") << int(Voi) << "coarse.voi" << "VOI's resolution must be 1.0mm."
                                    << "select";
        QTest::newRow("unparsable PRT") << int(Prt) << "broken.prt"
                                        << "The protocol %1 was not loaded: the host could not read it as a "
                                           "protocol (its log says where)."
                                        << "select";
        QTest::newRow("VOI as PRT") << int(Prt) << "three.voi"
                                    << "The protocol %1 was not loaded: it is a regions file (.voi), not a "
                                       "protocol (.prt)."
                                    << "select";
    }

    void badFilesAreRefused()
    {
        QFETCH(int, column);
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QString, buttonText);
        Session &s = *session;
        s.setUseProtocol(true);
        s.addSubjects(1);
        // The row starts with one accepted VTC, so the test can see that a refused file leaves it
        // alone, including when the refused file is itself a VTC.
        s.choose(0, Vtc, s.files.path("plain.vtc"));
        const QString vtcBefore = s.model()->subject(0).vtcPath();

        // Both answers are queued before the click, in the order in which the dialogs come up,
        // because click() returns only after the modal dialogs it opens have closed.
        s.prompts.selectFile(s.files.path(qPrintable(file)));
        s.prompts.press(QMessageBox::Ok);
        s.button(0, column)->click();

        // Nothing left in the queue proves that the error box did appear and used up its answer.
        QCOMPARE(s.prompts.pending(), 0);
        const ScriptedPrompts::Seen box = s.prompts.seen().last();
        QCOMPARE(box.className, QStringLiteral("QMessageBox"));
        QCOMPARE(box.title, QStringLiteral("Error"));
        // QString::arg() warns when a text has no place marker, so it is applied just to the
        // messages that contain %1.
        QCOMPARE(box.text, message.contains(QLatin1String("%1")) ? message.arg(fullPath(s.files.path(qPrintable(file))))
                                                                 : message);
        // For the VTC column the button must go on showing plain.vtc; the other columns had no
        // file before and stay at "select".
        QCOMPARE(s.button(0, column)->text(), column == Vtc ? shownPath(s.files.path("plain.vtc")) : buttonText);
        QCOMPARE(s.button(0, column)->toolTip(), column == Vtc ? fullPath(s.files.path("plain.vtc")) : QString());
        const Subject &subject = s.model()->subject(0);
        QCOMPARE(subject.vtcPath(), vtcBefore);
        QVERIFY(subject.voiPath().isEmpty());
        QVERIFY(!subject.hasProtocol());
        QVERIFY(subject.prtPath().isEmpty());
        QCOMPARE(s.profiles()->count(), 1);
    }

    // The last missing condition can be met without choosing a file: a row
    // that waits only for its protocol completes once none is used.
    void uncheckingUseProtocolCompletesAReadyRow()
    {
        Session &s = *session;
        s.setUseProtocol(true);
        s.addSubjects(1);
        s.fill(0, s.files.path("plain.vtc"), s.files.path("three.voi"));
        QCOMPARE(s.profiles()->count(), 1);
        QVERIFY(s.button(0, Prt)->isEnabled());
        // VTC and VOI are already there, so the check box itself has to trigger the completion; no
        // file is chosen afterwards that could do it.
        s.setUseProtocol(false);
        QVERIFY(rowFrozen(s, 0));
        QCOMPARE(s.profiles()->count(), 2);
        // The name stays editable, as it does after a PRT chosen by hand, because the VOI was not
        // what completed the row.
        QVERIFY(nameEditable(s, 0));
        QVERIFY(s.model()->subject(0).loaded());
    }

    void removeSelectedNeedsASelection()
    {
        Session &s = *session;
        s.addSubjects(2);
        // An invalid index clears the current row, whichever one adding left current, so the click
        // that follows has nothing to remove.
        s.table()->setCurrentIndex(QModelIndex());
        QTest::mouseClick(s.find<QPushButton>("btn_RemoveSubject"), Qt::LeftButton);
        QCOMPARE(s.model()->count(), 2);
        selectRow(s, 1);
        QTest::mouseClick(s.find<QPushButton>("btn_RemoveSubject"), Qt::LeftButton);
        QCOMPARE(s.model()->count(), 1);
        QCOMPARE(counter(s), QStringLiteral("1"));
        QCOMPARE(s.model()->subject(0).name(), QStringLiteral("Subject 1"));
    }

    void removeAllLeavesNothing()
    {
        Session &s = *session;
        s.addSubjects(3);
        // The middle row is completed so that the profile list has a subject entry that must
        // disappear along with the rows.
        s.fill(1, s.files.path("plain.vtc"), s.files.path("three.voi"));
        // The slot is called by name, so its name and bool parameter must match the declaration;
        // invokeMethod() returns false if they do not.
        QVERIFY(QMetaObject::invokeMethod(s.dialog.get(), "removeAllSubjects", Q_ARG(bool, false)));
        QCOMPARE(s.model()->count(), 0);
        QCOMPARE(counter(s), QStringLiteral("0"));
        QCOMPARE(s.profileTexts(), QStringList{"All"});
    }

    // Removals are row numbers at the time of each click, not positions in the first list. For {2,
    // 0}, removing row 2 takes "Subject 3" and leaves 1, 2 and 4; removing row 0 then takes
    // "Subject 1", leaving "Subject 2" and "Subject 4".
    void remainingRowsActOnTheirOwnSubjects_data()
    {
        QTest::addColumn<QVector<int>>("removals");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("first") << QVector<int>{0} << QStringList{"Subject 2", "Subject 3", "Subject 4"};
        QTest::newRow("middle") << QVector<int>{1} << QStringList{"Subject 1", "Subject 3", "Subject 4"};
        QTest::newRow("last") << QVector<int>{3} << QStringList{"Subject 1", "Subject 2", "Subject 3"};
        QTest::newRow("middle, then first") << QVector<int>{2, 0} << QStringList{"Subject 2", "Subject 4"};
        QTest::newRow("last twice") << QVector<int>{3, 2} << QStringList{"Subject 1", "Subject 2"};
    }

    // After removals every remaining row's selector and buttons reach the
    // subject now shown in that row, and nothing reaches past the last one.
    void remainingRowsActOnTheirOwnSubjects()
    {
        QFETCH(QVector<int>, removals);
        QFETCH(QStringList, remaining);
        Session &s = *session;
        s.addSubjects(4);
        for (int row : removals) {
            selectRow(s, row);
            QTest::mouseClick(s.find<QPushButton>("btn_RemoveSubject"), Qt::LeftButton);
        }
        QCOMPARE(s.model()->count(), remaining.size());
        QCOMPARE(counter(s), QString::number(remaining.size()));

        for (int row = 0; row < remaining.size(); ++row) {
            // Names belong to the subjects and are not renumbered when rows move up.
            QCOMPARE(s.model()->subject(row).name(), remaining.at(row));
            QVERIFY(s.vmr(row) && s.button(row, Vtc) && s.button(row, Voi) && s.button(row, Prt));
            QCOMPARE(s.button(row, Vtc)->text(), QStringLiteral("select"));
        }
        // The row just past the end must hold no cell widget, or a button of a removed row could
        // still be reached.
        QVERIFY(!s.cell(remaining.size(), Vtc));

        const int last = remaining.size() - 1;
        // The last row is the one most likely to have moved. After {2, 0}, "Subject 4" was added
        // as row 3 and now sits in row 1, so a button still bound to its old row would miss it.
        s.fill(last, s.files.path("plain.vtc"), s.files.path("three.voi"));
        QVERIFY(rowFrozen(s, last));
        for (int row = 0; row < last; ++row) {
            QVERIFY(s.model()->subject(row).vtcPath().isEmpty());
            QVERIFY(s.button(row, Vtc)->isEnabled());
        }
        QCOMPARE(s.model()->subject(last).voiPath(), s.files.path("three.voi"));
        QCOMPARE(s.profileTexts(), (QStringList{"All", remaining.at(last)}));
        QCOMPARE(s.profiles()->itemData(1, Qt::UserRole).toInt(), last);

        // A different VOI file for row 0 makes a mix-up visible. Every data row leaves at least
        // two subjects, so row 0 is never the last row filled above.
        s.fill(0, s.files.path("plain.vtc"), s.files.path("one.voi"));
        QCOMPARE(s.model()->subject(0).voiPath(), s.files.path("one.voi"));
        QCOMPARE(s.model()->subject(last).voiPath(), s.files.path("three.voi"));
    }

    // Entries appended out of row order, then a removal and renames: every
    // entry keeps the name and row of its own subject.
    void profileEntriesFollowTheirSubjects()
    {
        Session &s = *session;
        s.setUseProtocol(true);
        s.addSubjects(3);
        // Completing the rows in the order 2, 0, 1 makes an entry's position differ from its
        // subject's row, so code that derives one from the other fails here.
        for (int row : {2, 0, 1}) {
            s.fill(row, s.files.path("plain.vtc"), s.files.path("three.voi"));
            // The PRT comes last on purpose: a row completed by its VOI has a locked name, and the
            // renames below need an editable one.
            s.choose(row, Prt, s.files.path("task.prt"));
        }
        QCOMPARE(s.profileTexts(), (QStringList{"All", "Subject 3", "Subject 1", "Subject 2"}));

        // Row 0 belongs to entry 2, so the second subject entry changes and the first one keeps
        // its name.
        rename(s, 0, QStringLiteral("Anna"));
        QCOMPARE(s.profileTexts(), (QStringList{"All", "Subject 3", "Anna", "Subject 2"}));

        selectRow(s, 1);
        QTest::mouseClick(s.find<QPushButton>("btn_RemoveSubject"), Qt::LeftButton);
        QCOMPARE(s.profileTexts(), (QStringList{"All", "Subject 3", "Anna"}));
        // Removing row 1 moves "Subject 3" from row 2 to row 1, so its entry must now hold 1,
        // while Anna's still holds 0. The rename of row 1 below finds its entry through this
        // number.
        QCOMPARE(s.profiles()->itemData(1, Qt::UserRole).toInt(), 1);
        QCOMPARE(s.profiles()->itemData(2, Qt::UserRole).toInt(), 0);

        rename(s, 1, QStringLiteral("Ben"));
        QCOMPARE(s.profileTexts(), (QStringList{"All", "Ben", "Anna"}));
        QCOMPARE(s.model()->subject(1).name(), QStringLiteral("Ben"));
    }

    // Row 0 has no entry yet, so renaming it must change neither "All", which is entry 0, nor
    // "Subject 2", whose data is row 1.
    void renamingBeforeCompletionTouchesNoEntry()
    {
        Session &s = *session;
        s.setUseProtocol(true);
        s.addSubjects(2);
        s.fill(1, s.files.path("plain.vtc"), s.files.path("three.voi"));
        s.choose(1, Prt, s.files.path("task.prt"));
        QCOMPARE(s.profileTexts(), (QStringList{"All", "Subject 2"}));
        rename(s, 0, QStringLiteral("Carl"));
        QCOMPARE(s.model()->subject(0).name(), QStringLiteral("Carl"));
        QCOMPARE(s.profileTexts(), (QStringList{"All", "Subject 2"}));
    }

    // Removing the subject whose profile is shown falls back to the defaults.
    void removingTheSelectedProfileSelectsAll()
    {
        Session &s = *session;
        s.addSubjects(2);
        s.fill(0, s.files.path("plain.vtc"), s.files.path("three.voi"));
        s.fill(1, s.files.path("plain.vtc"), s.files.path("three.voi"));
        // Entry 2 is "Subject 2" in row 1, the row removed below. With one subject selected the
        // button computes that one alone, hence "Compute" and not "Compute All".
        s.profiles()->setCurrentIndex(2);
        QCOMPARE(s.find<QPushButton>("btn_Compute")->text(), QStringLiteral("Compute"));
        selectRow(s, 1);
        QTest::mouseClick(s.find<QPushButton>("btn_RemoveSubject"), Qt::LeftButton);
        QCOMPARE(s.profiles()->currentIndex(), 0);
        QCOMPARE(s.find<QPushButton>("btn_Compute")->text(), QStringLiteral("Compute All"));
    }

private:
    // Held by pointer so that each test can start with a newly built dialog and destroy it in
    // cleanup().
    std::unique_ptr<Session> session;
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWeftmapSubjects)
#include "tst_weftmap_subjects.moc"

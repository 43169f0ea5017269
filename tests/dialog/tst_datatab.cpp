// The Data tab on its own, on the substitute host: its rows, their file
// buttons, the one completion of a row, and removals that keep every later
// row's widgets on their own subject.

#include "dialogfixture.h"

#include "data/subject.h"
#include "dialog/datatab.h"

#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace fixture;

// Fills rows of a DataTab through its selectors and its file slots, with scripted answers standing
// in for the user at each dialog. A row needs a VMR, a VTC and a VOI file, and a PRT file too once
// the protocol box is checked; when the last one arrives the tab loads the subject and emits
// subjectCompleted with the row. Signal spies count completions and removals, and the Subject in
// the tab's model is compared with the row's widgets. The host is a singleton shared by the tests,
// so it is reset, bound to the plug-in and given its VMR before a tab is built.
class TestDataTab : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        corvana::Host::instance().reset();
        // The fixture's constructor can only record a failure, so it is checked here; a failing
        // init keeps the test function from running on incomplete files.
        QVERIFY(files.ok);
        QVERIFY(plugin.bindHost());
        // This document becomes entry 1 of a row's VMR list, which the tests below pick by that
        // index.
        QVERIFY(corvana::Host::instance().openDocument(files.path("anat.vmr")));
        tab = std::make_unique<DataTab>();
        tab->setPlugin(&plugin);
        // Made anew for each test, so answers left over from one test cannot reach the next.
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup()
    {
        tab.reset();
        prompts.reset();
    }

    void aRowPerSubject()
    {
        QCOMPARE(tab->objectName(), QStringLiteral("tab_Data"));
        QCOMPARE(tab->addSubject(), 0);
        QCOMPARE(tab->addSubject(), 1);
        QCOMPARE(tab->lbl_SubjectsCounter->text(), QStringLiteral("2"));
        QComboBox *vmr = tab->vmrSelector(1);
        QVERIFY(vmr);
        // One entry that is no VMR, then the single open document.
        QCOMPARE(vmr->count(), 2);
        QCOMPARE(vmr->itemText(1), QStringLiteral("anat.vmr"));
        for (const int column : {DataTab::VtcColumn, DataTab::VoiColumn, DataTab::PrtColumn}) {
            QPushButton *button = tab->fileButton(1, column);
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("select"));
            // The protocol box has not been checked, so only the PRT button starts switched off.
            QCOMPARE(button->isEnabled(), column != DataTab::PrtColumn);
            QCOMPARE(tab->rowOf(button, column), 1);
            // A button is looked up within one column; asked for in another column it has no row,
            // which is reported as -1.
            QCOMPARE(tab->rowOf(button, DataTab::VmrColumn), -1);
        }
        // The PRT column stays in place whether a protocol is used or not.
        QVERIFY(!tab->tbl_Subjects->isColumnHidden(DataTab::PrtColumn));
        tab->showProtocolColumn(true);
        QVERIFY(!tab->tbl_Subjects->isColumnHidden(DataTab::PrtColumn));
    }

    void aRowCompletesOnce()
    {
        // The spy is connected before the row is filled, so a completion that comes too early is
        // counted as well.
        QSignalSpy completed(tab.get(), &DataTab::subjectCompleted);
        const int row = tab->addSubject();
        tab->vmrSelector(row)->setCurrentIndex(1);
        // The answer has to be queued before the slot is called, since the file dialog opens and
        // is answered inside that call.
        prompts->selectFile(files.path("plain.vtc"));
        tab->openVtcFile(row);
        QCOMPARE(tab->fileButton(row, DataTab::VtcColumn)->text(), shownPath(files.path("plain.vtc")));
        QVERIFY(completed.isEmpty());
        prompts->selectFile(files.path("three.voi"));
        tab->openVoiFile(row);
        QCOMPARE(completed.size(), 1);
        // The signal's first argument is the row.
        QCOMPARE(completed.first().first().toInt(), row);

        const Subject &subject = tab->subjects()->subject(row);
        QVERIFY(subject.loaded());
        // One series for each region: three.voi has the regions R1 to R3.
        QCOMPARE(subject.timeSeries().size(), 3);
        QVERIFY(!subject.nameEditable());
        QVERIFY(!tab->vmrSelector(row)->isEnabled());
        QVERIFY(!tab->fileButton(row, DataTab::VoiColumn)->isEnabled());

        // Driven again (the buttons are off for a person), it neither completes nor loads twice.
        prompts->selectFile(files.path("three.voi"));
        tab->openVoiFile(row);
        QCOMPARE(completed.size(), 1);
        QCOMPARE(tab->subjects()->subject(row).timeSeries().size(), 3);
    }

    void aProtocolWhenAskedFor()
    {
        QSignalSpy completed(tab.get(), &DataTab::subjectCompleted);
        // Checked before the row is added. The files that completed a row in the test above now
        // leave it waiting for its protocol; plain.vtc links none that could fill the gap.
        tab->cbox_UseProtocol->setChecked(true);
        const int row = tab->addSubject();
        tab->vmrSelector(row)->setCurrentIndex(1);
        prompts->selectFile(files.path("plain.vtc"));
        tab->openVtcFile(row);
        prompts->selectFile(files.path("three.voi"));
        tab->openVoiFile(row);
        QVERIFY(completed.isEmpty());
        prompts->selectFile(files.path("task.prt"));
        tab->openPrtFile(row);
        QCOMPARE(completed.size(), 1);
        // Completed by its protocol: the name may still change.
        QVERIFY(tab->subjects()->subject(row).nameEditable());
    }

    // Three subjects' VMRs of one name: the list tells them apart by their
    // folders, the tool tip has the whole path.
    void vmrsOfOneNameAreToldApart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList paths;
        // Both files end in anat/anat.vmr, so the folder right above cannot tell them apart and
        // the label has to reach up to sub-01 or sub-02. The fixture's VMR differs already in its
        // own folder, and one level is enough for it.
        for (const char *subject : {"sub-01", "sub-02"}) {
            QVERIFY(QDir(dir.path()).mkpath(QLatin1String(subject) + QStringLiteral("/anat")));
            paths.append(dir.filePath(QLatin1String(subject) + QStringLiteral("/anat/anat.vmr")));
            QString error;
            QVERIFY2(corvana::writeVmr(paths.last(), 256, 256, 256, QByteArray(), &error), qPrintable(error));
            QVERIFY(corvana::Host::instance().openDocument(paths.last()));
        }
        const int row = tab->addSubject();
        QComboBox *vmr = tab->vmrSelector(row);
        QStringList texts, tips;
        // Starts at 1 to pass over the entry that is no VMR.
        for (int item = 1; item < vmr->count(); ++item) {
            texts.append(vmr->itemText(item));
            tips.append(vmr->itemData(item, Qt::ToolTipRole).toString());
        }
        QVERIFY2(texts.contains(QStringLiteral("sub-01/anat/anat.vmr")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("sub-02/anat/anat.vmr")));
        // The fixture's own anat.vmr is told apart by its folder too.
        QVERIFY(texts.contains(QFileInfo(QFileInfo(files.path("anat.vmr")).absolutePath()).fileName()
                               + QStringLiteral("/anat.vmr")));
        QVERIFY(tips.contains(QDir::toNativeSeparators(paths.at(1))));

        // The row's file dialogs open beside its VMR; then beside its run.
        QVERIFY(tab->chooseVmr(row, paths.at(1)));
        QCOMPARE(tab->vmrPath(row), paths.at(1));
        QString opened;
        // Notes the folder the dialog opened in and then cancels, so the row still has no VTC and
        // the same slot can be used again below.
        prompts->handle([&opened](QDialog &d) {
            if (auto *fd = qobject_cast<QFileDialog *>(&d))
                opened = fd->directory().absolutePath();
            return int(QDialog::Rejected);
        });
        tab->openVtcFile(row);
        QCOMPARE(opened, QFileInfo(paths.at(1)).absolutePath());
        // Gives the row a run from a different folder than its VMR, so the next check can tell
        // which of the two the VOI dialog starts from.
        prompts->selectFile(files.path("plain.vtc"));
        tab->openVtcFile(row);
        prompts->handle([&opened](QDialog &d) {
            if (auto *fd = qobject_cast<QFileDialog *>(&d))
                opened = fd->directory().absolutePath();
            return int(QDialog::Rejected);
        });
        tab->openVoiFile(row);
        QCOMPARE(opened, QFileInfo(files.path("plain.vtc")).absolutePath());
    }

    // Optional and open after the row completed: a table the core reads is
    // the subject's; one it refuses is named in a warning and taken not.
    void aConfoundsTableBesideTheFiles()
    {
        QSignalSpy completed(tab.get(), &DataTab::subjectCompleted);
        const int row = tab->addSubject();
        tab->vmrSelector(row)->setCurrentIndex(1);
        prompts->selectFile(files.path("plain.vtc"));
        tab->openVtcFile(row);
        prompts->selectFile(files.path("three.voi"));
        tab->openVoiFile(row);
        QCOMPARE(completed.size(), 1);
        QPushButton *button = tab->fileButton(row, DataTab::ConfoundsColumn);
        // Unlike the VOI button, which is switched off once the row is complete, this one stays
        // usable.
        QVERIFY(button && button->isEnabled());
        QCOMPARE(tab->rowOf(button, DataTab::ConfoundsColumn), row);

        QVERIFY(corvana::writeBytes(files.path("bad.tsv"), "trans_x\tcsf\n0.1\tlots\n"));
        prompts->selectFile(files.path("bad.tsv"));
        tab->openConfoundsFile(row);
        // The file dialog is among the prompts seen as well; the warning comes after it and is
        // therefore the last.
        QCOMPARE(prompts->seen().last().className, QStringLiteral("QMessageBox"));
        QVERIFY2(prompts->seen().last().text.contains(QStringLiteral("bad.tsv: line 2: column \"csf\" holds \"lots\"")),
                 qPrintable(prompts->seen().last().text));
        // A refused table leaves no trace: the subject has no path and the button keeps its first
        // text.
        QVERIFY(tab->subjects()->subject(row).confoundsPath().isEmpty());
        QCOMPARE(button->text(), QStringLiteral("select"));

        QVERIFY(corvana::writeBytes(files.path("confounds.tsv"), "trans_x\tcsf\n0.1\t2\n0.2\t3\n"));
        prompts->selectFile(files.path("confounds.tsv"));
        tab->openConfoundsFile(row);
        QCOMPARE(tab->subjects()->subject(row).confoundsPath(), files.path("confounds.tsv"));
        // Only the end is compared, because the folder shown before it is the temporary one, whose
        // name changes from run to run.
        QVERIFY2(button->text().endsWith(QStringLiteral("/confounds.tsv")), qPrintable(button->text()));
        QCOMPARE(button->toolTip(), QDir::toNativeSeparators(files.path("confounds.tsv")));
        // Every queued answer was used, so both calls did open a file dialog.
        QCOMPARE(prompts->pending(), 0);
    }

    void removalKeepsLaterRowsOnTheirSubjects()
    {
        for (int i = 0; i < 3; ++i)
            tab->addSubject();
        // The pointer follows the widget itself: after row 0 is removed, this same button must be
        // found in row 1.
        QPushButton *third = tab->fileButton(2, DataTab::VtcColumn);
        QSignalSpy removed(tab.get(), &DataTab::subjectRemoved);
        tab->removeRow(0);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().first().toInt(), 0);
        QCOMPARE(tab->lbl_SubjectsCounter->text(), QStringLiteral("2"));
        QCOMPARE(tab->rowOf(third, DataTab::VtcColumn), 1);
        // The row is also stored on the button as a property, and it has to be renumbered together
        // with the table.
        QCOMPARE(third->property("row").toInt(), 1);
        // Rows are renumbered but names are not: the subject now in row 1 is still called Subject
        // 3.
        QCOMPARE(tab->subjects()->subject(1).name(), QStringLiteral("Subject 3"));

        tab->removeAll();
        // One signal from the single removal and one for each of the two rows left, so removeAll
        // reports rows one by one.
        QCOMPARE(removed.size(), 3);
        QCOMPARE(tab->subjects()->count(), 0);
        QCOMPARE(tab->lbl_SubjectsCounter->text(), QStringLiteral("0"));
    }

private:
    // Files and plug-in are made once and serve all the tests. They are declared ahead of the tab,
    // so they outlive it even at destruction.
    Files files;
    Weftmap_Plugin plugin;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<DataTab> tab;
};

QTEST_MAIN(TestDataTab)
#include "tst_datatab.moc"

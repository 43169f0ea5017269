// The prompt seam: file dialogs are the platform's in normal use and Qt's own
// only while a test answers them.

#include "plugin/prompts/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <functional>

class TestPrompts : public QObject
{
    Q_OBJECT

private slots:
    void fileDialogsAreQtsOnlyForTests_data()
    {
        QTest::addColumn<int>("kind"); // 0 open, 1 save, 2 folder
        QTest::addColumn<bool>("answeredByTest");
        const char *kinds[] = {"open", "save", "folder"};
        for (int kind = 0; kind < 3; ++kind) {
            QTest::addRow("%s, normal use", kinds[kind]) << kind << false;
            QTest::addRow("%s, answered by a test", kinds[kind]) << kind << true;
        }
    }

    void fileDialogsAreQtsOnlyForTests()
    {
        QFETCH(int, kind);
        QFETCH(bool, answeredByTest);

        // Counted by look(), which both ways of answering share, so a prompt that opened no
        // dialog, or two, is noticed.
        int dialogs = 0;
        bool qtsOwn = false;
        const auto look = [&](QFileDialog *dialog) {
            ++dialogs;
            // The option has to be read while the dialog is up, since the prompt functions return
            // only the chosen path.
            qtsOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
        };
        // Without a handler the prompt call blocks until the dialog closes. The timer still fires
        // in the dialog's own event loop and can cancel it from there.
        QTimer poll;
        if (answeredByTest) {
            prompts::setHandler([&](QDialog &dialog) {
                if (auto *fileDialog = qobject_cast<QFileDialog *>(&dialog))
                    look(fileDialog);
                return int(QDialog::Rejected);
            });
        } else {
            // A person cancels the dialog once it is up.
            poll.setInterval(10);
            connect(&poll, &QTimer::timeout, [&] {
                // Ticks that come before the file dialog is up find no such modal widget and do
                // nothing.
                if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                    look(dialog);
                    dialog->reject();
                }
            });
            poll.start();
        }

        QString chosen;
        if (kind == 0)
            chosen = prompts::openFileName(nullptr, QStringLiteral("Open"), QString(), QStringLiteral("Any (*)"));
        else if (kind == 1)
            chosen = prompts::saveFileName(nullptr, QStringLiteral("Save"), QString(), QStringLiteral("Any (*)"));
        else
            chosen = prompts::existingDirectory(nullptr, QStringLiteral("Folder"), QString());
        // The handler refers to local variables, so it must be removed before they go. This comes
        // ahead of the checks because a failing QCOMPARE returns at once.
        prompts::setHandler({});

        QCOMPARE(dialogs, 1);
        QCOMPARE(qtsOwn, answeredByTest);
        QVERIFY(chosen.isEmpty());
    }
};

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"

/*
 * Checks how hostlog::compose fills a fixed-size line buffer from a pattern and a list of
 * arguments. Each %s takes the next argument as plain text, and a result too long for the buffer
 * is cut and still terminated.
 */
#include "plugin/hostlog.h"

#include <QTest>

#include <cstring>
#include <string>

class TestHostLog : public QObject
{
    Q_OBJECT

private slots:
    void composes_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("arg1");
        QTest::addColumn<QString>("arg2");
        QTest::addColumn<QString>("expected");

        QTest::newRow("banner") << "\n Starting %s Plugin %s, using Tessela" << "Weftmap" << ""
                                << "\n Starting Weftmap Plugin , using Tessela";
        // The %s, %n and %x inside the argument must come out unchanged, so inserted text is never
        // read as a pattern. The unused second argument is ignored.
        QTest::newRow("name with format characters")
            << "\n** Loading subject data: %s..." << "%s%n%x" << ""
            << "\n** Loading subject data: %s%n%x...";
        QTest::newRow("no arguments left") << "a %s b %s" << "1" << "" << "a 1 b ";
    }

    void composes()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, arg1);
        QFETCH(QString, arg2);
        QFETCH(QString, expected);

        const std::string p = pattern.toStdString(), a1 = arg1.toStdString(), a2 = arg2.toStdString();
        char buffer[hostlog::LineBufferSize];
        hostlog::compose(buffer, p.c_str(), {a1.c_str(), a2.c_str()});
        QCOMPARE(QString::fromLatin1(buffer), expected);
    }

    void truncatesLongTextsSafely()
    {
        const std::string longName(1000, 'x');
        char buffer[hostlog::LineBufferSize + 8];
        std::memset(buffer, 'G', sizeof buffer); // guard bytes after the line buffer
        // Views the front of the larger array as a line buffer of the exact size compose takes,
        // leaving 8 guard bytes behind it.
        auto &line = *reinterpret_cast<char(*)[hostlog::LineBufferSize]>(buffer);
        hostlog::compose(line, "\n** Loading subject data: %s...", {longName.c_str()});

        // One byte of the buffer is kept for the terminating null.
        QCOMPARE(int(std::strlen(line)), hostlog::LineBufferSize - 1);
        QVERIFY(std::string(line).rfind("\n** Loading subject data: xxx", 0) == 0);
        for (int i = hostlog::LineBufferSize; i < int(sizeof buffer); ++i)
            QCOMPARE(buffer[i], 'G');
    }
};

QTEST_GUILESS_MAIN(TestHostLog)
#include "tst_hostlog.moc"

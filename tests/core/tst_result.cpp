// A value or the error that kept it from being made, and the programming
// error of asking a failed result for its value.

#include "core/base/error.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace {

// The program plays two parts, and main() picks one by whether the variable named here is set. Run
// plainly, it hands TestResult to QTest; in debug builds one of its tests starts the same program
// again with the variable set. That child asks a failed result for its value and is expected to
// crash, which the parent observes without going down itself.
const char *const AskFailed = "TST_RESULT_ASK_A_FAILED_RESULT";

} // namespace

class TestResult : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheValueOrTheError()
    {
        const core::Result<int> good = 7;
        QVERIFY(good.ok());
        QCOMPARE(good.value(), 7);
        QVERIFY(!good.error().isSet());
        const core::Result<int> bad = core::Error::atLine(QStringLiteral("a.prt"), 3, QStringLiteral("no such condition"));
        QVERIFY(!bad);
        QCOMPARE(bad.error().toString(), QStringLiteral("a.prt: line 3: no such condition"));
    }

    void aFailedResultHasNoValueToGive()
    {
#ifdef QT_NO_DEBUG
        QSKIP("the check stops debug builds only");
#else
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(AskFailed), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(child.readAllStandardError().contains("check ok() first"), "the stop names the mistake");
#endif
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Asked before QTest starts: a child that went on to the tests would start a further child of
    // its own.
    if (qEnvironmentVariableIsSet(AskFailed)) {
        const core::Result<int> failed = core::Error::plain(QStringLiteral("no value"));
        return failed.value();
    }
    TestResult test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_result.moc"

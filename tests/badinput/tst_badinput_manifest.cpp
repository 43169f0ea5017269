// Update manifests that are not what they claim to be. Plain non-JSON bodies
// and missing keys are tested in tests/plugin.

#include "plugin/update/checkupdate.h"
#include "support/cannedreply.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QVersionNumber>

#include <cstring>


// Feeds one manifest body at a time to a CheckUpdate through a CannedReply and checks which
// version signals come out. Each data row holds the raw bytes and the two versions expected from
// them. The test hands the reply straight to requestFinished and reads the signal counts without
// running an event loop, so the signals have to be emitted before that call returns.
class TestBadInputManifest : public QObject
{
    Q_OBJECT

private slots:
    void oddBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("target");

        QTest::newRow("empty body") << QByteArray() << "" << "";
        QTest::newRow("numbers instead of texts")
            << QByteArray(R"({"name":"Weftmap","version":1.4,"target_cv_version":2})") << "" << "";
        QTest::newRow("nested objects")
            << QByteArray(R"({"version":{"major":1},"target_cv_version":["2.8"]})") << "" << "";
        // A version is read segment by segment: "-1.2" fails at the first one and gives a null
        // version, while "2.-8" keeps the leading 2.
        QTest::newRow("negative segments")
            << QByteArray(R"({"version":"-1.2","target_cv_version":"2.-8"})") << "" << "2";
        // The length is given because the constructor would otherwise stop at the zero byte; 24
        // counts the whole body, that byte included.
        QTest::newRow("zero byte inside") << QByteArray("{\"version\":\"1.2\0\",\"x\":1}", 24) << "1.2" << "";
        QTest::newRow("cut off") << QByteArray("{\"version\":\"1.4.2\",\"target_cv_ver") << "" << "";
        QTest::newRow("trailing garbage") << QByteArray(R"({"version":"1.4.2"} <html>)") << "" << "";
        QTest::newRow("nested ten thousand deep") << QByteArray(10000, '[') + QByteArray(10000, ']') << ""
                                                  << "";
        // 10 << 20 is 10485760 digits in well-formed JSON, so the number does not fit a version
        // segment and the result is null.
        QTest::newRow("ten megabytes of version")
            << QByteArray("{\"version\":\"") + QByteArray(10 << 20, '7') + QByteArray("\"}") << "" << "";
        QTest::newRow("valid, with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF{\"version\":\"1.4.2\",\"target_cv_version\":\"2.8\"}") << "1.4.2"
            << "2.8";
    }

    // Never a crash or a hang: both version signals come, null when unreadable.
    void oddBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        QFETCH(QString, target);

        CheckUpdate check;
        QSignalSpy versions(&check, &CheckUpdate::manifestVersion);
        QSignalSpy targets(&check, &CheckUpdate::manifestTargetCVVersion);
        QSignalSpy failures(&check, &CheckUpdate::failedToFetchManifest);
        CannedReply reply(body);
        check.requestFinished(&reply);

        QCOMPARE(failures.count(), 0);
        QCOMPARE(versions.count(), 1);
        QCOMPARE(targets.count(), 1);
        // An empty column stands for no version, since fromString("") gives a null QVersionNumber.
        QCOMPARE(versions.at(0).at(0).value<QVersionNumber>(), QVersionNumber::fromString(version));
        QCOMPARE(targets.at(0).at(0).value<QVersionNumber>(), QVersionNumber::fromString(target));
    }
};

QTEST_GUILESS_MAIN(TestBadInputManifest)
#include "tst_badinput_manifest.moc"

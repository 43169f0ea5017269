/*
 * Hands canned replies straight to CheckUpdate::requestFinished and watches the three signals it
 * can send, so no network is needed. A reply without an error must give the version signal and
 * then the target signal, even when the body is no manifest; what could not be read arrives as a
 * null version. A reply with an error must give the failure signal alone.
 */
#include "plugin/update/checkupdate.h"
#include "support/cannedreply.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>


class TestCheckUpdate : public QObject
{
    Q_OBJECT

private slots:
    void parsesManifest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("target");

        QTest::newRow("versions")
            << QByteArray(R"({"name":"Weftmap","version":"1.4.2","target_cv_version":"2.8"})")
            << "1.4.2" << "2.8";
        QTest::newRow("not json") << QByteArray("<html>oops</html>") << QString() << QString();
        QTest::newRow("array at top") << QByteArray(R"(["1.4.2"])") << QString() << QString();
        QTest::newRow("keys missing") << QByteArray(R"({"name":"Weftmap"})") << QString() << QString();
        // Parsing stops at the first part that is not a number: "2.1.0-beta" gives 2.1.0, while
        // "x" has no leading number and gives a null version.
        QTest::newRow("leading numbers only")
            << QByteArray(R"({"version":"2.1.0-beta","target_cv_version":"x"})") << "2.1.0" << QString();
    }

    void parsesManifest()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        QFETCH(QString, target);

        CheckUpdate check;
        // Both lambdas append to one list, which shows the order of the two signals; separate
        // spies would only count them.
        QList<QString> order;
        QVersionNumber gotVersion, gotTarget;
        connect(&check, &CheckUpdate::manifestVersion, this, [&](QVersionNumber v) {
            order << QStringLiteral("version");
            gotVersion = v;
        });
        connect(&check, &CheckUpdate::manifestTargetCVVersion, this, [&](QVersionNumber v) {
            order << QStringLiteral("target");
            gotTarget = v;
        });
        QSignalSpy failed(&check, &CheckUpdate::failedToFetchManifest);

        CannedReply reply(body, QNetworkReply::NoError);
        check.requestFinished(&reply);

        QCOMPARE(order, (QList<QString>{QStringLiteral("version"), QStringLiteral("target")}));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(gotVersion, QVersionNumber::fromString(version));
        QCOMPARE(gotVersion.isNull(), version.isEmpty());
        QCOMPARE(gotTarget, QVersionNumber::fromString(target));
        QCOMPARE(gotTarget.isNull(), target.isEmpty());
    }

    void networkErrorOnlySignalsFailure()
    {
        CheckUpdate check;
        QSignalSpy version(&check, &CheckUpdate::manifestVersion);
        QSignalSpy target(&check, &CheckUpdate::manifestTargetCVVersion);
        QSignalSpy failed(&check, &CheckUpdate::failedToFetchManifest);

        // The body is a valid manifest, so a version signal here would mean that the error had
        // been passed over.
        CannedReply reply(R"({"version":"1.4.2"})", QNetworkReply::HostNotFoundError);
        check.requestFinished(&reply);

        QCOMPARE(failed.count(), 1);
        QCOMPARE(version.count(), 0);
        QCOMPARE(target.count(), 0);
        QVERIFY(reply.isOpen()); // the reply stays with its owner
    }
};

QTEST_GUILESS_MAIN(TestCheckUpdate)
#include "tst_checkupdate.moc"

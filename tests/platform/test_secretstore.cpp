#include "platform/qtkeychainsecretstore.h"

#include <QCoreApplication>
#include <QTest>

#include <optional>

// The real store on a session without any Secret Service: the program must hear "unavailable"
// (and ask the user), not a failure, and nothing may land anywhere else.
class TestSecretStore : public QObject
{
    Q_OBJECT

    static SecretStore::Result waitFor(const std::function<void(SecretStore::Done)> &call)
    {
        std::optional<SecretStore::Result> answer;
        call([&](const SecretStore::Result &result) { answer = result; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000); }();
        return answer.value_or(SecretStore::Result{});
    }

private slots:
    void withoutSecretServiceEveryCallIsUnavailable()
    {
        QtKeychainSecretStore store;
        using Status = SecretStore::Result::Status;
        const SecretStore::Result written =
            waitFor([&](SecretStore::Done done) { store.write(QStringLiteral("me@example.org"), "s3cret", done); });
        QCOMPARE(written.status, Status::Unavailable);
        QVERIFY(!written.problem.isEmpty());
        QVERIFY(!written.problem.contains(QLatin1Char('\n')));
        const SecretStore::Result read =
            waitFor([&](SecretStore::Done done) { store.read(QStringLiteral("me@example.org"), done); });
        QCOMPARE(read.status, Status::Unavailable);
        QVERIFY(read.secret.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // A bus address that leads nowhere: no session bus, so no Secret Service either.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrel-test-bus");
    QCoreApplication app(argc, argv);
    TestSecretStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_secretstore.moc"

// A notification's body reaches the desktop's server as the user typed it: escaped for a server
// that reads markup in it, untouched for one that shows text.

#include "platform/dbusnotifications.h"

#include <QDBusConnection>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

namespace {

// The desktop's notification server, on a connection of its own as another process has it.
class FakeServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList capabilities;
    QStringList bodies;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &body, const QStringList &,
                const QVariantMap &, int)
    {
        bodies << body;
        return uint(bodies.size());
    }
    void CloseNotification(uint) {}
};

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT

private slots:
    // A bus of the test's own: the session's has its server already.
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("no dbus-daemon");
        mBus.start(daemon,
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(mBus.waitForReadyRead(5000));
        qputenv("DBUS_SESSION_BUS_ADDRESS", mBus.readLine().trimmed());
    }
    void cleanupTestCase()
    {
        mBus.kill();
        mBus.waitForFinished(5000);
    }

    void bodyShowsAsTyped_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("sent");
        QTest::newRow("server reads markup")
            << QStringList{"actions", "body", "body-markup"} << "&lt;b&gt;Rent&lt;/b&gt; &amp; \"bills\"\nDue 08:30";
        QTest::newRow("server shows text") << QStringList{"actions", "body"} << "<b>Rent</b> & \"bills\"\nDue 08:30";
    }
    void bodyShowsAsTyped()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, sent);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        FakeServer fake;
        fake.capabilities = capabilities;
        const auto gone = qScopeGuard([&] {
            server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            QDBusConnection::disconnectFromBus(name);
        });
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

        DBusNotifications notifications;
        notifications.show({QStringLiteral("Vantrel"), QStringLiteral("<b>Rent</b> & \"bills\"\nDue 08:30"), {}, true});
        QTRY_COMPARE_WITH_TIMEOUT(fake.bodies.size(), 1, 5000);
        QCOMPARE(fake.bodies[0], sent);
    }

private:
    QProcess mBus;
};

QTEST_GUILESS_MAIN(TestNotifications)
#include "test_notifications.moc"

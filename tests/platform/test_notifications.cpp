// A notification's body reaches the desktop's server as the user typed it: escaped for a server
// that reads markup in it, untouched for one that shows text; its further actions as far as the
// server has room.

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
    QString name = QStringLiteral("dunst");
    QStringList bodies;
    QList<QStringList> actions;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = version = specVersion = QString();
        return name;
    }
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &body,
                const QStringList &sentActions, const QVariantMap &, int)
    {
        bodies << body;
        actions << sentActions;
        return uint(bodies.size());
    }
    void CloseNotification(uint) {}
};

// The fake as the session's server, on a connection named after the test row, until the
// guard goes.
auto serve(FakeServer &fake)
{
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    const bool served =
        server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake, QDBusConnection::ExportAllSlots)
        && server.registerService(QStringLiteral("org.freedesktop.Notifications"));
    if (!served)
        qWarning("the fake server could not register");
    return qScopeGuard([server, name]() mutable {
        server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(name);
    });
}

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
        FakeServer fake;
        fake.capabilities = capabilities;
        const auto gone = serve(fake);
        DBusNotifications notifications;
        notifications.show({QStringLiteral("Vantrel"), QStringLiteral("<b>Rent</b> & \"bills\"\nDue 08:30"), {}, true});
        QTRY_COMPARE_WITH_TIMEOUT(fake.bodies.size(), 1, 5000);
        QCOMPARE(fake.bodies[0], sent);
    }

    // The further actions: all where the server lists them in a menu, as many as make three
    // buttons where it shows buttons, none where it shows no actions at all.
    void furtherActionsAsTheServerHasRoom_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("sent");
        QTest::newRow("menu") << QStringList{"actions", "body"} << "dunst" << 4;
        QTest::newRow("buttons") << QStringList{"actions", "body"} << "gnome-shell" << 3;
        QTest::newRow("no actions") << QStringList{"body"} << "dunst" << 2;
    }
    void furtherActionsAsTheServerHasRoom()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, server);
        QFETCH(int, sent);
        FakeServer fake;
        fake.capabilities = capabilities;
        fake.name = server;
        const auto gone = serve(fake);
        DBusNotifications notifications;
        notifications.show({QStringLiteral("Vantrel"),
                            QStringLiteral("Rent"),
                            {"snooze", "Snooze", "stop", "Stop"},
                            true,
                            {"snooze-tomorrow", "Until tomorrow 08:30", "snooze-600", "Snooze 10 minutes"}});
        QTRY_COMPARE_WITH_TIMEOUT(fake.actions.size(), 1, 5000);
        QCOMPARE(fake.actions[0].size(), 2 * sent);
        QCOMPARE(fake.actions[0].mid(0, 4), (QStringList{"snooze", "Snooze", "stop", "Stop"}));
    }

private:
    QProcess mBus;
};

QTEST_GUILESS_MAIN(TestNotifications)
#include "test_notifications.moc"

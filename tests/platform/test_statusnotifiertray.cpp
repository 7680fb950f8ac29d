#include "platform/qttrayicon.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QPixmap>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// A panel's watcher with its host already there, in what stands for another process.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
public:
    bool isHostRegistered() const { return true; }
    QStringList items;

public slots:
    void RegisterStatusNotifierItem(const QString &service) { items << service; }
};

} // namespace

class TestStatusNotifierTray : public QObject
{
    Q_OBJECT
private slots:
    void lateHostGetsOurItem()
    {
        // The panel's own connection: what it reads has really crossed the bus.
        QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
        if (!host.isConnected())
            QSKIP("no session bus");
        // Offscreen, Qt finds no tray of its own, as on a desktop whose panel has not started yet.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(!host.interface()->isServiceRegistered(WatcherService));

        QPixmap picture(64, 64);
        picture.fill(QColor(0x11, 0x22, 0x33));
        QtTrayIcon tray;
        tray.setIcon(QIcon(picture));
        tray.setToolTip(QStringLiteral("Next alarm"));
        tray.show();
        QCoreApplication::processEvents();
        QVERIFY(!tray.isAvailable());

        FakeWatcher watcher;
        QVERIFY(host.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(host.registerService(WatcherService));
        QTRY_COMPARE(watcher.items.size(), 1);
        const QString item = watcher.items[0];
        QVERIFY(
            item.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())));
        QVERIFY(tray.isAvailable());
        // One icon only: Qt's would otherwise join an XEmbed tray that starts later.
        QVERIFY(!tray.findChild<QSystemTrayIcon *>()->isVisible());

        QDBusMessage getAll =
            QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        getAll << ItemInterface;
        QDBusPendingReply<QVariantMap> reply = host.asyncCall(getAll);
        QTRY_VERIFY(reply.isFinished());
        QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
        const QVariantMap props = reply.value();
        QCOMPARE(props.value("Id").toString(), QStringLiteral("vantrel"));
        QCOMPARE(props.value("Title").toString(), QStringLiteral("Vantrel"));
        QCOMPARE(props.value("Status").toString(), QStringLiteral("Active"));
        QCOMPARE(props.value("Category").toString(), QStringLiteral("ApplicationStatus"));

        const auto tip = props.value("ToolTip").value<QDBusArgument>();
        QCOMPARE(tip.currentSignature(), QStringLiteral("(sa(iiay)ss)"));
        QString tipIcon, tipTitle;
        tip.beginStructure();
        tip >> tipIcon;
        tip.beginArray();
        tip.endArray();
        tip >> tipTitle;
        tip.endStructure();
        QCOMPARE(tipTitle, QStringLiteral("Next alarm"));

        // Hosts read ARGB in network byte order, whatever the machine's own.
        const auto pixmaps = props.value("IconPixmap").value<QDBusArgument>();
        QCOMPARE(pixmaps.currentSignature(), QStringLiteral("a(iiay)"));
        QList<int> widths;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            int width = 0, height = 0;
            QByteArray bytes;
            pixmaps.beginStructure();
            pixmaps >> width >> height >> bytes;
            pixmaps.endStructure();
            QCOMPARE(bytes.size(), width * height * 4);
            QCOMPARE(bytes.left(4), QByteArray("\xff\x11\x22\x33"));
            widths << width;
        }
        pixmaps.endArray();
        QVERIFY(widths.contains(16) && widths.contains(64));

        // Clicks come after the host's call has been answered, as from Qt's own icon.
        QSignalSpy clicks(&tray, &TrayIcon::clicked);
        for (const char *method : {"Activate", "ContextMenu"}) {
            QDBusMessage click = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                                ItemInterface, QLatin1String(method));
            click << 10 << 10;
            host.asyncCall(click);
        }
        QTRY_COMPARE(clicks.size(), 2);

        // A restarted panel knows no items until they come again.
        host.unregisterService(WatcherService);
        QVERIFY(host.registerService(WatcherService));
        QTRY_COMPARE(watcher.items.size(), 2);
        QCOMPARE(watcher.items[1], item);

        tray.hide();
        QVERIFY(!host.interface()->isServiceRegistered(item));

        host.unregisterService(WatcherService);
        host.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
    }
};

QTEST_MAIN(TestStatusNotifierTray)
#include "test_statusnotifiertray.moc"

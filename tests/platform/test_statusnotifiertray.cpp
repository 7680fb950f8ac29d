/*
 * Tests the tray icon's StatusNotifierItem path over a real session bus, and skips when no bus is
 * reachable. A second, named connection to the same bus plays the panel: it exports a fake
 * watcher, and once the watcher's name appears the tray registers its item there. The first test
 * reads the item's properties, tooltip and icon pixels, sends clicks, and checks that the item
 * registers again after a watcher restart and leaves the bus on hide. The second test reads the
 * menu through the dbusmenu interface: its labels, a click, and updates of the layout and of
 * single properties. Each test ends by removing its watcher and dropping its named connection.
 */
#include "platform/qttrayicon.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusPendingReply>
#include <QPixmap>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

// Names as they travel on the bus: the watcher's service, and the item and menu interfaces.
const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");

// A panel's watcher with its host already there, in what stands for another process.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
public:
    // Reports a host as always present; the property is exported so the item can read it over the
    // bus.
    bool isHostRegistered() const { return true; }
    // Service names given to RegisterStatusNotifierItem, in call order; tests count them to see
    // each registration.
    QStringList items;

public slots:
    void RegisterStatusNotifierItem(const QString &service) { items << service; }
};

// What a host hears from the menu: the names of the signals.
class MenuSignals : public QObject
{
    Q_OBJECT
public:
    // The member name of each signal received, in order; tests only check what it contains.
    QStringList heard;
public slots:
    void signal(const QDBusMessage &message) { heard << message.member(); }
};

// One menu line as read from GetLayout: its id and its property map.
struct MenuLine
{
    int id = 0;
    QVariantMap properties;
};

// The top's lines of a GetLayout answer, (ia{sv}av) with each child a variant of the same.
QList<MenuLine> menuLines(const QDBusArgument &layout)
{
    // Reads one level only: each child's id and properties are taken, and its own children are not
    // descended into.
    QList<MenuLine> lines;
    int id = 0;
    QVariantMap properties;
    // The root's id and properties are read and dropped; only its children array is kept.
    layout.beginStructure();
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const auto line = child.variant().value<QDBusArgument>();
        MenuLine read;
        line.beginStructure();
        line >> read.id >> read.properties;
        line.endStructure();
        lines << read;
    }
    layout.endArray();
    layout.endStructure();
    return lines;
}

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
        // No watcher is on the bus yet, so the tray starts with no host to show in.
        QVERIFY(!host.interface()->isServiceRegistered(WatcherService));

        // One solid colour, 0x112233, which the pixel check below looks for.
        QPixmap picture(64, 64);
        picture.fill(QColor(0x11, 0x22, 0x33));
        QtTrayIcon tray;
        tray.setIcon(QIcon(picture));
        tray.setToolTip(QStringLiteral("Next alarm"));
        tray.show();
        // Lets the tray act on show before checking that it still has nowhere to appear.
        QCoreApplication::processEvents();
        QVERIFY(!tray.isAvailable());

        FakeWatcher watcher;
        QVERIFY(host.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        // The object is exported before the name is taken, so a call made as soon as the name
        // appears finds it.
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
        // The item answers from this thread's event loop, so the call is asynchronous and QTRY
        // keeps that loop running until the reply arrives.
        QDBusPendingReply<QVariantMap> reply = host.asyncCall(getAll);
        QTRY_VERIFY(reply.isFinished());
        QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
        const QVariantMap props = reply.value();
        QCOMPARE(props.value("Id").toString(), QStringLiteral("vantrel"));
        QCOMPARE(props.value("Title").toString(), QStringLiteral("Vantrel"));
        QCOMPARE(props.value("Status").toString(), QStringLiteral("Active"));
        QCOMPARE(props.value("Category").toString(), QStringLiteral("ApplicationStatus"));

        // The tooltip is (icon name, pixmaps, title, text); the pixmap array is entered and left
        // unread to reach the title.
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
            // Four bytes per pixel, the first pixel being alpha 0xff, then red 0x11, green 0x22,
            // blue 0x33, the fill colour in big-endian ARGB.
            QCOMPARE(bytes.size(), width * height * 4);
            QCOMPARE(bytes.left(4), QByteArray("\xff\x11\x22\x33"));
            widths << width;
        }
        pixmaps.endArray();
        // A 16-pixel image is sent besides the 64-pixel original.
        QVERIFY(widths.contains(16) && widths.contains(64));

        // Clicks come after the host's call has been answered, as from Qt's own icon.
        QSignalSpy clicks(&tray, &TrayIcon::clicked);
        // Both calls are sent without waiting. Each must end as one clicked signal; the x and y of
        // 10 are not checked.
        for (const char *method : {"Activate", "ContextMenu"}) {
            QDBusMessage click = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                                ItemInterface, QLatin1String(method));
            click << 10 << 10;
            host.asyncCall(click);
        }
        QTRY_COMPARE(clicks.size(), 2);

        // A restarted panel knows no items until they come again.
        host.unregisterService(WatcherService);
        // Dropping and retaking the watcher name stands for a panel restart. The tray registers
        // again, under the same bus name as before.
        QVERIFY(host.registerService(WatcherService));
        QTRY_COMPARE(watcher.items.size(), 2);
        QCOMPARE(watcher.items[1], item);

        tray.hide();
        // Hiding gives up the item's bus name.
        QVERIFY(!host.interface()->isServiceRegistered(item));

        // Removes the fake watcher and drops the named connection, so the next test can register
        // afresh.
        host.unregisterService(WatcherService);
        host.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
    }

    // The item's menu through com.canonical.dbusmenu, as GNOME's AppIndicator extension reads it:
    // the lines, a choice, and lines brought up to date as the menu opens.
    void menuOverDBusMenu()
    {
        QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("menuhost"));
        if (!host.isConnected())
            QSKIP("no session bus");
        QtTrayIcon tray;
        // The second line has no id, is disabled, and has an underscore in its text. The empty
        // entry becomes a separator, and the last line marks its access key with &.
        QList<TrayIcon::MenuEntry> entries{{QStringLiteral("show"), QStringLiteral("Show Vantrel"), true, true},
                                           {QString(), QStringLiteral("Pay_the rent"), false, false},
                                           {},
                                           {QStringLiteral("quit"), QStringLiteral("&Quit"), true, false}};
        tray.setMenu(entries);
        tray.show();
        QCoreApplication::processEvents();
        FakeWatcher watcher;
        QVERIFY(host.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(host.registerService(WatcherService));
        QTRY_COMPARE(watcher.items.size(), 1);
        const QString item = watcher.items[0];

        const auto call = [&](const QString &path, const QString &interface, const QString &method,
                              const QVariantList &args) {
            QDBusMessage message = QDBusMessage::createMethodCall(item, path, interface, method);
            message.setArguments(args);
            // The item answers from this thread's event loop: wait in it.
            QDBusPendingCall pending = host.asyncCall(message);
            // Up to 100 waits of 50 ms, five seconds in all. A call still pending then gives an
            // empty message, which the checks after it fail on.
            for (int i = 0; i < 100 && !pending.isFinished(); ++i)
                QTest::qWait(50);
            return pending.isFinished() ? pending.reply() : QDBusMessage();
        };
        const QDBusMessage menuPath =
            call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {ItemInterface, QStringLiteral("Menu")});
        QVERIFY2(menuPath.type() == QDBusMessage::ReplyMessage, qPrintable(menuPath.errorMessage()));
        // The item's Menu property is a variant holding an object path, unwrapped in two steps.
        const QString path =
            menuPath.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
        QCOMPARE(path, QStringLiteral("/MenuBar"));
        MenuSignals signalsHeard;
        // Listens on the host connection for both update signals from the menu's path.
        for (const char *name : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            QVERIFY(host.connect(item, path, MenuInterface, QLatin1String(name), &signalsHeard,
                                 SLOT(signal(QDBusMessage))));
        const auto layout = [&] {
            // Asks from the root (id 0), at every depth (-1), for all properties (empty list). The
            // reply gives the layout's revision first and the tree second.
            const QDBusMessage reply = call(path, MenuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
            return std::make_pair(reply.arguments().value(0).toUInt(),
                                  menuLines(reply.arguments().value(1).value<QDBusArgument>()));
        };
        const auto [revision, lines] = layout();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].properties.value("label").toString(), QStringLiteral("Show Vantrel"));
        // An underscore of the text is doubled; Qt's access key is the protocol's underscore.
        QCOMPARE(lines[1].properties.value("label").toString(), QStringLiteral("Pay__the rent"));
        QCOMPARE(lines[1].properties.value("enabled"), QVariant(false));
        QCOMPARE(lines[2].properties.value("type").toString(), QStringLiteral("separator"));
        QCOMPARE(lines[3].properties.value("label").toString(), QStringLiteral("_Quit"));

        QSignalSpy chosen(&tray, &TrayIcon::menuChosen);
        // The disabled line is clicked first, and both events go out before counting. One signal,
        // carrying "quit", shows the disabled line chose nothing.
        call(path, MenuInterface, QStringLiteral("Event"),
             {lines[1].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        call(path, MenuInterface, QStringLiteral("Event"),
             {lines[3].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), QStringLiteral("quit"));

        // The program changes the lines while the host opens the menu: the host is told to read again.
        QObject::connect(&tray, &TrayIcon::menuAboutToShow, &tray, [&] {
            entries.insert(3, {QStringLiteral("stop"), QStringLiteral("Stop"), true, false});
            tray.setMenu(entries);
        });
        // The handler changed the lines while the menu opened, so the answer is true, telling the
        // host to read the layout again.
        const QDBusMessage opened = call(path, MenuInterface, QStringLiteral("AboutToShow"), {0});
        QCOMPARE(opened.arguments().value(0), QVariant(true));
        QTRY_VERIFY(signalsHeard.heard.contains(QStringLiteral("LayoutUpdated")));
        const auto [newRevision, newLines] = layout();
        // The revision has risen, and Stop sits at index 3 just before quit, giving five lines.
        QVERIFY(newRevision > revision);
        QCOMPARE(newLines.size(), 5);
        QCOMPARE(newLines[3].properties.value("label").toString(), QStringLiteral("Stop"));
        // A line that only changes its text keeps its place and id.
        QObject::disconnect(&tray, &TrayIcon::menuAboutToShow, &tray, nullptr);
        // Only the second line's text changes, so just a properties update is signalled.
        // GetProperty with that line's id from the newer layout returns the new text, showing the
        // id was kept.
        entries[1].text = QStringLiteral("Call Ann");
        tray.setMenu(entries);
        QTRY_VERIFY(signalsHeard.heard.contains(QStringLiteral("ItemsPropertiesUpdated")));
        const QDBusMessage label =
            call(path, MenuInterface, QStringLiteral("GetProperty"), {newLines[1].id, QStringLiteral("label")});
        QCOMPARE(label.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("Call Ann"));

        // Hiding must also free the item's name before the watcher and the named connection are
        // removed.
        tray.hide();
        QVERIFY(!host.interface()->isServiceRegistered(item));
        host.unregisterService(WatcherService);
        host.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("menuhost"));
    }
};

QTEST_MAIN(TestStatusNotifierTray)
#include "test_statusnotifiertray.moc"

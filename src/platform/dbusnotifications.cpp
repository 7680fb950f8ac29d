#include "platform/dbusnotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// A desktop that does not answer within this is taken as having none.
constexpr int kCallTimeoutMs = 5000;
// Servers that show a notification's actions as buttons show three at most (GNOME Shell does);
// these list them in a menu, with room for all.
const QStringList MenuServers{QStringLiteral("dunst"), QStringLiteral("mako")};
constexpr int kButtonRoom = 3;

QString bodyText(const QString &body, bool markup)
{
    if (!markup)
        return body;
    // The three characters markup gives a meaning to; quotes mean nothing outside a tag.
    QString escaped = body;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

} // namespace

DBusNotifications::DBusNotifications(QObject *parent) : Notifications(parent)
{
    // A service that starts or stops after the program changes whether a hidden window can be
    // brought back; the bus says so, nobody asks again and again.
    auto *watcher = new QDBusServiceWatcher(
        Service, QDBusConnection::sessionBus(),
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &Notifications::servedChanged);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &Notifications::servedChanged);
}

void DBusNotifications::connectSignals()
{
    if (mConnected)
        return;
    mConnected = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

int DBusNotifications::show(const Notification &notification)
{
    const int handle = ++mLastHandle;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return handle;
    // Whether the body is read as markup is the server's to say, and the server may have been
    // replaced since the last alarm: asked again for each one, the notification sent after.
    mPending.insert(handle, false);
    const QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, handle, notification](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QStringList> reply = *w;
                // A server that cannot tell is taken to read markup: escaped text stays harmless.
                mBodyMarkup = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
                // One that offers no buttons, or cannot tell, is sent the two it always was.
                mMoreRoom = 0;
                if (!notification.moreActions.isEmpty() && !reply.isError()
                    && reply.value().contains(QStringLiteral("actions")))
                    askRoom(handle, notification);
                else
                    send(handle, notification, 0);
            });
    return handle;
}

void DBusNotifications::askRoom(int handle, const Notification &notification)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetServerInformation"));
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, handle, notification](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QString, QString, QString, QString> reply = *w;
                const int buttons = int(notification.actions.size() / 2);
                if (reply.isError())
                    mMoreRoom = 0;
                else if (MenuServers.contains(reply.argumentAt<0>(), Qt::CaseInsensitive))
                    mMoreRoom = int(notification.moreActions.size() / 2);
                else
                    mMoreRoom = std::max(kButtonRoom - buttons, 0);
                send(handle, notification, 0);
            });
}

void DBusNotifications::update(int handle, const Notification &notification)
{
    if (mPending.contains(handle))
        mUpdates.insert(handle, notification);
    else if (const auto id = mIds.constFind(handle); id != mIds.constEnd())
        send(handle, notification, *id);
}

void DBusNotifications::send(int handle, const Notification &notification, uint replaces)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        mPending.remove(handle);
        return;
    }
    connectSignals();

    QVariantMap hints;
    if (notification.urgent) {
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
        hints.insert(QStringLiteral("resident"), true);
    }
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vantrel"));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The user's text shows as typed, whether or not the server reads markup.
    const QStringList actions = notification.actions + notification.moreActions.mid(0, 2 * mMoreRoom);
    call << QStringLiteral("Vantrel") << replaces << QStringLiteral("vantrel") << notification.title
         << bodyText(notification.body, mBodyMarkup) << actions << hints << int(0);
    // A close asked for while the capabilities were on their way is kept.
    mPending.insert(handle, mPending.value(handle, false));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, handle](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const bool closed = mPending.take(handle);
        const QDBusPendingReply<uint> reply = *w;
        // No service, or one that failed: the alert alone speaks, as without a desktop.
        if (reply.isError())
            return;
        mIds.insert(handle, reply.value());
        if (closed)
            close(handle);
        else if (mUpdates.contains(handle))
            send(handle, mUpdates.take(handle), reply.value());
    });
}

bool DBusNotifications::isServed() const
{
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    if (bus->isServiceRegistered(Service))
        return true;
    // A service the bus starts with the first notification serves as well.
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

void DBusNotifications::close(int handle)
{
    mUpdates.remove(handle);
    if (mPending.contains(handle)) {
        mPending[handle] = true;
        return;
    }
    const auto id = mIds.constFind(handle);
    if (id == mIds.constEnd())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification"));
    call << *id;
    QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs);
    mIds.erase(id);
}

void DBusNotifications::onActionInvoked(uint id, const QString &action)
{
    for (auto it = mIds.constBegin(); it != mIds.constEnd(); ++it) {
        if (it.value() == id) {
            emit actionInvoked(it.key(), action);
            return;
        }
    }
}

void DBusNotifications::onClosed(uint id, uint)
{
    for (auto it = mIds.begin(); it != mIds.end(); ++it) {
        if (it.value() == id) {
            mIds.erase(it);
            return;
        }
    }
}

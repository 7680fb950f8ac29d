#include "platform/dbusnotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// A desktop that does not answer within this is taken as having none.
constexpr int kCallTimeoutMs = 5000;

} // namespace

DBusNotifications::DBusNotifications(QObject *parent) : Notifications(parent) {}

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
    send(handle, notification, 0);
    return handle;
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
    if (!bus.isConnected())
        return;
    connectSignals();

    QVariantMap hints;
    if (notification.urgent) {
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
        hints.insert(QStringLiteral("resident"), true);
    }
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vantrel"));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The body may be read as markup: the user's text is escaped so that it shows as typed.
    call << QStringLiteral("Vantrel") << replaces << QStringLiteral("vantrel") << notification.title
         << notification.body.toHtmlEscaped() << notification.actions << hints << int(0);
    mPending.insert(handle, false);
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

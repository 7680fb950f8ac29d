#pragma once

#include "platform/notifications.h"

#include <QHash>

class QDBusPendingCallWatcher;

// Notifications through org.freedesktop.Notifications on the session bus. Calls are
// asynchronous: the desktop's answer, with its own id for the notification, comes later, and a
// close asked for before it is sent once the id is known.
class DBusNotifications final : public Notifications
{
    Q_OBJECT
public:
    explicit DBusNotifications(QObject *parent = nullptr);

    int show(const Notification &notification) override;
    void update(int handle, const Notification &notification) override;
    void close(int handle) override;
    bool isServed() const override;

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    void connectSignals();
    void send(int handle, const Notification &notification, uint replaces);
    // Which server it is tells how many further actions it shows, then the notification is sent.
    void askRoom(int handle, const Notification &notification);

    int mLastHandle = 0;
    bool mConnected = false;
    // Handles whose id has not come back yet, and whether they were closed meanwhile.
    QHash<int, bool> mPending;
    QHash<int, uint> mIds;
    // Updates asked for before the desktop's id came back.
    QHash<int, Notification> mUpdates;
    // The server's "body-markup" capability, as it said last.
    bool mBodyMarkup = true;
    // How many further actions the server shows, as it said last.
    int mMoreRoom = 0;
};

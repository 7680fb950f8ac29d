/*
 * Stands in for desktop notifications: handles count from one as positions in shown, open keeps
 * those not yet closed, and invoke emits actionInvoked like a click.
 */
#pragma once

#include "platform/notifications.h"

#include <QList>
#include <QSet>

// Keeps what was sent; invoke() plays the user's click on one of a notification's buttons.
class FakeNotifications final : public Notifications
{
public:
    int show(const Notification &notification) override
    {
        shown.append(notification);
        open.insert(int(shown.size()));
        return int(shown.size());
    }
    void update(int handle, const Notification &notification) override
    {
        // Updates to a closed or never-issued handle are dropped; e.g. after close(2), update(2,
        // n) leaves shown[1] unchanged.
        if (open.contains(handle))
            shown[handle - 1] = notification;
    }
    void close(int handle) override { open.remove(handle); }
    bool isServed() const override { return served; }

    void invoke(int handle, const QString &action) { emit actionInvoked(handle, action); }

    QList<Notification> shown;
    QSet<int> open;
    bool served = true;
};

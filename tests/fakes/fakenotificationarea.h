/*
 * Stands in for the tray icon calls: Shell_NotifyIcon appends each message with its data to calls
 * and returns result, isAvailable returns available, and count tallies calls with one message.
 */
#pragma once

#include "platform/notificationarea.h"

#include <QList>

// Records every call with its record; shows nothing.
class FakeNotificationArea final : public NotificationArea
{
public:
    struct Call
    {
        int message;
        NotifyIconData data;
    };

    bool Shell_NotifyIcon(int message, const NotifyIconData &data) override
    {
        calls.append({message, data});
        return result;
    }
    bool isAvailable() const override { return available; }

    int count(int message) const
    {
        int n = 0;
        for (const Call &c : calls)
            n += c.message == message;
        return n;
    }

    QList<Call> calls;
    bool result = true;
    bool available = true;
};

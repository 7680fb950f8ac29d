#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

// An alarm that has to ring again after a restart: an alert not answered yet, a reminder missed
// while the program was not running and not rung yet, or a snooze still waiting. They are kept
// by themselves (the WaitingAlarms setting), so the moment up to which alarms were dealt with
// is never held back for them, which would bring back every alarm answered after them.
struct WaitingAlarm
{
    // The reminder it rings for (it may have been deleted or changed since) and its moment.
    qint64 id = 0;
    QDateTime due{};
    // What the alert shows: a snooze keeps the text it rang with.
    QString text{};
    // The occurrences missed together that it rings for.
    int count = 1;
    // When a snooze comes back; invalid for an alarm that rings at once.
    QDateTime snoozeEnd{};
    // Above 0 for a warning that many seconds ahead of the occurrence due, kept apart from the
    // reminder's own alarm; text is then the reminder's message.
    int lead = 0;
    // A snooze's length chosen on the alert, in seconds; 0 for one that follows the interval list.
    qint32 snoozeFor = 0;

    bool operator==(const WaitingAlarm &) const = default;
};

namespace WaitingAlarms {
// Compact JSON, moments in UTC: [{"id":4,"due":"2026-12-07T09:00:00Z","text":"tea",
// "until":"2026-12-07T09:05:00Z"}], with "until":"open" for one that rings at once, "count"
// when it is more than 1, "lead" for a warning and "for" for a snooze of a length chosen on the
// alert.
QString toText(const std::vector<WaitingAlarm> &alarms);
// Entries that cannot be read are passed over; an empty or unreadable text holds none.
std::vector<WaitingAlarm> fromText(const QString &text);
// The snooze that comes back first after the moment; none when no snooze is waiting for later.
const WaitingAlarm *firstSnoozeAfter(const std::vector<WaitingAlarm> &alarms, const QDateTime &moment);
} // namespace WaitingAlarms

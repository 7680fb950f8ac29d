#pragma once

#include "recurrence/localmoments.h"
#include "store/reminderstore.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// "Mon".."Sun", fixed English, Monday first, whatever the user's locale.
QString englishDayName(const QDate &date);

// The lower bound of a selection: occurrences before it are over (they rang, or fell before the
// program started). Inclusive cursors sit on the moment of an alarm that rang; the rows that
// already rang at that moment are listed so that each row rings there once.
struct SelectionCursor
{
    QDateTime moment;
    bool inclusive = false;
    QSet<qint64> rung;

    // Strictly after the given second.
    static SelectionCursor after(const QDateTime &moment);
    // At or after the given second, except for the rows already rung there.
    static SelectionCursor from(const QDateTime &moment, QSet<qint64> rung = {});

    bool admits(const QDateTime &occurrence, qint64 id) const;
};

// Per reminder, the moment up to which it has been dealt with: rung, or missed together with a
// later ring. It never rings at or before that moment again, whatever the clock does afterwards. A reminder is known by its ID and its schedule (not its
// message), so a reminder whose schedule is edited starts afresh: its rule, skipped and moved dates
// count as its schedule.
class HandledMoments
{
public:
    // Occurrences of the row at or before the moment are over; the floor only ever rises.
    void raise(const Reminder &row, const QDateTime &moment);
    // The row's floor in milliseconds since the epoch; false when it has none.
    bool floorOf(const Reminder &row, qint64 &ms) const;
    bool isEmpty() const { return mFloors.isEmpty(); }
    int size() const { return int(mFloors.size()); }

private:
    struct Key
    {
        qint64 id;
        int option;
        qint64 day;
        int msecs;
        QString weekdays;
        // The rule, skipped and moved dates, when the details change the occurrences.
        QString changes;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.id, key.option, key.day, key.msecs, key.weekdays, key.changes);
        }
    };
    static Key keyOf(const Reminder &row);

    QHash<Key, qint64> mFloors;
};

// The moment truncated to its second; the schedule counts whole seconds only.
QDateTime wholeSecond(const QDateTime &moment);

// The row's first occurrence that the cursor admits; none for a once row that is over, a weekly
// row without a known day name, or a row whose date or time cannot be read. A time of day that
// the clock shows twice (daylight saving ending) is the first of the two.
// Occurrences at or before the row's handled moment are passed over as well.
std::optional<QDateTime> nextOccurrence(const Reminder &row, const SelectionCursor &cursor,
                                        const HandledMoments *handled = nullptr);

// Each readable row's first occurrence that the cursor admits, where it is not after until: the
// row's index and moment, in listing order. One scan for all rows, as a selection is.
std::vector<std::pair<std::size_t, QDateTime>>
firstOccurrencesBy(const std::vector<Reminder> &rows, const SelectionCursor &cursor, const QDateTime &until);

// The row's occurrences from the given one up to and including now, at most limit of them:
// how many there are and the latest. Missed occurrences of one reminder ring once, as the latest.
struct MissedOccurrences
{
    QDateTime latest;
    int count = 0;
};
MissedOccurrences missedUpTo(const Reminder &row, const QDateTime &first, const QDateTime &now, int limit = 100000);

// True when the row's date or time cannot be read; such rows are passed over.
bool isUnreadable(const Reminder &row);

struct NextDue
{
    QDateTime due;
    QString message;
    qint64 id = 0;
    Reminder row;
};

// The earliest occurrence of all rows; rows with equal moments keep their listing order.
// The IDs of unreadable rows are appended to unreadable when it is given.
std::optional<NextDue> selectNextDue(const std::vector<Reminder> &rows, const SelectionCursor &cursor,
                                     QList<qint64> *unreadable = nullptr, const HandledMoments *handled = nullptr);

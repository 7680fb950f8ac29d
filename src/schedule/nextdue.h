#pragma once

#include "store/statements.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// "Mon".."Sun", fixed English, Monday first, whatever the user's locale.
QString GetTodayName(const QDate &date);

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

// The moment truncated to its second; the schedule counts whole seconds only.
QDateTime wholeSecond(const QDateTime &moment);

// A date and time of day as a local moment. A time that the clock skips (a daylight-saving gap)
// is taken as the same time after the gap, as the clock on the wall would show it then.
QDateTime localMoment(const QDate &date, const QTime &time);

// The row's first occurrence that the cursor admits; none for a once row that is over, a weekly
// row without a known day name, or a row whose date or time cannot be read. A time of day that
// the clock shows twice (daylight saving ending) is the first of the two.
std::optional<QDateTime> nextOccurrence(const ReminderRecord &row, const SelectionCursor &cursor);

// True when the row's date or time cannot be read; such rows are passed over.
bool isUnreadable(const ReminderRecord &row);

struct NextDue
{
    QDateTime due;
    QString message;
    qint64 id = 0;
};

// The earliest occurrence of all rows; rows with equal moments keep their listing order.
// The IDs of unreadable rows are appended to unreadable when it is given.
std::optional<NextDue> selectNextDue(const std::vector<ReminderRecord> &rows,
                                     const SelectionCursor &cursor,
                                     QList<qint64> *unreadable = nullptr);

#include "schedule/nextdue.h"

#include <algorithm>

namespace {

// Days looked at from the cursor's day on: a full week, one day either side for moments that
// daylight saving moves across midnight, and room to spare. Bounded, so no row can spin.
constexpr int kDaysScanned = 16;

} // namespace

QString GetTodayName(const QDate &date)
{
    static const QString names[] = {
        QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
        QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun"),
    };
    const int day = date.dayOfWeek(); // Monday 1 ... Sunday 7
    return day >= 1 && day <= 7 ? names[day - 1] : QString();
}

SelectionCursor SelectionCursor::after(const QDateTime &moment)
{
    return SelectionCursor{wholeSecond(moment), false, {}};
}

SelectionCursor SelectionCursor::from(const QDateTime &moment, QSet<qint64> rung)
{
    return SelectionCursor{wholeSecond(moment), true, std::move(rung)};
}

bool SelectionCursor::admits(const QDateTime &occurrence, qint64 id) const
{
    if (occurrence > moment)
        return true;
    return inclusive && occurrence == moment && !rung.contains(id);
}

QDateTime wholeSecond(const QDateTime &moment)
{
    return moment.isValid() ? moment.addMSecs(-moment.time().msec()) : moment;
}

QDateTime localMoment(const QDate &date, const QTime &time)
{
    const QTime second(time.hour(), time.minute(), time.second());
    QDateTime moment(date, second);
    if (moment.isValid())
        return moment;
    // Inside a daylight-saving gap: count the time of day from midnight instead, which lands
    // after the gap by the gap's length (02:30 becomes 03:30 when 02:00 jumps to 03:00).
    const QDateTime midnight = date.startOfDay();
    return midnight.isValid() ? midnight.addSecs(QTime(0, 0).secsTo(second)) : QDateTime();
}

bool isUnreadable(const ReminderRecord &row)
{
    return !row.StartDate.isValid() || !row.StartTime.isValid();
}

std::optional<QDateTime> nextOccurrence(const ReminderRecord &row, const SelectionCursor &cursor)
{
    if (isUnreadable(row) || !cursor.moment.isValid())
        return std::nullopt;

    const bool weekly = row.Option == int(ReminderOption::Weekly);
    if (weekly || row.Option == int(ReminderOption::EveryDay)) {
        QDate day = std::max(row.StartDate, cursor.moment.date().addDays(-1));
        for (int i = 0; i < kDaysScanned && day.isValid(); ++i, day = day.addDays(1)) {
            // A plain substring test, so the stored " Wed" matches Wednesday.
            if (weekly && !row.Weekdays.contains(GetTodayName(day)))
                continue;
            const QDateTime moment = localMoment(day, row.StartTime);
            if (moment.isValid() && cursor.admits(moment, row.ID))
                return moment;
        }
        return std::nullopt;
    }

    // Once, and any code the program does not know: the start moment only.
    const QDateTime start = localMoment(row.StartDate, row.StartTime);
    if (start.isValid() && cursor.admits(start, row.ID))
        return start;
    return std::nullopt;
}

std::optional<NextDue> selectNextDue(const std::vector<ReminderRecord> &rows,
                                     const SelectionCursor &cursor, QList<qint64> *unreadable)
{
    std::optional<NextDue> best;
    for (const ReminderRecord &row : rows) {
        if (isUnreadable(row)) {
            if (unreadable)
                unreadable->append(row.ID);
            continue;
        }
        const std::optional<QDateTime> due = nextOccurrence(row, cursor);
        // Strictly earlier only: of equal moments the first in listing order stays.
        if (due && (!best || *due < best->due))
            best = NextDue{*due, row.Reminder, row.ID};
    }
    return best;
}

#include "schedule/warnings.h"

#include "recurrence/recurrence.h"

#include <algorithm>
#include <map>

namespace {

constexpr int kSecondsPerDay = 86400;
// A warning of whole days is this far at most from its occurrence less the lead, the most a
// clock change moves the local clock.
constexpr int kSlackSeconds = 3 * 3600;
// Occurrences looked at per warning and row: past the slack the first admitted one comes
// within a few.
constexpr int kSteps = 8;
// Without a bound yet, every row's first occurrence counts.
constexpr int kFarYears = 10000;

// Earlier moment first; of equal ones the nearer occurrence.
bool before(const NextWarning &a, const NextWarning &b)
{
    return a.at < b.at || (a.at == b.at && a.occurrence < b.occurrence);
}

// Each lead in use with the indexes of the rows that have it. A lead's rows are looked at in one
// scan, which asks the time zone once for them all.
std::map<int, std::vector<std::size_t>> leadsInUse(const std::vector<Reminder> &rows)
{
    std::map<int, std::vector<std::size_t>> leads;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (isUnreadable(rows[i]))
            continue;
        for (const int lead : rows[i].details.warnings) {
            if (lead > 0)
                leads[lead].push_back(i);
        }
    }
    return leads;
}

std::vector<Reminder> rowsAt(const std::vector<Reminder> &rows, const std::vector<std::size_t> &indexes)
{
    std::vector<Reminder> some;
    some.reserve(indexes.size());
    for (const std::size_t i : indexes)
        some.push_back(rows[i]);
    return some;
}

// A warning is exactly its lead before its occurrence unless it counts whole days across a clock
// change: then the search for occurrences starts the slack earlier.
int slackOf(int lead, const QDateTime &from, const QDateTime &to)
{
    if (lead < kSecondsPerDay)
        return 0;
    return from.offsetFromUtc() == to.addSecs(qint64(lead) + kSlackSeconds).offsetFromUtc() ? 0 : kSlackSeconds;
}

bool isHandled(const Reminder &row, const QDateTime &occurrence, const HandledMoments *handled)
{
    qint64 floor = 0;
    return handled && handled->floorOf(row, floor) && occurrence.toMSecsSinceEpoch() <= floor;
}

// The date and time as a local moment, the first of the two when the clock goes back, as an
// occurrence is; left to itself the C library takes either.
QDateTime firstLocalMoment(const QDate &date, const QTime &time)
{
    const QDateTime guess = localMoment(date, time);
    if (!guess.isValid())
        return guess;
    QDateTime first = guess;
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    for (const int hours : {-3, 3}) {
        const qint64 offset = guess.addSecs(hours * 3600).offsetFromUtc();
        const QDateTime reading = QDateTime::fromMSecsSinceEpoch(wall - offset * 1000, Qt::LocalTime);
        if (reading.date() == date && reading.time() == time && reading < first)
            first = reading;
    }
    return first;
}

} // namespace

QDateTime warningMoment(const QDateTime &occurrence, int lead)
{
    const int days = lead / kSecondsPerDay;
    const int rest = lead % kSecondsPerDay;
    if (days == 0 || !occurrence.isValid())
        return occurrence.addSecs(-lead);
    const QDateTime local = occurrence.toLocalTime();
    const QDateTime sameTime = firstLocalMoment(local.date().addDays(-days), local.time());
    return sameTime.isValid() ? sameTime.addSecs(-rest) : sameTime;
}

QString warningText(int lead, const QString &message)
{
    return Recurrence::leadText(lead) + QStringLiteral(": ") + message;
}

std::optional<NextWarning> selectNextWarning(const std::vector<Reminder> &rows, const SelectionCursor &cursor,
                                             const QDateTime &now, const HandledMoments *warned,
                                             const HandledMoments *handled)
{
    std::optional<NextWarning> best;
    if (!cursor.moment.isValid() || !now.isValid())
        return best;
    for (const auto &[lead, indexes] : leadsInUse(rows)) {
        const std::vector<Reminder> some = rowsAt(rows, indexes);
        // The occurrences a lead after the cursor, which is the cursor itself where the lead is
        // exact; those of occurrences not after now are over.
        const int slack = slackOf(lead, cursor.moment, cursor.moment);
        SelectionCursor from{cursor.moment.addSecs(qint64(lead) - slack), slack == 0 && cursor.inclusive,
                             slack == 0 ? cursor.rung : QSet<qint64>{}};
        if (from.moment <= wholeSecond(now))
            from = SelectionCursor::after(now);
        // Occurrences that cannot warn before the best so far are not worked out.
        const QDateTime until = best ? best->at.addSecs(qint64(lead) + slack) : from.moment.addYears(kFarYears);
        for (const auto &[k, first] : firstOccurrencesBy(some, from, until)) {
            const Reminder &row = some[k];
            qint64 floor = 0;
            const bool hasFloor = warned && warned->floorOf(row, floor);
            std::optional<QDateTime> occurrence = first;
            for (int step = 0; occurrence && step < kSteps; ++step) {
                const QDateTime at = warningMoment(*occurrence, lead);
                if (!isHandled(row, *occurrence, handled) && at.isValid() && cursor.admits(at, row.id)
                    && (!hasFloor || at.toMSecsSinceEpoch() > floor)) {
                    const NextWarning candidate{at, *occurrence, lead, row};
                    if (!best || before(candidate, *best))
                        best = candidate;
                    break;
                }
                // A floor far ahead (the clock set back) is passed in one step.
                QDateTime next = *occurrence;
                if (hasFloor) {
                    const int floorSlack = lead < kSecondsPerDay ? 0 : kSlackSeconds;
                    next = std::max(next, QDateTime::fromMSecsSinceEpoch(floor).addSecs(qint64(lead) - floorSlack));
                }
                occurrence = nextOccurrence(row, SelectionCursor::after(next), handled);
            }
        }
    }
    return best;
}

std::vector<NextWarning> missedWarnings(const std::vector<Reminder> &rows, const QDateTime &since, const QDateTime &now,
                                        const HandledMoments *handled)
{
    if (!since.isValid() || !now.isValid())
        return {};
    // By row, in listing order.
    std::map<std::size_t, NextWarning> nearest;
    for (const auto &[lead, indexes] : leadsInUse(rows)) {
        const std::vector<Reminder> some = rowsAt(rows, indexes);
        // Occurrences after now that were warned of after since.
        const int slack = slackOf(lead, since, now);
        const QDateTime from = std::max(wholeSecond(now), since.addSecs(qint64(lead) - slack));
        const QDateTime until = now.addSecs(qint64(lead) + slack);
        for (const auto &[k, first] : firstOccurrencesBy(some, SelectionCursor::after(from), until)) {
            const Reminder &row = some[k];
            std::optional<QDateTime> occurrence = first;
            for (int step = 0; occurrence && step < kSteps; ++step) {
                const QDateTime at = warningMoment(*occurrence, lead);
                // Later occurrences warn later still.
                if (!at.isValid() || at > now)
                    break;
                if (at > since && !isHandled(row, *occurrence, handled)) {
                    const auto found = nearest.find(indexes[k]);
                    if (found == nearest.end() || *occurrence < found->second.occurrence)
                        nearest[indexes[k]] = NextWarning{at, *occurrence, lead, row};
                    break;
                }
                occurrence = nextOccurrence(row, SelectionCursor::after(*occurrence), handled);
            }
        }
    }
    std::vector<NextWarning> missed;
    for (const auto &[index, warning] : nearest)
        missed.push_back(warning);
    return missed;
}

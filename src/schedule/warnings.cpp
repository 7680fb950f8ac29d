#include "schedule/warnings.h"

#include "recurrence/recurrence.h"

#include <algorithm>

namespace {

constexpr int kSecondsPerDay = 86400;
// A warning's moment lies this far at most from its occurrence less the lead, whatever clock
// changes come between: the search for occurrences starts that much earlier.
constexpr int kSlackSeconds = kSecondsPerDay;
// Occurrences looked at per warning: past the slack the first admitted one comes within a few.
constexpr int kSteps = 8;
// Occurrences looked at per warning for what was missed: a week's lead on a daily reminder
// needs seven.
constexpr int kMissedSteps = 64;

bool hasWarnings(const Reminder &row)
{
    return !row.details.warnings.isEmpty() && !isUnreadable(row);
}

// Earlier moment first; of equal ones the nearer occurrence.
bool before(const NextWarning &a, const NextWarning &b)
{
    return a.at < b.at || (a.at == b.at && a.occurrence < b.occurrence);
}

} // namespace

QDateTime warningMoment(const QDateTime &occurrence, int lead)
{
    const int days = lead / kSecondsPerDay;
    const int rest = lead % kSecondsPerDay;
    if (days == 0 || !occurrence.isValid())
        return occurrence.addSecs(-lead);
    const QDateTime local = occurrence.toLocalTime();
    const QDateTime sameTime = localMoment(local.date().addDays(-days), local.time());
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
    for (const Reminder &row : rows) {
        if (!hasWarnings(row))
            continue;
        qint64 floor = 0;
        const bool hasFloor = warned && warned->floorOf(row, floor);
        for (const int lead : row.details.warnings) {
            if (lead <= 0)
                continue;
            const QDateTime from = std::max(wholeSecond(now), cursor.moment.addSecs(qint64(lead) - kSlackSeconds));
            std::optional<QDateTime> occurrence = nextOccurrence(row, SelectionCursor::after(from), handled);
            for (int step = 0; occurrence && step < kSteps; ++step) {
                const NextWarning candidate{warningMoment(*occurrence, lead), *occurrence, lead, row};
                if (candidate.at.isValid() && cursor.admits(candidate.at, row.id)
                    && (!hasFloor || candidate.at.toMSecsSinceEpoch() > floor)) {
                    if (!best || before(candidate, *best))
                        best = candidate;
                    break;
                }
                occurrence = nextOccurrence(row, SelectionCursor::after(*occurrence), handled);
            }
        }
    }
    return best;
}

std::vector<NextWarning> missedWarnings(const std::vector<Reminder> &rows, const QDateTime &since, const QDateTime &now,
                                        const HandledMoments *handled)
{
    std::vector<NextWarning> missed;
    if (!since.isValid() || !now.isValid())
        return missed;
    for (const Reminder &row : rows) {
        if (!hasWarnings(row))
            continue;
        std::optional<NextWarning> nearest;
        for (const int lead : row.details.warnings) {
            if (lead <= 0)
                continue;
            std::optional<QDateTime> occurrence = nextOccurrence(row, SelectionCursor::after(now), handled);
            for (int step = 0; occurrence && step < kMissedSteps; ++step) {
                const QDateTime at = warningMoment(*occurrence, lead);
                // Later occurrences warn later still.
                if (!at.isValid() || at > now)
                    break;
                if (at > since) {
                    if (!nearest || *occurrence < nearest->occurrence)
                        nearest = NextWarning{at, *occurrence, lead, row};
                    break;
                }
                occurrence = nextOccurrence(row, SelectionCursor::after(*occurrence), handled);
            }
        }
        if (nearest)
            missed.push_back(*nearest);
    }
    return missed;
}

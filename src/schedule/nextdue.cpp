#include "schedule/nextdue.h"

#include "recurrence/occurrences.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

using Recurrence::kMsPerDay;
using Recurrence::kUnixEpochJulianDay;
using Recurrence::LocalMoments;
using Recurrence::wallMs;

// Days looked at from the cursor's day on: a full week, one day either side for moments that
// daylight saving moves across midnight, and room to spare. Bounded, so no row can spin.
constexpr int kDaysScanned = 16;

constexpr qint64 kDaysPer400Years = 146097;
// More than any UTC offset and daylight-saving shift together: a local moment never lies further
// than this from its date and time read as UTC. Lets most rows be judged without the time zone.
constexpr qint64 kSlackMs = 3 * kMsPerDay;

// Days from the epoch past which a moment no longer fits in milliseconds (nor in a QDateTime):
// such a row has no occurrence.
constexpr qint64 kMaxDaysFromEpoch = 100'000'000'000;

// Monday 1 ... Sunday 7, as QDate::dayOfWeek counts.
int dayOfWeek(qint64 julianDay)
{
    return int(((julianDay % 7) + 7) % 7) + 1;
}

// One selection's cursor in milliseconds, and the time-zone answers it has gathered.
struct Scan
{
    explicit Scan(const SelectionCursor &c, const HandledMoments *h = nullptr)
        : cursor(c),
          cursorMs(c.moment.toMSecsSinceEpoch()),
          cursorDay(c.moment.date().toJulianDay()),
          handled(h && !h->isEmpty() ? h : nullptr)
    {
    }

    bool admits(qint64 ms, qint64 id) const
    {
        if (ms > cursorMs)
            return true;
        return cursor.inclusive && ms == cursorMs && !cursor.rung.contains(id);
    }

    const SelectionCursor &cursor;
    qint64 cursorMs;
    qint64 cursorDay;
    const HandledMoments *handled;
    LocalMoments moments;
};

// The readable row's first occurrence that the cursor admits, as an instant. With a bound,
// occurrences that cannot come before it are not worked out: false then too.
bool firstOccurrence(const Reminder &row, Scan &scan, const qint64 *bound, qint64 &ms)
{
    if (qAbs(row.date.toJulianDay() - kUnixEpochJulianDay) > kMaxDaysFromEpoch)
        return false;
    // A handled floor past the cursor is where this row's search starts.
    qint64 floor = 0;
    const bool hasFloor = scan.handled && scan.handled->floorOf(row, floor);
    qint64 fromMs = scan.cursorMs;
    qint64 fromDay = scan.cursorDay;
    if (hasFloor && floor >= fromMs) {
        fromMs = floor;
        fromDay = QDateTime::fromMSecsSinceEpoch(floor, Qt::LocalTime).date().toJulianDay();
    }
    const auto admits = [&](qint64 candidate) {
        return scan.admits(candidate, row.id) && (!hasFloor || candidate > floor);
    };
    if (row.details.changesOccurrences()) {
        // A rule beyond the five, or skipped or moved dates: libical's engine. Two candidates, as
        // the first may sit on an inclusive cursor where this row already rang.
        const qint64 until = bound ? *bound : std::numeric_limits<qint64>::max();
        for (const qint64 candidate : Recurrence::occurrencesFrom(row, fromMs, true, 2, scan.moments, until)) {
            if (admits(candidate)) {
                ms = candidate;
                return true;
            }
        }
        return false;
    }
    const int seconds = row.time.msecsSinceStartOfDay() / 1000;
    const bool weekly = row.repetition == Repetition::Weekly;
    if (weekly || row.repetition == Repetition::EveryDay) {
        const unsigned days = weekly ? Weekdays::Mask(row.weekdays) : 0x7f;
        if (days == 0)
            return false;
        const qint64 first = std::max(row.date.toJulianDay(), fromDay - 1);
        for (qint64 d = first; d < first + kDaysScanned; ++d) {
            if (!(days & (1u << (dayOfWeek(d) - 1))))
                continue;
            const qint64 wall = wallMs(d, seconds);
            if (wall + kSlackMs < fromMs)
                continue; // certainly before the cursor
            if (bound && wall - kSlackMs > *bound)
                return false; // this day and the later ones come after the bound
            if (scan.moments.msecs(d, seconds, ms) && admits(ms))
                return true;
        }
        return false;
    }

    if (row.repetition == Repetition::EveryMonth || row.repetition == Repetition::EveryYear) {
        const bool monthly = row.repetition == Repetition::EveryMonth;
        // Counted from the start date every time, so a short month's last day does not stick:
        // 31 January, 28 February, 31 March.
        const auto occurrence = [&](qint64 k) {
            return monthly ? row.date.addMonths(int(k)) : row.date.addYears(int(k));
        };
        const qint64 first = std::max(row.date.toJulianDay(), fromDay - 1);
        // A little short of the first occurrence on or after that day, by the calendar's mean
        // month and year (4800 months and 400 years in 146097 days), then forward from there.
        const qint64 span = first - row.date.toJulianDay();
        qint64 k =
            std::max<qint64>(0, monthly ? span * 4800 / kDaysPer400Years - 2 : span * 400 / kDaysPer400Years - 1);
        if (k > std::numeric_limits<int>::max() - kDaysScanned)
            return false;
        for (const qint64 last = k + kDaysScanned; k < last; ++k) {
            const QDate date = occurrence(k);
            if (!date.isValid())
                return false;
            const qint64 d = date.toJulianDay();
            if (d < first)
                continue;
            const qint64 wall = wallMs(d, seconds);
            if (wall + kSlackMs < fromMs)
                continue;
            if (bound && wall - kSlackMs > *bound)
                return false;
            if (scan.moments.msecs(d, seconds, ms) && admits(ms))
                return true;
        }
        return false;
    }

    // Once, and any code the program does not know: the start moment only.
    const qint64 day = row.date.toJulianDay();
    const qint64 wall = wallMs(day, seconds);
    if (wall + kSlackMs < fromMs || (bound && wall - kSlackMs > *bound))
        return false;
    return scan.moments.msecs(day, seconds, ms) && admits(ms);
}

} // namespace

QString englishDayName(const QDate &date)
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

bool isUnreadable(const Reminder &row)
{
    return !row.date.isValid() || !row.time.isValid();
}

HandledMoments::Key HandledMoments::keyOf(const Reminder &row)
{
    QString changes;
    if (row.details.changesOccurrences()) {
        changes = row.details.rule;
        for (const QDate &date : row.details.skipped)
            changes += QLatin1Char('-') + date.toString(Qt::ISODate);
        for (const ReminderDetails::Moved &moved : row.details.moved)
            changes += QStringLiteral("+%1>%2T%3")
                           .arg(moved.from.toString(Qt::ISODate), moved.date.toString(Qt::ISODate),
                                moved.time.toString(Qt::ISODate));
    }
    return Key{row.id,
               int(row.repetition),
               row.date.isValid() ? row.date.toJulianDay() : 0,
               row.time.isValid() ? row.time.msecsSinceStartOfDay() : -1,
               row.weekdays,
               changes};
}

void HandledMoments::raise(const Reminder &row, const QDateTime &moment)
{
    if (!moment.isValid())
        return;
    const qint64 ms = wholeSecond(moment).toMSecsSinceEpoch();
    auto it = mFloors.find(keyOf(row));
    if (it == mFloors.end())
        mFloors.insert(keyOf(row), ms);
    else if (ms > it.value())
        it.value() = ms;
}

bool HandledMoments::floorOf(const Reminder &row, qint64 &ms) const
{
    const auto it = mFloors.constFind(keyOf(row));
    if (it == mFloors.constEnd())
        return false;
    ms = it.value();
    return true;
}

MissedOccurrences missedUpTo(const Reminder &row, const QDateTime &first, const QDateTime &now, int limit)
{
    MissedOccurrences missed;
    if (!first.isValid() || first > now)
        return missed;
    missed = {first, 1};
    if (row.details.changesOccurrences()) {
        Recurrence::LocalMoments moments;
        const std::vector<qint64> later = Recurrence::occurrencesFrom(row, first.toMSecsSinceEpoch(), false, limit - 1,
                                                                      moments, now.toMSecsSinceEpoch());
        if (!later.empty())
            missed = {QDateTime::fromMSecsSinceEpoch(later.back(), Qt::LocalTime), 1 + int(later.size())};
        return missed;
    }
    while (missed.count < limit) {
        const std::optional<QDateTime> next = nextOccurrence(row, SelectionCursor::after(missed.latest));
        if (!next || *next > now)
            break;
        missed.latest = *next;
        ++missed.count;
    }
    return missed;
}

std::optional<QDateTime> nextOccurrence(const Reminder &row, const SelectionCursor &cursor,
                                        const HandledMoments *handled)
{
    if (isUnreadable(row) || !cursor.moment.isValid())
        return std::nullopt;
    Scan scan(cursor, handled);
    qint64 ms = 0;
    if (!firstOccurrence(row, scan, nullptr, ms))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

std::vector<std::pair<std::size_t, QDateTime>> firstOccurrencesBy(const std::vector<Reminder> &rows,
                                                                  const SelectionCursor &cursor, const QDateTime &until)
{
    std::vector<std::pair<std::size_t, QDateTime>> found;
    if (!cursor.moment.isValid() || !until.isValid())
        return found;
    Scan scan(cursor);
    const qint64 untilMs = until.toMSecsSinceEpoch();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        qint64 ms = 0;
        if (!isUnreadable(rows[i]) && firstOccurrence(rows[i], scan, &untilMs, ms) && ms <= untilMs)
            found.emplace_back(i, QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
    }
    return found;
}

std::optional<NextDue> selectNextDue(const std::vector<Reminder> &rows, const SelectionCursor &cursor,
                                     QList<qint64> *unreadable, const HandledMoments *handled)
{
    // Instants in milliseconds throughout; only the selected row's moment becomes a QDateTime.
    Scan scan(cursor, handled);
    const Reminder *best = nullptr;
    qint64 bestMs = 0;
    for (const Reminder &row : rows) {
        if (isUnreadable(row)) {
            if (unreadable)
                unreadable->append(row.id);
            continue;
        }
        if (!cursor.moment.isValid())
            continue;
        qint64 ms = 0;
        // Strictly earlier only: of equal moments the first in listing order stays.
        if (firstOccurrence(row, scan, best ? &bestMs : nullptr, ms) && (!best || ms < bestMs)) {
            best = &row;
            bestMs = ms;
        }
    }
    if (!best)
        return std::nullopt;
    return NextDue{QDateTime::fromMSecsSinceEpoch(bestMs, Qt::LocalTime), best->message, best->id, *best};
}

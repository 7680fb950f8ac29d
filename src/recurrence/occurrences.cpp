#include "recurrence/occurrences.h"

#include "recurrence/recurrence.h"

#include <QCache>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>
#include <limits>

namespace Recurrence {

namespace {

// libical's iterator refuses a start past this year (its time_t arithmetic ends there).
constexpr int kLastYear = 2582;
// A rule with a count is iterated from its start once to find its last occurrence; a count that
// has not ended after this many occurrences (centuries of them) is taken as no end.
constexpr int kCountSteps = 100000;
// Days before the cursor's local date where the iterator starts, for moments that daylight
// saving (or a zone skipping a whole day) moves across midnight.
constexpr int kDaysBefore = 2;
// Rule days kept per rule from where they were last asked for: at least those asked for, and
// then up to this many within this many days; and how many rules are kept.
constexpr qsizetype kKeptDays = 32;
constexpr qint64 kKeptSpan = 62;
constexpr qsizetype kKeptRules = 20000;

icaltimetype floating(const QDate &date, int seconds)
{
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.hour = seconds / 3600;
    t.minute = seconds / 60 % 60;
    t.second = seconds % 60;
    t.is_date = 0;
    return t;
}

QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

// The rule as libical's structure, from the text the program stores for it.
icalrecurrencetype icalRule(const Rule &rule, const QDate &start)
{
    icalrecurrencetype r = icalrecurrencetype_from_string(rule.text(start).toLatin1().constData());
    // Until a date: the whole of that day, whatever the time of day the reminder rings at.
    if (r.count == 0 && rule.until.isValid())
        r.until = floating(rule.until, 86399);
    return r;
}

// The last occurrence of a rule with a count, found once per rule and start.
icaltimetype lastCounted(const icalrecurrencetype &rule, const icaltimetype &start, const QString &key)
{
    static QMutex mutex;
    static QHash<QString, icaltimetype> known;
    {
        QMutexLocker lock(&mutex);
        const auto it = known.constFind(key);
        if (it != known.constEnd())
            return it.value();
    }
    icaltimetype last = icaltime_null_time();
    if (icalrecur_iterator *it = icalrecur_iterator_new(rule, start)) {
        for (int i = 0; i < kCountSteps; ++i) {
            const icaltimetype next = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(next)) {
                if (i == 0)
                    last = start; // never null: an empty rule ends before it starts
                break;
            }
            last = next;
            if (i + 1 == kCountSteps)
                last = icaltime_null_time();
        }
        icalrecur_iterator_free(it);
    }
    QMutexLocker lock(&mutex);
    if (known.size() > 1000)
        known.clear();
    known.insert(key, last);
    return last;
}

// The days a reminder's rule falls on, through libical's iterator; a reminder without a rule
// falls on its start date alone.
class RuleDays
{
public:
    explicit RuleDays(const Reminder &reminder) : mStart(reminder.date.toJulianDay())
    {
        const std::optional<Rule> rule = ruleOf(reminder);
        if (!rule) {
            mOnce = true;
            return;
        }
        // A weekly row naming no day never rings, whatever the rule would say of its start.
        if (reminder.details.rule.isEmpty() && reminder.repetition == Repetition::Weekly
            && Weekdays::Mask(reminder.weekdays) == 0)
            return;
        if (reminder.date.year() < 1 || reminder.date.year() > kLastYear)
            return;
        // Midnight: the iterator gives days, the reminder's time of day is put on afterwards.
        mDtStart = floating(reminder.date, 0);
        mRule = icalRule(*rule, reminder.date);
        if (mRule.count > 0) {
            const QString key =
                QStringLiteral("%1|%2|%3").arg(reminder.details.rule).arg(int(reminder.repetition)).arg(mStart)
                + reminder.weekdays;
            const icaltimetype last = lastCounted(mRule, mDtStart, key);
            mRule.count = 0;
            if (!icaltime_is_null_time(last))
                mRule.until = floating(dateOf(last), 86399);
        }
        mValid = true;
    }
    ~RuleDays()
    {
        if (mIterator)
            icalrecur_iterator_free(mIterator);
    }
    RuleDays(const RuleDays &) = delete;
    RuleDays &operator=(const RuleDays &) = delete;

    // The days from the given one on (and not before the start) are next.
    void startAt(qint64 julianDay)
    {
        mNextOnce = mOnce && julianDay <= mStart;
        if (!mValid)
            return;
        if (mIterator)
            icalrecur_iterator_free(mIterator);
        mIterator = icalrecur_iterator_new(mRule, mDtStart);
        if (mIterator && julianDay > mStart) {
            const QDate day = QDate::fromJulianDay(julianDay);
            if (day.year() > kLastYear || !icalrecur_iterator_set_start(mIterator, floating(day, 0))) {
                icalrecur_iterator_free(mIterator);
                mIterator = nullptr;
            }
        }
    }

    std::optional<qint64> next()
    {
        if (mNextOnce) {
            mNextOnce = false;
            return mStart;
        }
        if (!mIterator)
            return std::nullopt;
        const icaltimetype t = icalrecur_iterator_next(mIterator);
        if (icaltime_is_null_time(t))
            return std::nullopt;
        return dateOf(t).toJulianDay();
    }

private:
    qint64 mStart;
    bool mOnce = false;
    bool mNextOnce = false;
    bool mValid = false;
    icalrecurrencetype mRule{};
    icaltimetype mDtStart{};
    icalrecur_iterator *mIterator = nullptr;
};

// What a rule's days depend on.
struct RuleKey
{
    QString rule;
    int repetition;
    qint64 start;
    QString weekdays;
    bool operator==(const RuleKey &) const = default;
    friend size_t qHash(const RuleKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.rule, key.repetition, key.start, key.weekdays);
    }
};

// The days from startDay on that a reminder's rule falls on, at most count of them (fewer where
// the rule ends). libical takes long over some rules (every few weeks, a 5th weekday of a
// month), and a selection asks again and again from a cursor that moves on a little each time,
// so the days of each rule are kept for a while ahead of where they were last asked for.
// Many days at once (the occurrences missed over a long time) are not kept, and end at lastDay.
std::vector<qint64> ruleDays(const Reminder &reminder, qint64 startDay, qsizetype count,
                             qint64 lastDay = std::numeric_limits<qint64>::max())
{
    struct Kept
    {
        qint64 from;
        std::vector<qint64> days; // every day of the rule from from on, up to the last of them
        bool ended; // and no more after them
    };
    const auto compute = [&](qsizetype wanted, qint64 last) {
        Kept k{startDay, {}, false};
        RuleDays days(reminder);
        days.startAt(startDay);
        while (qsizetype(k.days.size()) < wanted
               || (!k.days.empty() && qsizetype(k.days.size()) < kKeptDays && k.days.back() < startDay + kKeptSpan)) {
            const std::optional<qint64> day = days.next();
            if (!day) {
                k.ended = true;
                break;
            }
            if (*day > last)
                break;
            k.days.push_back(*day);
        }
        return k;
    };
    const auto answer = [&](const Kept &k) -> std::optional<std::vector<qint64>> {
        const auto first = std::lower_bound(k.days.begin(), k.days.end(), startDay);
        const qsizetype left = k.days.end() - first;
        if (k.from > startDay || (left < count && !k.ended))
            return std::nullopt;
        return std::vector<qint64>(first, first + std::min(count, left));
    };
    if (count > kKeptDays) {
        Kept k = compute(count, lastDay);
        k.ended = true; // as far as asked
        return *answer(k);
    }

    static QMutex mutex;
    static QCache<RuleKey, Kept> kept(kKeptRules);
    const RuleKey key{reminder.details.rule, int(reminder.repetition), reminder.date.toJulianDay(), reminder.weekdays};
    {
        QMutexLocker lock(&mutex);
        if (const Kept *k = kept.object(key)) {
            if (auto days = answer(*k))
                return *days;
        }
    }
    // What is kept is the rule's alone, whatever day this caller stops at.
    Kept *k = new Kept(compute(count, std::numeric_limits<qint64>::max()));
    std::vector<qint64> days = *answer(*k);
    QMutexLocker lock(&mutex);
    kept.insert(key, k);
    return days;
}

} // namespace

std::vector<qint64> occurrencesFrom(const Reminder &reminder, qint64 fromMs, bool inclusive, int n,
                                    LocalMoments &moments, qint64 untilMs)
{
    std::vector<qint64> found;
    if (n <= 0 || !reminder.date.isValid() || !reminder.time.isValid())
        return found;
    const auto admits = [&](qint64 ms) { return (inclusive ? ms >= fromMs : ms > fromMs) && ms <= untilMs; };
    const ReminderDetails &details = reminder.details;
    QSet<qint64> skipped;
    for (const QDate &date : details.skipped)
        skipped.insert(date.toJulianDay());
    QSet<qint64> leftOut = skipped;
    for (const ReminderDetails::Moved &moved : details.moved)
        leftOut.insert(moved.from.toJulianDay());

    const int seconds = reminder.time.msecsSinceStartOfDay() / 1000;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs, Qt::LocalTime);
    if (!from.isValid())
        return found;
    // Only the days just before fromMs's and the left-out ones are passed over, so this many
    // days hold n occurrences wherever the rule has them.
    const qsizetype steps = n + leftOut.size() + kDaysBefore + 1;
    const qint64 startDay = std::max(reminder.date.toJulianDay(), from.date().toJulianDay() - kDaysBefore);
    qint64 lastDay = std::numeric_limits<qint64>::max();
    if (untilMs != std::numeric_limits<qint64>::max()) {
        const QDateTime until = QDateTime::fromMSecsSinceEpoch(untilMs, Qt::LocalTime);
        if (until.isValid())
            lastDay = until.date().toJulianDay() + kDaysBefore;
    }
    for (const qint64 day : ruleDays(reminder, startDay, steps, lastDay)) {
        qint64 ms = 0;
        if (leftOut.contains(day) || !moments.msecs(day, seconds, ms))
            continue;
        if (ms > untilMs || int(found.size()) == n)
            break;
        if (admits(ms) && (found.empty() || found.back() != ms))
            found.push_back(ms);
    }

    // A moved occurrence rings at its new moment, if the rule has one on the date it was moved
    // from and that date is not skipped.
    for (const ReminderDetails::Moved &moved : details.moved) {
        const QTime time = moved.time.isValid() ? moved.time : reminder.time;
        qint64 ms = 0;
        if (!moved.date.isValid() || skipped.contains(moved.from.toJulianDay())
            || !moments.msecs(moved.date.toJulianDay(), time.msecsSinceStartOfDay() / 1000, ms) || !admits(ms))
            continue;
        const std::vector<qint64> on = ruleDays(reminder, moved.from.toJulianDay(), 1);
        if (!on.empty() && on.front() == moved.from.toJulianDay())
            found.push_back(ms);
    }
    // Two occurrences at one moment (a move onto another, a day the zone skips) ring once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (int(found.size()) > n)
        found.resize(std::size_t(n));
    return found;
}

} // namespace Recurrence

#include "recurrence/localmoments.h"

namespace Recurrence {

namespace {

// A moment's date and time of day read as UTC, in milliseconds.
qint64 wallMsOf(const QDateTime &moment)
{
    return wallMs(moment.date().toJulianDay(), 0) + moment.time().msecsSinceStartOfDay();
}

constexpr qint64 kSampleMs = 6 * 3600 * 1000;

} // namespace

bool LocalMoments::msecs(qint64 julianDay, int seconds, qint64 &ms)
{
    const Day &day = this->day(julianDay);
    const qint64 wall = wallMs(julianDay, seconds);
    if (day.offsets.size() == 1) {
        ms = wall - day.offsets.front();
        return true;
    }
    bool found = false;
    for (const qint64 offset : day.offsets) {
        const qint64 candidate = wall - offset;
        if (wallMsOf(QDateTime::fromMSecsSinceEpoch(candidate, Qt::LocalTime)) == wall && (!found || candidate < ms)) {
            ms = candidate;
            found = true;
        }
    }
    if (found)
        return true;
    const QDateTime moment = localMoment(QDate::fromJulianDay(julianDay), QTime(0, 0).addSecs(seconds));
    if (!moment.isValid())
        return false;
    ms = moment.toMSecsSinceEpoch();
    return true;
}

const LocalMoments::Day &LocalMoments::day(qint64 julianDay)
{
    auto it = mDays.constFind(julianDay);
    if (it != mDays.constEnd())
        return it.value();
    // Every local moment of the day lies within this span of instants, whatever the offset.
    Day day;
    const qint64 midnight = wallMs(julianDay, 0);
    for (int k = -3; k <= 6; ++k) {
        const qint64 at = midnight + k * kSampleMs;
        const qint64 offset = wallMsOf(QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime)) - at;
        if (!day.offsets.contains(offset))
            day.offsets.append(offset);
    }
    return mDays.insert(julianDay, day).value();
}

} // namespace Recurrence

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
